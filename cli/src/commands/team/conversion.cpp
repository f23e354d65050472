// The `team` level of a parse result as a TeamCommand. The value parsers have already trimmed
// and checked every text.

#include <string>

#include "commands/team/team_command.hpp"

namespace tessavorin {

// Dispatches on the required subcommand's name. `get` carries no values, and `issue_api_key` is
// read as a flag that is false when absent. Required values are taken with TRY before the value is
// built.
args::Converted<TeamCommand> team_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  using Text = std::string;
  if (sub.name == "get") return TeamCommand{TeamCommand::Get{}};
  if (sub.name == "rename") {
    auto name = TRY(s.required<Text>("name"));
    return TeamCommand{TeamCommand::Rename{std::move(name), s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "create") {
    auto name = TRY(s.required<Text>("name"));
    return TeamCommand{TeamCommand::Create{std::move(name), s.flag("issue_api_key"),
                                           s.get<Text>("api_key_name"),
                                           s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "delete") {
    // The value given to `--confirm` is carried unchanged. The handler compares it with the team
    // id that the service reports.
    return TeamCommand{TeamCommand::Delete{TRY(s.required<Text>("confirm"))}};
  }
  if (sub.name == "transfer-ownership") {
    // Both required values are taken before the transfer value is built, so either one missing
    // returns its error.
    auto to = TRY(s.required<Text>("new_owner_principal_id"));
    auto confirm = TRY(s.required<Text>("confirm"));
    return TeamCommand{TeamCommand::TransferOwnership{std::move(to), std::move(confirm),
                                                      s.get<Text>("idempotency_key")}};
  }
  // Reached only for a name that no branch above handles.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
