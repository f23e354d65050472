// The `role` level of a parse result as a RoleCommand. Values are moved over unchanged: the
// value parsers have already trimmed and checked what they own.

#include "commands/role/role_command.hpp"

namespace tessavorin {

namespace {

// Handles `role scope get|set`. Both subcommands take the positional `key`, so it is read once
// before the name is checked. A missing subcommand or key returns the error from the matches
// unchanged. `set` also converts its remaining arguments through scope_set_args_from_arg_matches,
// and any failure there propagates the same way.
args::Converted<RoleCommand> scope_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  auto key = TRY(s.required<std::string>("key"));
  if (sub.name == "get") return RoleCommand{RoleCommand::ScopeGet{std::move(key)}};
  if (sub.name == "set") {
    return RoleCommand{RoleCommand::ScopeSet{std::move(key), TRY(scope_set_args_from_arg_matches(s))}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// Dispatches on the subcommand name. `list` reads nothing, `scope` hands its own matches to the
// nested level, and any other name becomes an unrecognized-subcommand error.
args::Converted<RoleCommand> role_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") return RoleCommand{RoleCommand::List{}};
  if (sub.name == "get") return RoleCommand{RoleCommand::Get{TRY(s.required<std::string>("key"))}};
  if (sub.name == "create") {
    auto label = TRY(s.required<std::string>("label"));
    // Only the label is required. Options that were not passed stay std::nullopt, and the handler
    // forwards them as they are.
    return RoleCommand{RoleCommand::Create{std::move(label), s.get<std::string>("description"),
                                           s.get<std::string>("base_role_key"),
                                           s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "update") {
    auto key = TRY(s.required<std::string>("key"));
    return RoleCommand{RoleCommand::Update{std::move(key), s.get<std::string>("label"),
                                           s.get<std::string>("description"),
                                           s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "delete") {
    auto key = TRY(s.required<std::string>("key"));
    return RoleCommand{RoleCommand::Delete{std::move(key), s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "scope") return scope_from_arg_matches(s);
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
