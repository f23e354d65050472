// The `member` level of a parse result as a MemberCommand. Values are moved over unchanged: the
// value parsers have already trimmed, split and checked what they own.

#include <cstdint>
#include <string>

#include "commands/member/member_command.hpp"

namespace tessavorin {

namespace {

using Text = std::string;

// `member scope`: both `get` and `set` take principal_id, so it is read before the name is
// matched. A missing principal id is therefore reported even for an unrecognized name. The scope
// arguments of `set` come from scope_set_args_from_arg_matches, and its failure is passed on.
args::Converted<MemberCommand> scope_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto principal_id = TRY(s.required<Text>("principal_id"));
  if (sub.name == "get") {
    return MemberCommand{MemberScopeCommand{MemberScopeCommand::Get{std::move(principal_id)}}};
  }
  if (sub.name == "set") {
    return MemberCommand{MemberScopeCommand{
        MemberScopeCommand::Set{std::move(principal_id), TRY(scope_set_args_from_arg_matches(s))}}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Dispatches on the subcommand name. `list`, `scope` and `create` are handled first because they
// take no principal id at this level.
args::Converted<MemberCommand> member_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    // Every list filter is optional. `emails` uses get_all, so repeated and comma-split values
    // arrive as one vector, which is empty when none are given.
    return MemberCommand{MemberCommand::List{
        s.get<std::uint32_t>("page_size"), s.get<Text>("continuation_token"),
        s.get<Text>("name_fuzzy"), s.get<Text>("role"), s.get_all<Text>("emails"),
        s.get<Text>("member_type")}};
  }
  if (sub.name == "scope") return scope_from_arg_matches(s);
  if (sub.name == "create") {
    auto name = TRY(s.required<Text>("name"));
    auto role = TRY(s.required<Text>("role"));
    return MemberCommand{
        MemberCommand::Create{std::move(name), std::move(role), s.get<Text>("idempotency_key")}};
  }
  // Every other subcommand addresses one member.
  auto principal_id = TRY(s.required<Text>("principal_id"));
  // The principal id was already required above, so an unknown name without one fails as a missing
  // argument rather than as an unrecognized subcommand.
  if (sub.name == "get") return MemberCommand{MemberCommand::Get{std::move(principal_id)}};
  if (sub.name == "update") {
    // Role and cap both stay optional here. The check that at least one is given is made later, in
    // run_member_command.
    return MemberCommand{MemberCommand::Update{std::move(principal_id), s.get<Text>("role"),
                                               s.get<std::int64_t>("max_tokens"),
                                               s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "set-role") {
    auto role = TRY(s.required<Text>("role"));
    return MemberCommand{MemberCommand::SetRole{std::move(principal_id), std::move(role),
                                                s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "remove") {
    return MemberCommand{
        MemberCommand::Remove{std::move(principal_id), s.get<Text>("idempotency_key")}};
  }
  if (sub.name == "explain") return MemberCommand{MemberCommand::Explain{std::move(principal_id)}};
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
