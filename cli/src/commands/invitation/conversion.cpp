// The `invitation` level of a parse result as an InvitationCommand. Values are moved over
// unchanged: the value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>

#include "commands/invitation/invitation_command.hpp"

namespace tessavorin {

args::Converted<InvitationCommand> invitation_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  using Text = std::string;
  if (sub.name == "create") {
    auto email = TRY(s.required<Text>("email"));
    auto role = TRY(s.required<Text>("role"));
    return InvitationCommand{InvitationCommand::Create{std::move(email), std::move(role),
                                                       s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "list") {
    return InvitationCommand{InvitationCommand::List{
        s.get<std::uint32_t>("page_size"), s.get<Text>("continuation_token"),
        s.get<Text>("status"), s.get_all<Text>("emails")}};
  }
  if (sub.name == "get") {
    return InvitationCommand{InvitationCommand::Get{TRY(s.required<Text>("id"))}};
  }
  if (sub.name == "revoke") {
    auto id = TRY(s.required<Text>("id"));
    return InvitationCommand{
        InvitationCommand::Revoke{std::move(id), s.get<Text>("idempotency_key")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
