#pragma once
// `project database`: the databases a project uses as memory sources. Its command value, the
// definitions and conversion, and the handling that `run_project_command` hands it to.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

struct ClientSetup;

// The workspace and project every `project database` subcommand acts in. `project` is never
// blank and is kept as typed; an absent `workspace` falls back to the remembered one.
struct ProjectArgs {
  std::optional<std::string> workspace;
  std::string project;
};

// `--instruction` or `--instruction-file` (at most one). After `prepare_database_command`,
// `instruction` holds the text to send and `instruction_file` is absent.
struct InstructionSource {
  std::optional<std::string> instruction;  // never blank, kept as typed
  std::optional<std::string> instruction_file;  // a path, `-` for standard input
};

// The value of `project database`. Texts are kept exactly as typed.
struct DatabaseCommand {
  struct List {
    ProjectArgs project_args;
    std::optional<std::uint32_t> page_size;  // 1 to 100
    std::optional<std::string> continuation_token;
  };
  struct Create {
    ProjectArgs project_args;
    std::string datasource;
    std::string name;
    InstructionSource instruction_source;
  };
  struct Get {
    ProjectArgs project_args;
    std::string database_id;
  };
  struct Update {
    ProjectArgs project_args;
    std::string database_id;
    std::optional<std::string> name;
    InstructionSource instruction_source;
    bool clear_instruction = false;  // never together with an instruction source
  };
  struct Delete {
    ProjectArgs project_args;
    std::string database_id;
  };
  struct Reload {
    ProjectArgs project_args;
    std::string database_id;
  };
  struct GenerateInstruction {
    ProjectArgs project_args;
    std::string database_id;
  };
  std::variant<List, Create, Get, Update, Delete, Reload, GenerateInstruction> command;
};

// The definition that supplies the subcommands of the `database` entry under `project`.
const args::Command& build_project_database_commands();

// The `database` level of a parse result.
args::Converted<DatabaseCommand> database_command_from_arg_matches(const args::Matches& database);

// The instruction a source gives: `--instruction` as typed, or the file (standard input for
// `-`) read whole with one trailing CRLF or LF removed; none without either. A file that holds
// nothing but white space is refused, so that an empty pipe never wipes a saved instruction.
Result<std::optional<std::string>> read_instruction_file(const InstructionSource& source);

// The local checks, run before any configuration is read: reads the instruction file of
// `create` and `update` into `instruction` (the empty text for `--clear-instruction`) and
// refuses an update that changes nothing.
Result<void> prepare_database_command(DatabaseCommand& command);

// Runs a prepared command in the resolved client set-up and prints its result.
Result<void> run_database_command(DatabaseCommand& command, const ClientSetup& setup);

}  // namespace tessavorin
