// The `permission` level of a parse result as a PermissionCommand. Values are moved over
// unchanged: the value parsers have already trimmed, split and checked what they own.

#include <cstdint>

#include "commands/permission/permission_command.hpp"

namespace tessavorin {

namespace {

using Command = PermissionCommand;

// `permission rule`: `list` takes only optional filters and paging; `create` requires a resource,
// at least one action and a reason; `delete` requires a rule id.
args::Converted<Command> rule_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  if (sub.name == "list") {
    return Command{Command::RuleList{s.get<std::string>("subject_type"),
                                     s.get<std::string>("subject_id"),
                                     s.get<std::uint32_t>("page_size"),
                                     s.get<std::string>("continuation_token")}};
  }
  if (sub.name == "create") {
    auto resource = TRY(s.required<std::string>("resource"));
    auto actions = s.get_all<std::string>("actions");
    // get_all yields an empty vector when `actions` is absent, so the missing-argument error is
    // raised here rather than by required. For example, `rule create --resource r --reason x` with
    // no action fails on "actions".
    if (actions.empty()) return std::unexpected(args::missing_argument("actions"));
    auto reason = TRY(s.required<std::string>("reason"));
    // Role and member are both optional here; this conversion neither requires one of them nor
    // rejects both.
    return Command{Command::RuleCreate{s.get<std::string>("role"), s.get<std::string>("member"),
                                       std::move(resource), std::move(actions),
                                       s.flag("auto_grant_prerequisites"), std::move(reason),
                                       s.get<std::string>("idempotency_key")}};
  }
  if (sub.name == "delete") {
    auto rule_id = TRY(s.required<std::string>("rule_id"));
    return Command{Command::RuleDelete{std::move(rule_id), s.get<std::string>("reason"),
                                       s.get<std::string>("idempotency_key")}};
  }
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace

// `me` carries no values, and `catalog` carries only whether `access_group` was set. `rule` is
// converted by rule_from_arg_matches, and any other name is unrecognized.
args::Converted<PermissionCommand> permission_command_from_arg_matches(const args::Matches& m) {
  const auto sub = TRY(m.required_subcommand());
  if (sub.name == "me") return Command{Command::Me{}};
  if (sub.name == "catalog") return Command{Command::Catalog{sub.matches.flag("access_group")}};
  if (sub.name == "rule") return rule_from_arg_matches(sub.matches);
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
