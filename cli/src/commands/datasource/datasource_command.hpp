#pragma once
// The `datasource` command group: its definitions, its command value with the conversion from
// the parsed command line, and the entry that main's dispatch calls. The value the handler
// works on after the local checks is in datasource_action.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `datasource`. Texts are kept exactly as typed (no trimming, empty texts kept);
// an option not given is absent. A missing workspace is resolved by the handler.
struct DatasourceCommand {
  struct List {
    std::optional<std::string> workspace;
    std::optional<std::string> connection;
    std::optional<std::string> name_fuzzy;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Create {
    std::optional<std::string> workspace;
    std::string connection;
    std::string schema;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> custom_id;
    std::optional<std::string> table_filter;
  };
  struct Get {
    std::optional<std::string> workspace;
    std::string id;
    bool by_custom_id = false;
  };
  struct Update {
    std::optional<std::string> workspace;
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> table_filter;
  };
  struct Delete {
    std::optional<std::string> workspace;
    std::string id;
  };
  struct Build {
    std::optional<std::string> workspace;
    std::string id;
  };
  struct Tables {
    std::optional<std::string> workspace;
    std::string id;
    std::optional<std::string> name_fuzzy;
  };
  struct Columns {
    std::optional<std::string> workspace;
    std::string id;
    std::string table;
  };
  // The parser lets exactly one of `table`, `edits` and `edits_file` through.
  struct Annotate {
    std::optional<std::string> workspace;
    std::string id;
    std::optional<std::string> table;
    std::optional<std::string> column;
    std::optional<std::string> schema;
    std::optional<std::string> comment;
    std::optional<bool> embedding;
    std::optional<std::string> edits;       // a JSON array, not read while parsing
    std::optional<std::string> edits_file;  // a path; "-" is standard input
  };
  std::variant<List, Create, Get, Update, Delete, Build, Tables, Columns, Annotate> command;
};

// The subcommands of `datasource` with their arguments, for the root command's entry.
const args::Command& build_datasource_commands();

// The `datasource` level of a parse result.
args::Converted<DatasourceCommand> datasource_command_from_arg_matches(const args::Matches& level);

// Main's `datasource` case with the global `--profile` and `--base-url` values: the local
// checks and the edits (before any configuration is read), then the configuration paths,
// credentials and client, then `run_datasource_command`.
Result<void> prepare_and_run_datasource_command(DatasourceCommand command,
                                                std::optional<std::string> profile,
                                                std::optional<std::string> base_url);

}  // namespace tessavorin
