// The definitions of the `datasource` subcommands.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "commands/datasource/datasource_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// A shared value parser that rejects empty text. It is used for the options where an empty value
// means nothing: ids, names, schemas, tables and regexes.
constexpr auto kNonEmpty = args::with<parse_nonempty_text>();

// Any non-empty text is accepted unchanged, `-` included. Only the command that reads the file
// treats `-` as standard input.
std::expected<std::string, std::string> parse_edits_path(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("must not be empty"));
  return std::string(text);
}

// A path of any bytes but not empty; "-" is left for the command to read standard input.
constexpr args::ValueParser edits_path() {
  // Built in a constexpr function, so it can initialize the constexpr argument tables below.
  args::ValueParser parser = args::with<parse_edits_path>();
  parser.raw_bytes = true;
  return parser;
}

// The first option of every subcommand.
constexpr Arg kWorkspaceArg =
    Arg::option("workspace")
        .help("Workspace id. Defaults to the workspace remembered by `workspace use`");

// Shared by update, delete, build, tables, columns and annotate. `get` defines its own id because
// its help text mentions custom ids.
constexpr Arg kIdArg = Arg::positional("id").required().help("Datasource id");

constexpr Arg kListArgs[] = {
    kWorkspaceArg,
    Arg::option("connection")
        .value_name("CONNECTION_ID")
        .parser(kNonEmpty)
        .help("Only datasources reading through this connection"),
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Only datasources whose name contains this text (case-insensitive)"),
    kPageSize100Arg,
    kContinuationTokenArg,
};

// `connection`, `schema` and `name` are required here, and conversion.cpp reads exactly these
// three with `required`. `description` has no non-empty parser, so an empty description is
// accepted.
constexpr Arg kCreateArgs[] = {
    kWorkspaceArg,
    Arg::option("connection")
        .value_name("CONNECTION_ID")
        .required()
        .parser(kNonEmpty)
        .help("Connection to read through (see `db-connection list`)"),
    Arg::option("schema")
        .required()
        .parser(kNonEmpty)
        .help("Schema to cover (see `db-connection schemas`). Exactly one for now"),
    Arg::option("name").required().parser(kNonEmpty).help("Display name"),
    Arg::option("description").help("Free-form description"),
    Arg::option("custom_id")
        .parser(args::with<parse_custom_id>())
        .help("Caller-defined id, unique within the tenant and immutable once set"),
    Arg::option("table_filter")
        .value_name("REGEX")
        .parser(kNonEmpty)
        .help("Regular expression selecting which tables are indexed. The server defaults to "
              "`.*` (every table)"),
};

// The id's help text changes meaning with the `by_custom_id` flag, which conversion.cpp reads with
// `flag`.
constexpr Arg kGetArgs[] = {
    kWorkspaceArg,
    Arg::positional("id").required().help(
        "Datasource id (or custom_id when `--by-custom-id` is set)"),
    Arg::flag("by_custom_id").help("Treat the positional argument as a caller-defined custom_id"),
};

// Every change option is optional here. Whether at least one was given is checked later, by
// `prepare_datasource_action`. `description` may be empty.
constexpr Arg kUpdateArgs[] = {
    kWorkspaceArg,
    kIdArg,
    Arg::option("name").parser(kNonEmpty).help("New display name"),
    Arg::option("description").help("New description"),
    Arg::option("table_filter")
        .value_name("REGEX")
        .parser(kNonEmpty)
        .help("New table filter regular expression"),
};

// Delete and build take only the workspace and the id, so they share this table.
constexpr Arg kIdArgs[] = {kWorkspaceArg, kIdArg};

// Like list, the filter is typed as `--name` but keyed `name_fuzzy`.
constexpr Arg kTablesArgs[] = {
    kWorkspaceArg,
    kIdArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Only tables whose name contains this text (case-insensitive)"),
};

// `table` is required and non-empty, so the columns call always names a table.
constexpr Arg kColumnsArgs[] = {
    kWorkspaceArg,
    kIdArg,
    Arg::option("table").required().parser(kNonEmpty).help("Table whose columns to list"),
};

