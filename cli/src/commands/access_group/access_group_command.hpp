#pragma once
// The `access-group` command group (alias `ag`): its definitions, its command value with the
// conversion from the parsed command line, and its handler.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/access_groups/access_group_permission.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/scope_set.hpp"

namespace tessavorin {

// `--permission`: the trimmed text split at its first two colons. The first two parts (both
// not empty) form the resource type, the rest the action, which must hold a colon and neither
// begin nor end with one: "tessavorin:actor:actor:create" is ("tessavorin:actor",
// "actor:create").
std::expected<AccessGroupPermission, std::string> parse_permission_arg(std::string_view text);

// The value of `access-group`. Ids, names, principal ids and idempotency keys arrive trimmed
// and not empty; descriptions, the base group and continuation tokens exactly as typed.
struct AccessGroupCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct Get {
    std::string id;
  };
  struct Create {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> base_role;  // "tenant_member" or "tenant_admin"
    std::optional<std::string> base_group;
    std::vector<AccessGroupPermission> permissions;
    std::optional<std::string> idempotency_key;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> description;  // present and empty clears it
    std::optional<std::string> idempotency_key;
  };
  struct Delete {
    std::string id;
    std::optional<std::string> idempotency_key;
  };
  struct Explain {
    std::string id;
  };
  struct MemberList {
    std::string id;
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
  };
  struct MemberAdd {
    std::string id;
    std::vector<std::string> principal_ids;  // at least one, in command-line order
    std::optional<std::string> idempotency_key;
  };
  struct MemberRemove {
    std::string id;
    std::string principal_id;
    std::optional<std::string> idempotency_key;
  };
  struct PermissionsSet {
    std::string id;
    std::vector<AccessGroupPermission> permissions;  // empty with `--none`
    bool none = false;
    std::string reason;
    std::optional<std::string> if_match;
  };
  struct ScopeGet {
    std::string id;
  };
  struct ScopeSet {
    std::string id;
    ScopeSetArgs scopes;
  };
  std::variant<List, Get, Create, Update, Delete, Explain, MemberList, MemberAdd, MemberRemove,
               PermissionsSet, ScopeGet, ScopeSet>
      command;
};

// The most principal ids one `member add` sends.
inline constexpr std::size_t kMaxMembersPerAdd = 200;

// The subcommands of `access-group`, for the root command's `access-group` entry.
const args::Command& build_access_group_commands();

// The `access-group` level of a parse result.
args::Converted<AccessGroupCommand> access_group_command_from_arg_matches(
    const args::Matches& access_group);

// Runs one `access-group` command with the global `--profile` and `--base-url` values.
Result<void> run_access_group_command(AccessGroupCommand command,
                                      std::optional<std::string> profile,
                                      std::optional<std::string> base_url);

}  // namespace tessavorin
