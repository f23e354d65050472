#pragma once
// The `db-connection` command group: its definitions, its command value with the conversion
// from the parsed command line, the database password source, and its handler.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Where the database password comes from; the parser lets at most one be given. The value
// never holds the password itself.
struct PasswordSource {
  std::optional<std::string> password_env;             // an environment variable's name
  bool password_stdin = false;                         // standard input (a prompt at a terminal)
  std::optional<std::filesystem::path> password_file;  // a file ("-": standard input)
};

// The value of `db-connection`. Texts are kept exactly as typed (no trimming, empty texts
// kept); an option not given is absent (a port is never filled in).
struct DbConnectionCommand {
  struct List {
    std::optional<std::string> name_fuzzy;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Create {
    std::string name;
    std::string host;
    std::optional<std::uint16_t> port;
    std::string username;
    std::string database;
    std::optional<std::string> description;
    std::optional<std::string> custom_id;
    PasswordSource password_source;
  };
  struct Get {
    std::string id;
    bool by_custom_id = false;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::optional<std::string> username;
    std::optional<std::string> database;
    PasswordSource password_source;
  };
  struct Delete {
    std::string id;
  };
  struct Test {
    std::string host;
    std::optional<std::uint16_t> port;
    std::string username;
    std::string database;
    PasswordSource password_source;
  };
  struct Schemas {
    std::string id;
  };
  std::variant<List, Create, Get, Update, Delete, Test, Schemas> command;
};

// The subcommands of `db-connection` with their arguments, for the root command's entry.
const args::Command& build_db_connection_commands();

// The `db-connection` level of a parse result.
args::Converted<DbConnectionCommand> db_connection_command_from_arg_matches(
    const args::Matches& level);
// The password-source options of a `create`, `update` or `test` level.
PasswordSource password_source_from_arg_matches(const args::Matches& level);

// The database password from the source given; when none is given: none if `optional`, else
// the hidden prompt at a terminal, else the `need` message with the hint at the three options
// (standard input is then not read). A password read from a source must not be empty. Every
// password read is registered as a secret value of the run, so no log line shows it.
Result<std::optional<std::string>> read_database_password(const PasswordSource& source,
                                                          bool optional, std::string_view need);

// The error with every occurrence of the password (as it is, JSON-escaped or URL-encoded) in any
// text of its chain replaced by "REDACTED"; unchanged without a password or an occurrence. A
// rewritten chain keeps its texts and their order, and nothing else.
Error redact_password_in_error(Error error, const std::optional<std::string>& password);

// Runs one `db-connection` command with the global `--profile` and `--base-url` values.
Result<void> run_db_connection_command(DbConnectionCommand command,
                                       std::optional<std::string> profile,
                                       std::optional<std::string> base_url);

}  // namespace tessavorin
