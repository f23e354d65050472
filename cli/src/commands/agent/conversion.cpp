// The `agent` level of a parse result as an AgentCommand, with the `agent version` and
// `agent task` levels and the `agent send` options. Values are moved over unchanged: the value
// parsers have already trimmed and checked what they own.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/agent/agent_command.hpp"

namespace tessavorin {

namespace {

// `agent list` and `agent bindings` both use these three options, under the same names as
// `kListArgs` and `kBindingsArgs`. `name_fuzzy` is the option typed as `--name`.
AgentListOptions list_options(const args::Matches& m) {
  return AgentListOptions{m.get<std::uint32_t>("page_size"),
                          m.get<std::string>("continuation_token"),
                          m.get<std::string>("name_fuzzy")};
}

// Shared by `bind`, `unbind` and `card`, which all define `agent_id` and `workspace`. A missing
// `agent_id` returns its error through `TRY`.
args::Converted<AgentInWorkspace> agent_in_workspace(const args::Matches& m) {
  auto agent_id = TRY(m.required<std::string>("agent_id"));
  return AgentInWorkspace{std::move(agent_id), m.get<std::string>("workspace")};
}

// Each of the three version subcommands defines a required positional `id`, so it is read before
// dispatch. An unknown subcommand name still reaches `unrecognized_subcommand` after the `id` is
// read.
args::Converted<AgentVersionCommand> version_command(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto id = TRY(s.required<std::string>("id"));
  // `from_version` arrives as a `VersionSelector` already, because its definition parses it with
  // `parse_version_selector`.
  if (sub.name == "create") {
    return AgentVersionCommand{AgentVersionCommand::Create{
        std::move(id), s.get<std::string>("model"), s.get<std::string>("system_prompt"),
        s.get<std::string>("config"), s.get<VersionSelector>("from_version")}};
  }
  if (sub.name == "list") {
    return AgentVersionCommand{AgentVersionCommand::List{
        std::move(id), s.get<std::uint32_t>("page_size"), s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "get") {
    // Only `get` has the `version` positional, and it is defined as a `uint64` integer, which
    // matches the type requested here.
    auto version = TRY(s.required<std::uint64_t>("version"));
    return AgentVersionCommand{AgentVersionCommand::Get{std::move(id), version}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Every alternative of the variant has a `workspace` member, so the generic lambda compiles for
// each of them. The returned reference points into this command and lives as long as the command
// does.
const std::optional<std::string>& AgentTaskCommand::workspace() const {
  return std::visit([](const auto& sub) -> const std::optional<std::string>& {
    return sub.workspace;
  }, command);
}

args::Converted<AgentTaskCommand> agent_task_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // All five task subcommands define `agent_id`.
  auto agent_id = TRY(s.required<std::string>("agent_id"));
  if (sub.name == "list") {
    return AgentTaskCommand{AgentTaskCommand::List{
        std::move(agent_id), s.get<std::string>("context"), s.get<std::string>("status"),
        s.get<std::uint32_t>("page_size"), s.get<std::string>("page_token"),
        s.get<std::string>("after"), s.get<std::uint32_t>("history_length"),
        s.flag("artifacts"), s.get<std::string>("workspace")}};
  }
  // Read only after the `list` branch, because `list` defines no `task_id`. Asking for it earlier
  // would fail a valid `list`.
  auto task_id = TRY(s.required<std::string>("task_id"));
  if (sub.name == "get") {
    return AgentTaskCommand{AgentTaskCommand::Get{std::move(agent_id), std::move(task_id),
                                                  s.get<std::uint32_t>("history_length"),
                                                  s.get<std::string>("workspace")}};
  }
  if (sub.name == "cancel") {
    return AgentTaskCommand{AgentTaskCommand::Cancel{std::move(agent_id), std::move(task_id),
                                                     s.get<std::string>("workspace")}};
  }
  if (sub.name == "subscribe") {
    return AgentTaskCommand{AgentTaskCommand::Subscribe{
        std::move(agent_id), std::move(task_id), s.flag("raw"), s.get<std::string>("workspace")}};
  }
  if (sub.name == "feedback") {
    // The parser has already mapped "up" or "down" to the enum, so nothing here needs to check the
    // word.
    auto rating = TRY(s.required<FeedbackRating>("rating"));
    return AgentTaskCommand{AgentTaskCommand::Feedback{std::move(agent_id), std::move(task_id),
                                                       rating, s.get<std::string>("comment"),
                                                       s.get<std::string>("workspace")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

// The options are copied field by field. Only `agent_id` is required, so it is the only read that
// can fail. `text` and `read_only_projects` take every repetition, in the order typed.
args::Converted<SendArgs> send_args_from_arg_matches(const args::Matches& m) {
  SendArgs send;
  send.agent_id = TRY(m.required<std::string>("agent_id"));
  send.text = m.get_all<std::string>("text");
  send.message_json = m.get<std::string>("message_json");
  send.message_file = m.get<std::string>("message_file");
  send.context = m.get<std::string>("context");
  send.task = m.get<std::string>("task");
  send.stream = m.flag("stream");
  send.no_wait = m.flag("no_wait");
  send.raw = m.flag("raw");
  send.actor = m.get<std::string>("actor");
  send.project = m.get<std::string>("project");
  send.read_only_projects = m.get_all<std::string>("read_only_projects");
  send.skip_memory = m.flag("skip_memory");
  send.metadata_json = m.get<std::string>("metadata_json");
  send.workspace = m.get<std::string>("workspace");
  return send;
}

// Dispatches on the subcommand name. Every string compared here, and every argument id read, must
// match the definitions in `definitions.cpp`, or the branch is never taken or the read finds
// nothing.
args::Converted<AgentCommand> agent_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") return AgentCommand{AgentCommand::List{list_options(s)}};
  if (sub.name == "create") {
    return AgentCommand{AgentCommand::Create{
        s.get<std::string>("name"), s.get<std::string>("custom_id"),
        s.get<std::string>("description"), s.get<std::string>("model"),
        s.get<std::string>("system_prompt"), s.get<std::string>("config")}};
  }
  if (sub.name == "get") {
    auto id = TRY(s.required<std::string>("id"));
    return AgentCommand{AgentCommand::Get{std::move(id), s.flag("by_custom_id")}};
  }
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    return AgentCommand{AgentCommand::Update{std::move(id), s.get<std::string>("name"),
                                             s.get<std::string>("description"),
                                             s.get<std::string>("config")}};
  }
  if (sub.name == "delete") {
    // `TRY` inside the braced initializer returns the missing-id error before any command is
    // built.
    return AgentCommand{AgentCommand::Delete{TRY(s.required<std::string>("id"))}};
  }
  if (sub.name == "fork") {
    auto id = TRY(s.required<std::string>("id"));
    auto custom_id = TRY(s.required<std::string>("custom_id"));
    return AgentCommand{AgentCommand::Fork{std::move(id), std::move(custom_id),
                                           s.get<std::string>("name"),
                                           s.get<MetadataMap>("metadata")}};
  }
  // Nested groups are converted by their own functions, and `TRY` passes their errors up
  // unchanged.
  if (sub.name == "version") return AgentCommand{AgentCommand::Version{TRY(version_command(s))}};
  if (sub.name == "bind") return AgentCommand{AgentCommand::Bind{TRY(agent_in_workspace(s))}};
  if (sub.name == "unbind") {
    return AgentCommand{AgentCommand::Unbind{TRY(agent_in_workspace(s))}};
  }
  if (sub.name == "bindings") {
    return AgentCommand{AgentCommand::Bindings{s.get<std::string>("workspace"), list_options(s)}};
  }
  if (sub.name == "card") return AgentCommand{AgentCommand::Card{TRY(agent_in_workspace(s))}};
  // The same public function that `send_args_from_arg_matches` callers use builds the send options
  // here.
  if (sub.name == "send") return AgentCommand{AgentCommand::Send{TRY(send_args_from_arg_matches(s))}};
  if (sub.name == "task") {
    return AgentCommand{AgentCommand::Task{TRY(agent_task_command_from_arg_matches(s))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
