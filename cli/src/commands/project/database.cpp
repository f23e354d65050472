// The `project database` branch of `run_project_command`: the instruction read and checked
// before any configuration is read, then one request per subcommand and its output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/database_memories/database_memories.hpp"
#include "api/database_memories/instruction_draft.hpp"
#include "commands/project/database_command.hpp"
#include "config/client_setup.hpp"
#include "interactive/secret_source.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Shown when the file is blank. An empty instruction is what `--clear-instruction` sends, so a
// blank file is refused rather than sent.
constexpr std::string_view kEmptyInstructionFile =
    "the instruction file is empty, so nothing was sent; to remove the instruction, use "
    "--clear-instruction";

// Reads the instruction file of `source` into its `instruction`.
Result<void> resolve_instruction(InstructionSource& source) {
  // When `--instruction` was given, the read returns it unchanged, so this assignment keeps the
  // typed text.
  source.instruction = TRY(read_instruction_file(source));
  // Dropping the path marks the source as read, which is the state the header promises after
  // preparation.
  source.instruction_file.reset();
  return {};
}

}  // namespace

// Returns the typed text first, then the file's text, then nothing. The definitions allow at most
// one of the two sources.
Result<std::optional<std::string>> read_instruction_file(const InstructionSource& source) {
  if (source.instruction) return source.instruction;
  // No source at all gives an empty optional, which leaves an update's instruction untouched.
  if (!source.instruction_file) return std::nullopt;
  auto text = TRY(read_text_arg(*source.instruction_file, "instruction file"));
  // One line ending is dropped (a file written by an editor or `echo` ends with one); any
  // further line breaks are the user's.
  text.resize(drop_line_ending(text).size());
  // Blankness is judged after the line ending is gone. A file holding two spaces and a newline
  // becomes two spaces and is refused, while "use orders" followed by two newlines keeps one
  // newline and is sent.
  if (text::is_blank(text)) return fail(std::string(kEmptyInstructionFile));
  return std::optional<std::string>(std::move(text));
}

// Only `create` and `update` change; other subcommands return success untouched. This must run
// before `run_database_command`, which sends `instruction` and never looks at `instruction_file`.
Result<void> prepare_database_command(DatabaseCommand& command) {
  if (auto* create = std::get_if<DatabaseCommand::Create>(&command.command)) {
    return resolve_instruction(create->instruction_source);
  }
  if (auto* update = std::get_if<DatabaseCommand::Update>(&command.command)) {
    // Clearing sets the instruction to the empty text and drops any file, so the update sends an
    // empty instruction.
    if (update->clear_instruction) {
      update->instruction_source = InstructionSource{std::string(), std::nullopt};
    } else {
      TRY(resolve_instruction(update->instruction_source));
    }
    // The empty text from `--clear-instruction` still has a value, so the flag alone passes.
    // `update DB` with no other flags fails here, before any request.
    if (!update->name && !update->instruction_source.instruction) {
      return fail(
          "nothing to update: pass at least one of --name, --instruction, --instruction-file, "
          "--clear-instruction");
    }
  }
  return {};
}

// Each branch resolves the workspace first, falling back to the remembered one when `--workspace`
// was absent. If that fails, no request is sent.
Result<void> run_database_command(DatabaseCommand& command, const ClientSetup& setup) {
  const ApiClient& client = setup.client;
  return std::visit(
      Overloaded{
          [&](DatabaseCommand::List& list) -> Result<void> {
            // The project is held by reference and is used in both the request and the error
            // context.
            const auto& project = list.project_args.project;
            const auto workspace = TRY(setup.workspace(list.project_args.workspace));
            return print_result(list_database_memories(client, workspace, project,
                                                       list.continuation_token, list.page_size),
                                fmt::format("list database memories in project `{}`", project));
          },
          [&](DatabaseCommand::Create& create) -> Result<void> {
            const auto& project = create.project_args.project;
            const auto workspace = TRY(setup.workspace(create.project_args.workspace));
            // An absent instruction is passed as an empty optional; the request takes whatever the
            // preparation left.
            return print_result(
                create_database_memory(client, workspace, project, create.name, create.datasource,
                                       create.instruction_source.instruction),
                fmt::format("create database memory in project `{}`", project));
          },
          [&](DatabaseCommand::Get& get) -> Result<void> {
            const auto workspace = TRY(setup.workspace(get.project_args.workspace));
            return print_result(
                get_database_memory(client, workspace, get.project_args.project, get.database_id),
                fmt::format("get database memory `{}`", get.database_id));
          },
          [&](DatabaseCommand::Update& update) -> Result<void> {
            const auto workspace = TRY(setup.workspace(update.project_args.workspace));
            // Name and instruction are optional and only those present are sent. The empty
            // instruction set by clearing removes the saved one.
            return print_result(
                update_database_memory(client, workspace, update.project_args.project,
                                       update.database_id, update.name,
                                       update.instruction_source.instruction),
                fmt::format("update database memory `{}`", update.database_id));
          },
          [&](DatabaseCommand::Delete& del) -> Result<void> {
            const auto& project = del.project_args.project;
            const auto workspace = TRY(setup.workspace(del.project_args.workspace));
            // Delete and reload print a fixed line of their own instead of a response body.
            TRY(with_context(delete_database_memory(client, workspace, project, del.database_id),
                             fmt::format("delete database memory `{}`", del.database_id)));
            return write_stdout(fmt::format("Deleted database memory `{}` from project `{}`\n",
                                            del.database_id, project));
          },
          [&](DatabaseCommand::Reload& reload) -> Result<void> {
            const auto workspace = TRY(setup.workspace(reload.project_args.workspace));
            TRY(with_context(reload_database_memory(client, workspace,
                                                    reload.project_args.project,
                                                    reload.database_id),
                             fmt::format("reload database memory `{}`", reload.database_id)));
            return write_stdout(fmt::format("Started a schema reload for database memory `{}`\n",
                                            reload.database_id));
          },
          [&](DatabaseCommand::GenerateInstruction& generate) -> Result<void> {
            const auto workspace = TRY(setup.workspace(generate.project_args.workspace));
            // The draft is printed, not saved; keeping it takes a separate `update`.
            return print_result(
                generate_database_instruction(client, workspace, generate.project_args.project,
                                              generate.database_id),
                fmt::format("generate an instruction for database memory `{}`",
                            generate.database_id));
          },
      },
      command.command);
}

}  // namespace tessavorin
