#pragma once
// The `project` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "commands/project/database_command.hpp"
#include "commands/project/document_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `project`. Texts are kept exactly as typed (no trimming, empty texts kept); the
// open-data lists arrive trimmed and split by their value parser. Every variant names the
// workspace it acts in; absent, the handler falls back to the remembered one.
struct ProjectCommand {
  struct List {
    std::optional<std::string> workspace;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
  };
  struct Create {
    std::optional<std::string> workspace;
    std::string name;
    std::string custom_id;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> opendata_ids;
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
    std::optional<std::vector<std::string>> opendata_ids;
    bool clear_opendata = false;  // never together with `opendata_ids`
  };
  struct Delete {
    std::optional<std::string> workspace;
    std::string id;
  };
  struct Stats {
    std::optional<std::string> workspace;
    std::string id;  // a project id, never a custom id
  };
  std::variant<List, Create, Get, Update, Delete, Stats, ProjectDocumentCommand, DatabaseCommand>
      command;
};

// The subcommands of `project` with their arguments, for the root command's `project` entry.
const args::Command& build_project_commands();

// The `project` level of a parse result.
args::Converted<ProjectCommand> project_command_from_arg_matches(const args::Matches& project);

// Runs one `project` command with the global `--profile` and `--base-url` values.
Result<void> run_project_command(ProjectCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url);

}  // namespace tessavorin
