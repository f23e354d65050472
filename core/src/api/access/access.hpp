#pragma once
// Who can reach one resource instance: the records of "/admin/v1/access" and the calls that
// show it, read and set a member's permission level there, and add the instance to (or remove
// it from) a member's scope or an access group's instance list.
//
// The calls take the instance's access path R ("/admin/v1/access/projects/p1", built by the
// `access` command from its target) and, where a principal is named, its path piece.

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Who can access the instance and why, who cannot, and the levels the caller may set there.
// The three writes answer with it too.
inline constexpr record::Field kResourceAccessFields[] = {
    record::required("resource_type", record::kString),
    record::required("instance_id", record::kString),
    record::required("allowed_count", record::kI64),
    record::defaulted("allowed", record::array_of(record::Kind::Any)),
    record::defaulted("blocked", record::array_of(record::Kind::Any)),
    record::defaulted("grantable_levels", record::array_of(record::Kind::String)),
};
inline constexpr record::RecordSchema kResourceAccess{"ResourceAccess", kResourceAccessFields,
                                                      record::Unknown::Keep, false};

// One member's level on the instance and the levels the caller may set them to.
inline constexpr record::Field kPermissionLevelOptionsFields[] = {
    record::optional("current_level", record::kString, record::Absent::Null),
    record::defaulted("settable_levels", record::array_of(record::Kind::String)),
    record::required("can_set_none", record::kBool),
    record::optional("blocked_reason", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kPermissionLevelOptions{
    "PermissionLevelOptions", kPermissionLevelOptionsFields, record::Unknown::Keep, false};

inline constexpr std::string_view kAccessPath = "/admin/v1/access";

// The principal of a scope grant: one member, or one access group.
struct AccessPrincipal {
  enum class Kind : std::uint8_t { Member, AccessGroup };
  Kind kind = Kind::Member;
  std::string id;
};

// "members/{id}" or "access-groups/{id}", the id encoded as one path segment; no leading "/".
std::string access_principal_path(const AccessPrincipal& principal);

// A write's audit reason, idempotency key, and the project's workspace (`workspace_id` of the
// body; only for a project target given with `--workspace`).
struct AccessWrite {
  std::optional<std::string> reason;
  std::optional<std::string> idempotency_key;
  std::optional<std::string> workspace_id;
};

// None of these calls adds a context of its own; the command names the operation.

// GET R.
CoreResult<record::Json> show_access(const ApiClient& client, std::string_view resource_path);
// GET R/permission-levels/members/{member}/options.
CoreResult<record::Json> get_permission_level_options(const ApiClient& client,
                                                      std::string_view resource_path,
                                                      std::string_view member);
// PUT R/permission-levels/members/{member} with {"level", "reason", "workspace_id"?}.
CoreResult<record::Json> set_permission_level(const ApiClient& client,
                                              std::string_view resource_path,
                                              std::string_view member, std::string_view level,
                                              const AccessWrite& write);
// PUT R/scope-grants/{principal} with {"reason", "workspace_id"?}.
CoreResult<record::Json> grant_access(const ApiClient& client, std::string_view resource_path,
                                      const AccessPrincipal& principal, const AccessWrite& write);
// DELETE R/scope-grants/{principal}, the reason as the query pair `reason` when given.
CoreResult<record::Json> revoke_access(const ApiClient& client, std::string_view resource_path,
                                       const AccessPrincipal& principal,
                                       const AccessWrite& write);

}  // namespace tessavorin
