// The definitions of the `db-connection` subcommands.

#include <cstdint>

#include "commands/db_connection/db_connection_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;
using args::Group;

// The password sources of `create`, `update` and `test`: at most one, none required (the
// handler asks at a terminal or explains what to pass).
constexpr Arg kPasswordEnvArg =
    Arg::option("password_env")
        .value_name("VAR")
        .help("Read the password from this environment variable, e.g. `PGPASSWORD`");
// The long help describes how standard input is read; that reading happens in `read_secret_source`
// and `prompt_secret_source`, not in this definition.
constexpr Arg kPasswordStdinArg =
    Arg::flag("password_stdin")
        .help("Read the password from standard input")
        .long_help("Read the password from standard input.\n\nOne trailing newline is dropped, so "
                   "`printf` and `echo` both work. When standard input is a terminal, asks "
                   "without echo instead.");
// `args::path()` parses the value, but the conversion still reads it back as text and then stores
// it as a path.
constexpr Arg kPasswordFileArg =
    Arg::option("password_file")
        .value_name("PATH")
        .parser(args::path())
        .help("Read the password from this file")
        .long_help("Read the password from this file.\n\nOne trailing newline is dropped.");
// The space-separated ids must match the names of the three password args above. The group is
// attached to `create`, `update` and `test` through `.groups`.
constexpr Group kPasswordSourceGroups[] = {
    Group("password_source", "password_env password_stdin password_file"),
};

// The range 1 to 65535 refuses 0, and `std::uint16_t` can hold every accepted value.
constexpr auto kPort = args::range<std::uint16_t>(1, 65535);
// Shared by the display name, host, username and database, so each of them is parsed by
// `parse_nonempty_text`.
constexpr auto kNonEmpty = args::with<parse_nonempty_text>();

// The server args from here to `kDatabaseArg` are shared by `create` and `test`. `update` declares
// its own versions without `.required()`, so each field can be left out there.
constexpr Arg kServerHostArg =
    Arg::option("host").required().parser(kNonEmpty).help("Server host name or address");
// The port is never required; when it is left out, the conversion keeps it absent.
constexpr Arg kServerPortArg =
    Arg::option("port").parser(kPort).help("Server port. The server defaults to 5432");
constexpr Arg kUsernameArg = Arg::option("username")
                                 .required()
                                 .parser(kNonEmpty)
                                 .help("User name to authenticate with");
constexpr Arg kDatabaseArg =
    Arg::option("database").required().parser(kNonEmpty).help("Name of the database to read");

// The value id stays `name_fuzzy`, which the conversion reads, while `long_name` shows it as
// `--name` on the command line. The page size accepts 1 to 100 only.
constexpr Arg kListArgs[] = {
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Only connections whose name contains this text (case-insensitive)"),
    Arg::option("page_size")
        .parser(args::range<std::uint32_t>(1, 100))
        .help("Number of items per page (1-100)"),
    kContinuationTokenArg,
};

// The description has no parser, so any text is kept as typed, including an empty one. The custom
// id goes through `parse_custom_id`.
constexpr Arg kCreateArgs[] = {
    Arg::option("name").required().parser(kNonEmpty).help("Display name"),
    kServerHostArg,
    kServerPortArg,
    kUsernameArg,
    kDatabaseArg,
    Arg::option("description").help("Free-form description"),
    Arg::option("custom_id")
        .parser(args::with<parse_custom_id>())
        .help("Caller-defined id, unique within the tenant and immutable once set"),
    kPasswordEnvArg,
    kPasswordStdinArg,
    kPasswordFileArg,
};

// The positional id is taken as a custom id only when `by_custom_id` is set; the conversion passes
// the flag on to the request.
constexpr Arg kGetArgs[] = {
    Arg::positional("id").required().help(
        "Connection id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Only the id is required. Whether a password is then needed depends on which server fields are
// given, and that is decided in the handler, not here.
constexpr Arg kUpdateArgs[] = {
    Arg::positional("id").required().help("Connection id"),
    Arg::option("name").parser(kNonEmpty).help("New display name"),
    Arg::option("description").help("New description"),
    Arg::option("host").parser(kNonEmpty).help("New server host"),
    Arg::option("port").parser(kPort).help("New server port"),
    Arg::option("username").parser(kNonEmpty).help("New user name"),
    Arg::option("database").parser(kNonEmpty).help("New database name"),
    kPasswordEnvArg,
    kPasswordStdinArg,
    kPasswordFileArg,
};

// Shared by `delete` and `schemas`, which take nothing but the connection id.
constexpr Arg kIdArgs[] = {
    Arg::positional("id").required().help("Connection id"),
};

// Has the same server and password args as `create`, but no name, description or custom id,
// because nothing is saved.
constexpr Arg kTestArgs[] = {
    kServerHostArg, kServerPortArg,   kUsernameArg,     kDatabaseArg,
    kPasswordEnvArg, kPasswordStdinArg, kPasswordFileArg,
};

// The names here must match the strings compared in `db_connection_command_from_arg_matches`. The
// three commands that send a password attach the password-source group.
constexpr Command kSubcommands[] = {
    Command("list").about("List the database connections you can open").args(kListArgs),
    Command("create")
        .about("Save a connection to a database")
        .long_about("Save a connection to a database.\n\nRun `db-connection test` first with the "
                    "same host, port, username, database, and password source: a failed "
                    "`create` may only say INTERNAL_ERROR, while `test` names credential and "
                    "reachability problems (DB_CONNECTION_FAILED).")
        .args(kCreateArgs)
        .groups(kPasswordSourceGroups),
    Command("get").about("Get a single connection. The password is never returned").args(kGetArgs),
    Command("update")
        .about("Update a connection; omitted fields stay unchanged")
        .long_about("Update a connection; omitted fields stay unchanged.\n\nChanging --host, "
                    "--port, --username, or --database means sending the password again, since "
                    "the server cannot read back the stored one.")
        .args(kUpdateArgs)
        .groups(kPasswordSourceGroups),
    Command("delete")
        .about("Delete a connection")
        .long_about("Delete a connection.\n\nRefused while any datasource still reads through it. "
                    "There is no confirmation prompt.")
        .args(kIdArgs),
    Command("test")
        .about("Check credentials without saving them, and list the schemas they can read")
        .args(kTestArgs)
        .groups(kPasswordSourceGroups),
    Command("schemas")
        .about("List the schemas a saved connection can read: the choices for `datasource create "
               "--schema`")
        .args(kIdArgs),
};

constexpr Command kDbConnection = Command("db-connection").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a namespace-scope constexpr object, so the reference stays valid for the
// whole run.
const args::Command& build_db_connection_commands() { return kDbConnection; }

}  // namespace tessavorin
