#pragma once
// Access groups of a team: extra permissions and instances for their members, on top of an
// optional base (a role or another group). The records the service returns about them and the
// calls on "/admin/v1/access-groups".
//
// A decoded record is already the printable value (`print_json_value`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/access_groups/access_group_permission.hpp"
#include "api/scopes/scopes.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// A permission of a group's own list; other members are dropped.
inline constexpr record::Field kAccessGroupPermissionFields[] = {
    record::required("resource_type", record::kString),
    record::required("action", record::kString),
};
inline constexpr record::RecordSchema kAccessGroupPermission{
    "AccessGroupPermission", kAccessGroupPermissionFields, record::Unknown::Drop, false};

// One access group. Optional texts and `scope_summary` print as null when absent or null;
// `permissions` absent prints as an empty list (null is refused).
inline constexpr record::Field kAccessGroupFields[] = {
    record::required("group_id", record::kString),
    record::required("name", record::kString),
    record::optional("description", record::kString, record::Absent::Null),
    record::optional("base_role_key", record::kString, record::Absent::Null),
    record::optional("base_access_group_id", record::kString, record::Absent::Null),
    record::defaulted("permissions", record::array_of(kAccessGroupPermission)),
    record::required("member_count", record::kI64),
    record::optional("scope_summary", record::array_of(record::Kind::Any), record::Absent::Null),
    record::required("created_by", record::kString),
    record::required("created_at", record::kI64),
    record::required("updated_at", record::kI64),
};
inline constexpr record::RecordSchema kAccessGroup{"AccessGroup", kAccessGroupFields,
                                                   record::Unknown::Keep, false};

inline constexpr record::Field kAccessGroupMemberFields[] = {
    record::required("principal_id", record::kString),
    record::required("display_name", record::kString),
};
inline constexpr record::RecordSchema kAccessGroupMember{
    "AccessGroupMember", kAccessGroupMemberFields, record::Unknown::Keep, false};

inline constexpr record::Field kAddedAccessGroupMembersFields[] = {
    record::required("added", record::kI64),
};
inline constexpr record::RecordSchema kAddedAccessGroupMembers{
    "AddedAccessGroupMembers", kAddedAccessGroupMembersFields, record::Unknown::Keep, false};

// What a group grants and where each permission comes from. Its lists are passed through as
// received; `overridden_permissions` is left out when absent or null.
inline constexpr record::Field kAccessGroupExplanationFields[] = {
    record::required("group_id", record::kString),
    record::required("name", record::kString),
    record::required("member_count", record::kI64),
    record::optional("inherits_from", record::kAny, record::Absent::Null),
    record::defaulted("permissions", record::array_of(record::Kind::Any)),
    record::optional("overridden_permissions", record::array_of(record::Kind::Any)),
    record::defaulted("scopes", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kAccessGroupExplanation{
    "AccessGroupExplanation", kAccessGroupExplanationFields, record::Unknown::Keep, false};

inline constexpr record::Field kAccessGroupPermissionsFields[] = {
    record::required("group_id", record::kString),
    record::defaulted("permissions", record::array_of(kAccessGroupPermission)),
};
inline constexpr record::RecordSchema kAccessGroupPermissions{
    "AccessGroupPermissions", kAccessGroupPermissionsFields, record::Unknown::Keep, false};

// The scope of an access group: `group_id`, its entries, then unknown members.
inline constexpr record::Field kAccessGroupScopeFields[] = {
    record::required("group_id", record::kString),
    kScopesField,
};
inline constexpr record::RecordSchema kAccessGroupScope{
    "AccessGroupScope", kAccessGroupScopeFields, record::Unknown::Keep, false};

inline constexpr std::string_view kAccessGroupsPath = "/admin/v1/access-groups";

// "/admin/v1/access-groups/{id}", the id encoded as one path segment.
std::string access_group_path(std::string_view id);

// Appends {"resource_type", "action"} to a `permissions` array being built.
void write_access_group_permission(record::Json& permissions,
                                   const AccessGroupPermission& permission);

// The body of a creation: `name`, then `description`, `base_role_key`, `base_access_group_id`
// when given, and `permissions` when there is at least one.
struct AccessGroupCreate {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> base_role_key;
  std::optional<std::string> base_access_group_id;
  std::vector<AccessGroupPermission> permissions;
};

// The body of an update: `name` and `description`, each only when given.
struct AccessGroupUpdate {
  std::optional<std::string> name;
  std::optional<std::string> description;
};

// Paging of the two lists: `page_size`, then `continuation_token`, each when given.
struct AccessGroupPaging {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// None of these calls adds a context of its own, except the member removal's helper below.
// Writes send "Idempotency-Key" when one is given, and the replacements "If-Match".

CoreResult<record::Json> list_access_groups(const ApiClient& client,
                                            const AccessGroupPaging& paging);
// One group and the reply's ETag, which `permissions set --if-match` takes.
CoreResult<RecordWithEtag> get_access_group(const ApiClient& client, std::string_view id);
CoreResult<record::Json> create_access_group(const ApiClient& client,
                                             const AccessGroupCreate& create,
                                             const std::optional<std::string>& idempotency_key);
CoreResult<record::Json> update_access_group(const ApiClient& client, std::string_view id,
                                             const AccessGroupUpdate& update,
                                             const std::optional<std::string>& idempotency_key);
// The reply's `data` is dropped.
CoreResult<void> delete_access_group(const ApiClient& client, std::string_view id,
                                     const std::optional<std::string>& idempotency_key);
CoreResult<record::Json> explain_access_group(const ApiClient& client, std::string_view id);

CoreResult<record::Json> list_access_group_members(const ApiClient& client, std::string_view id,
                                                   const AccessGroupPaging& paging);
// Sends the ids in the order given, as they are; the caller keeps a call to 200 of them.
CoreResult<record::Json> add_access_group_members(
    const ApiClient& client, std::string_view id, const std::vector<std::string>& principal_ids,
    const std::optional<std::string>& idempotency_key);
// The reply's `data` is dropped.
CoreResult<void> remove_access_group_member(const ApiClient& client, std::string_view id,
                                            std::string_view principal_id,
                                            const std::optional<std::string>& idempotency_key);
// Leaves a success alone; wraps a failure in "remove member `{principal}` from access group
// `{group}`", both as typed.
Result<void> with_remove_group_member_context(CoreResult<void> result,
                                              std::string_view principal_id,
                                              std::string_view group_id);

// Replaces the group's own permission list (`permissions` always, empty for none, then
// `reason`).
CoreResult<record::Json> set_access_group_permissions(
    const ApiClient& client, std::string_view id,
    const std::vector<AccessGroupPermission>& permissions, std::string_view reason,
    const std::optional<std::string>& if_match);

// The group's scope and the reply's ETag.
CoreResult<RecordWithEtag> get_access_group_scope(const ApiClient& client, std::string_view id);
CoreResult<record::Json> set_access_group_scope(const ApiClient& client, std::string_view id,
                                                const AccessScopeUpdate& update,
                                                const std::optional<std::string>& if_match);

}  // namespace tessavorin