// One edit from --table and its companions, or a batch from --edits or --edits-file.
constexpr Arg kAnnotateArgs[] = {
    kWorkspaceArg,
    kIdArg,
    Arg::option("table")
        .parser(kNonEmpty)
        .required_unless("edits edits_file")
        .conflicts_with("edits edits_file")
        .help("Table to edit"),
    Arg::option("column")
        .parser(kNonEmpty)
        .needs("table")
        .help("Column of --table to edit; without it the table itself is edited"),
    Arg::option("schema")
        .parser(kNonEmpty)
        .needs("table")
        .help("Schema the table is in. Only needed once a datasource covers more than one schema"),
    Arg::option("comment").needs("table").help("New annotation; an empty string clears it"),
    Arg::option("embedding")
        .value_name("true|false")
        .parser(args::boolean())
        .needs("column")
        .help("Whether to index the column's values for semantic matching"),
    Arg::option("edits")
        .value_name("JSON")
        .conflicts_with("edits_file")
        .help("Edits as a JSON array"),
    Arg::option("edits_file")
        .value_name("PATH")
        .parser(edits_path())
        .help("File holding the edits as a JSON array; `-` reads standard input"),
};

// These names must match the strings that conversion.cpp compares `sub.name` against. A name
// listed here but not handled there ends in the unrecognized-subcommand error.
constexpr Command kSubcommands[] = {
    Command("list").about("List the datasources in a workspace").args(kListArgs),
    Command("create")
        .about("Create a datasource over one schema of a connection")
        .long_about("Create a datasource over one schema of a connection.\n\nCreating it starts "
                    "the first index build. Poll `datasource get` until `building_version` is "
                    "empty to know when it has finished. The connection and the schema cannot be "
                    "changed afterwards.")
        .args(kCreateArgs),
    Command("get")
        .about("Get a datasource, including its schemas and build state")
        .long_about("Get a datasource, including its schemas and build state.\n\nA non-empty "
                    "`building_version` means an index build is running.")
        .args(kGetArgs),
    Command("update")
        .about("Update a datasource's name, description, or table filter")
        .long_about("Update a datasource's name, description, or table filter.\n\nOnly the flags "
                    "you pass are sent. A new table filter takes effect on the next `datasource "
                    "build`.")
        .args(kUpdateArgs),
    Command("delete")
        .about("Delete a datasource")
        .long_about("Delete a datasource.\n\nRefused while any database memory or analysis model "
                    "still uses it. There is no confirmation prompt.")
        .args(kIdArgs),
    Command("build")
        .about("Start a new index build")
        .long_about("Start a new index build.\n\nRuns in the background; poll `datasource get` "
                    "until `building_version` is empty. Every run produces a new build version.")
        .args(kIdArgs),
    Command("tables").about("List the tables a datasource covers").args(kTablesArgs),
    Command("columns").about("List the columns of one table").args(kColumnsArgs),
    Command("annotate")
        .about("Edit table and column annotations, and which columns are indexed")
        .long_about(
            "Edit table and column annotations, and which columns are indexed.\n\nEither "
            "describe one edit with --table (plus --column for a column), or pass a batch of up "
            "to 200 as a JSON array with --edits / --edits-file:\n\n"
            R"([{"target":"table","table_name":"orders","comment":"One row per order"}, )"
            R"({"target":"column","table_name":"orders","column_name":"status", )"
            R"("embedding_enabled":true}])"
            "\n\nAn empty --comment clears the annotation. Indexing changes take effect on the "
            "next `datasource build`.")
        .args(kAnnotateArgs),
};

// The group command only holds subcommands, so a bare `datasource` fails in `required_subcommand`
// during conversion.
constexpr Command kDatasource = Command("datasource").subcommands(kSubcommands);

}  // namespace

// Returns a reference to the namespace-scope constexpr object, which stays valid for the whole
// program.
const args::Command& build_datasource_commands() { return kDatasource; }

}  // namespace tessavorin
