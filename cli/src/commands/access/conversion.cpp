// The `access` level of a parse result as an AccessCommand: the target first, then the subject
// of `grant` and `revoke`, then each subcommand's own values, moved over unchanged.

#include "commands/access/access_command.hpp"

namespace tessavorin {

// Kind and id are required, and TRY passes a missing one's error straight back. `--workspace` is
// copied as given; whether this kind accepts it is judged later, in check_workspace_rule.
args::Converted<Target> target_from_arg_matches(const args::Matches& m) {
  auto kind = TRY(m.required<ResourceKind>("kind"));
  auto id = TRY(m.required<std::string>("id"));
  return Target{kind, std::move(id), m.get<std::string>("workspace")};
}

SubjectArgs subject_args_from_arg_matches(const args::Matches& m) {
  // Both options are copied as they came. Nothing here checks which of the two is present.
  return SubjectArgs{m.get<std::string>("member"), m.get<std::string>("group")};
}

args::Converted<AccessCommand> access_command_from_arg_matches(const args::Matches& m) {
  using Command = AccessCommand;
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // Every subcommand declares kind, id and workspace, so the target is read once, before branching
  // on the name.
  auto target = TRY(target_from_arg_matches(s));
  if (sub.name == "show") return Command{Command::Show{std::move(target)}};
  if (sub.name == "levels") {
    return Command{Command::Levels{std::move(target), TRY(s.required<std::string>("member"))}};
  }
  if (sub.name == "set-level") {
    // The TRYs run in this order, so the first missing value among member, level and reason is the
    // one reported.
    auto member = TRY(s.required<std::string>("member"));
    auto level = TRY(s.required<std::string>("level"));
    auto reason = TRY(s.required<std::string>("reason"));
    return Command{Command::SetLevel{std::move(target), std::move(member), std::move(level),
                                     std::move(reason), s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "grant") {
    auto subject = subject_args_from_arg_matches(s);
    auto reason = TRY(s.required<std::string>("reason"));
    return Command{Command::Grant{std::move(target), std::move(subject), std::move(reason),
                                  s.get<std::string>("idempotency_key")}};
  }
  // revoke reads its reason with get, since its reason argument is optional. set-level and grant
  // require one.
  if (sub.name == "revoke") {
    return Command{Command::Revoke{std::move(target), subject_args_from_arg_matches(s),
                                   s.get<std::string>("reason"),
                                   s.get<std::string>("idempotency_key")}};
  }
  // These names must match the Command names in kSubcommands. Any other name becomes an
  // unrecognized-subcommand error.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
