#pragma once
// The `permission` command group (alias `perm`): its definitions, its command value with the
// conversion from the parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `permission`. Ids, keys, the resource and each action arrive trimmed and not
// empty; reasons and continuation tokens exactly as typed.
struct PermissionCommand {
  struct Me {};
  struct Catalog {
    bool access_group = false;  // only what can be granted to an access group
  };
  struct RuleList {
    std::optional<std::string> subject_type;  // "role" or "member"
    std::optional<std::string> subject_id;    // only together with subject_type
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct RuleCreate {
    std::optional<std::string> role;    // exactly one of role and member
    std::optional<std::string> member;
    std::string resource;
    std::vector<std::string> actions;  // at least one, in command-line order
    bool auto_grant_prerequisites = false;
    std::string reason;
    std::optional<std::string> idempotency_key;
  };
  struct RuleDelete {
    std::string rule_id;
    std::optional<std::string> reason;
    std::optional<std::string> idempotency_key;
  };
  std::variant<Me, Catalog, RuleList, RuleCreate, RuleDelete> command;
};

// The subcommands of `permission`, for the root command's `permission` entry.
const args::Command& build_permission_commands();

// The `permission` level of a parse result.
args::Converted<PermissionCommand> permission_command_from_arg_matches(
    const args::Matches& permission);

// Runs one `permission` command with the global `--profile` and `--base-url` values.
Result<void> run_permission_command(PermissionCommand command, std::optional<std::string> profile,
                                    std::optional<std::string> base_url);

}  // namespace tessavorin
