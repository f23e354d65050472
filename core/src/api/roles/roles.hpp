#pragma once
// Roles of a team: the built-in roles (tenant_owner, tenant_admin, tenant_member) and the
// custom ones, the records the service returns about them, and the calls on "/admin/v1/roles".
// A role's key is what the member and invitation commands take as `--role`.
//
// A decoded record is already the printable value (`print_json_value`).

#include <optional>
#include <string>
#include <string_view>

#include "api/scopes/scopes.hpp"
#include "client/api_client.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One role. The three optional texts always print (null when absent or null); unknown members
// follow, sorted by key.
inline constexpr record::Field kRoleFields[] = {
    record::required("key", record::kString),
    record::required("label", record::kString),
    record::optional("description", record::kString, record::Absent::Null),
    record::required("built_in", record::kBool),
    record::required("assignable", record::kBool),
    record::required("admin_grant_only", record::kBool),
    record::optional("base_role_key", record::kString, record::Absent::Null),
    record::optional("parent_role_key", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kRole{"Role", kRoleFields, record::Unknown::Keep, false};

// The role list: `roles` in the order sent (absent reads as empty), then unknown members.
inline constexpr record::Field kRoleListFields[] = {
    record::defaulted("roles", record::array_of(kRole)),
};
inline constexpr record::RecordSchema kRoleList{"RoleList", kRoleListFields,
                                                record::Unknown::Keep, false};

// One permission of a role and where it comes from, as the service words it.
inline constexpr record::Field kRolePermissionFields[] = {
    record::required("permission", record::kString),
    record::required("source", record::kString),
};
inline constexpr record::RecordSchema kRolePermission{"RolePermission", kRolePermissionFields,
                                                      record::Unknown::Keep, false};

// The scope of a role: `role_key`, its entries, then unknown members.
inline constexpr record::Field kRoleAccessScopeFields[] = {
    record::required("role_key", record::kString),
    kScopesField,
};
inline constexpr record::RecordSchema kRoleAccessScope{"RoleAccessScope", kRoleAccessScopeFields,
                                                       record::Unknown::Keep, false};

inline constexpr std::string_view kRolesPath = "/admin/v1/roles";

// "/admin/v1/roles/{key}", the key encoded as one path segment.
std::string role_path(std::string_view key);

// The body of a role creation: "label", then "description" and "base_role_key" when given.
struct RoleCreate {
  std::string label;
  std::optional<std::string> description;
  std::optional<std::string> base_role_key;
};

// The body of a role update: "label" and "description", each only when given (an empty
// description clears it).
struct RoleUpdate {
  std::optional<std::string> label;
  std::optional<std::string> description;
};

// None of these calls adds a context of its own; the command names the operation.

CoreResult<record::Json> list_roles(const ApiClient& client);
// Sends a built request (read, create or update of one role) and decodes a `RoleDetail`: a
// `Role` with, after its unknown members, `permissions` when the reply has them.
CoreResult<record::Json> send_and_decode_role_detail(const ApiClient& client,
                                                     RequestBuilder request);
// GET of one role (`RoleDetail`).
CoreResult<record::Json> get_role(const ApiClient& client, std::string_view key);
// POST of a new custom role, with "Idempotency-Key" when given (`RoleDetail`).
CoreResult<record::Json> create_role(const ApiClient& client, const RoleCreate& create,
                                     const std::optional<std::string>& idempotency_key);
// PATCH of one role, with "Idempotency-Key" when given (`RoleDetail`).
CoreResult<record::Json> update_role(const ApiClient& client, std::string_view key,
                                     const RoleUpdate& update,
                                     const std::optional<std::string>& idempotency_key);
// DELETE of one role, with "Idempotency-Key" when given; the reply's `data` is dropped.
CoreResult<void> delete_role(const ApiClient& client, std::string_view key,
                             const std::optional<std::string>& idempotency_key);
// The role's scope and the reply's ETag header.
CoreResult<RecordWithEtag> get_role_access_scope(const ApiClient& client, std::string_view key);
// Replaces the listed resource types of the role's scope, under "If-Match" when given.
CoreResult<record::Json> set_role_access_scope(const ApiClient& client, std::string_view key,
                                               const AccessScopeUpdate& update,
                                               const std::optional<std::string>& if_match);

}  // namespace tessavorin
