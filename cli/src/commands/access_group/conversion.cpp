// The `access-group` level of a parse result as an AccessGroupCommand. Values are moved over
// unchanged: the value parsers have already trimmed, split and checked what they own.

#include <cstdint>

#include "commands/access_group/access_group_command.hpp"

namespace tessavorin {

namespace {

using Command = AccessGroupCommand;
using Permissions = std::vector<AccessGroupPermission>;

// Reads `id` before looking at the subcommand name, so a `member` line without an id fails with a
// missing-argument error even when the subcommand name is also unknown.
args::Converted<Command> member_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto id = TRY(s.required<std::string>("id"));
  if (sub.name == "list") {
    // Page size and continuation token are optional; an absent value stays empty and is passed on
    // that way.
    return Command{Command::MemberList{std::move(id), s.get<std::uint32_t>("page_size"),
                                       s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "add") {
    // The values arrive already trimmed by parse_trimmed_text, one per repetition, in the order
    // typed.
    auto principal_ids = s.get_all<std::string>("principal_ids");
    // The explicit emptiness check makes an empty list fail with the same missing-argument error
    // as an absent `required` value. The upper bound is checked later, in the handler.
    if (principal_ids.empty()) return std::unexpected(args::missing_argument("principal_ids"));
    return Command{Command::MemberAdd{std::move(id), std::move(principal_ids),
                                      s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "remove") {
    auto principal_id = TRY(s.required<std::string>("principal_id"));
    return Command{Command::MemberRemove{std::move(id), std::move(principal_id),
                                         s.get<std::string>("idempotency_key")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

// `permissions` has only `set`, so any other name is refused before `id` or `reason` is read.
args::Converted<Command> permissions_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name != "set") return std::unexpected(args::unrecognized_subcommand(sub.name));
  auto id = TRY(s.required<std::string>("id"));
  auto reason = TRY(s.required<std::string>("reason"));
  // The permission list and the `--none` flag are both passed on. The definitions make them
  // conflict and require one of the two, so normally exactly one is present; an empty list with
  // `none` set means clearing the list.
  return Command{Command::PermissionsSet{std::move(id), s.get_all<AccessGroupPermission>("permissions"),
                                         s.flag("none"), std::move(reason),
                                         s.get<std::string>("if_match")}};
}

// `scope` reads `id` for both of its subcommands.
args::Converted<Command> scope_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto id = TRY(s.required<std::string>("id"));
  if (sub.name == "get") return Command{Command::ScopeGet{std::move(id)}};
  if (sub.name == "set") {
    // The extra arguments of `scope set` come from scope_set_args_from_arg_matches; a failure
    // there returns through TRY. The entries are read later, in the handler's local checks.
    return Command{Command::ScopeSet{std::move(id), TRY(scope_set_args_from_arg_matches(s))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Leaf subcommands read their own arguments here. `member`, `permissions` and `scope` are groups,
// so their matches, which carry the next subcommand, go to the helpers above.
args::Converted<AccessGroupCommand> access_group_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    return Command{Command::List{s.get<std::uint32_t>("page_size"),
                                 s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "create") {
    auto name = TRY(s.required<std::string>("name"));
    return Command{Command::Create{std::move(name), s.get<std::string>("description"),
                                   s.get<std::string>("base_role"), s.get<std::string>("base_group"),
                                   s.get_all<AccessGroupPermission>("permissions"),
                                   s.get<std::string>("idempotency_key")}};
  }
  // `s` is the group level, so the helper calls required_subcommand on it again.
  if (sub.name == "member") return member_from_arg_matches(s);
  if (sub.name == "permissions") return permissions_from_arg_matches(s);
  if (sub.name == "scope") return scope_from_arg_matches(s);

  if (sub.name == "get") return Command{Command::Get{TRY(s.required<std::string>("id"))}};
  if (sub.name == "explain") {
    return Command{Command::Explain{TRY(s.required<std::string>("id"))}};
  }
  // Name and description are both optional here; the handler refuses an update that carries
  // neither.
  if (sub.name == "update") {
    auto id = TRY(s.required<std::string>("id"));
    return Command{Command::Update{std::move(id), s.get<std::string>("name"),
                                   s.get<std::string>("description"),
                                   s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "delete") {
    auto id = TRY(s.required<std::string>("id"));
    return Command{Command::Delete{std::move(id), s.get<std::string>("idempotency_key")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
