#pragma once
// `project document` (alias `doc`): the Library files imported into a project. Its definitions,
// its command value with the conversion from the parsed command line, and its handler, which
// `run_project_command` calls once the client is built.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

struct ClientSetup;

// The value of `project document`. Every variant names the workspace (absent: the remembered
// one) and the project; texts are kept exactly as typed, except the ids of `inspect`, which
// arrive trimmed. Id lists keep command-line order and duplicates.
struct ProjectDocumentCommand {
  struct Import {
    std::optional<std::string> workspace;
    std::string project;
    std::vector<std::string> item_ids;  // Library item ids, files or folders
    bool recursive = false;
    std::uint64_t max_files = 500;
    bool wait = false;
    std::uint64_t timeout = 600;  // seconds; read only with `wait`
  };
  struct List {
    std::optional<std::string> workspace;
    std::string project;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
  };
  struct Get {
    std::optional<std::string> workspace;
    std::string project;
    std::string document_id;
  };
  struct Download {
    std::optional<std::string> workspace;
    std::string project;
    std::string document_id;
    std::optional<std::string> output;  // a file, a directory or "-"; absent: the current directory
    bool force = false;
  };
  struct Inspect {
    std::optional<std::string> workspace;
    std::string project;
    std::vector<std::string> document_ids;  // 1 to 100
  };
  struct Reload {
    std::optional<std::string> workspace;
    std::string project;
    std::string document_id;
  };
  struct Delete {
    std::optional<std::string> workspace;
    std::string project;
    std::vector<std::string> document_ids;
  };
  std::variant<Import, List, Get, Download, Inspect, Reload, Delete> command;
};

// The subcommands of `project document` with their arguments.
const args::Command& build_project_document_commands();

// The `document` level of a parse result.
args::Converted<ProjectDocumentCommand> project_document_command_from_arg_matches(
    const args::Matches& document);

// Runs one `project document` command with the client `run_project_command` set up; every
// branch first resolves its workspace for the setup's profile.
Result<void> run_project_document_command(ProjectDocumentCommand command,
                                          const ClientSetup& setup);

}  // namespace tessavorin
