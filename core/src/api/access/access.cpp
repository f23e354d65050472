/*
 * Builds the request paths and bodies for one resource's access calls and sends them through the
 * shared call helpers. Every call starts from the caller's resource path R. The permission-level
 * calls add "permission-levels/members/{member}", and the grant calls add
 * "scope-grants/{principal}", with the principal piece built by access_principal_path. Both PUTs
 * put `reason` and `workspace_id` in a JSON body, while revocation passes the reason to the delete
 * helper. Each write sends the idempotency key through idempotency_header and decodes the reply as
 * ResourceAccess.
 */
#include "api/access/access.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/envelope.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// The member is wrapped as a Member principal so it is encoded like a grant's principal. R
// "/admin/v1/access/projects/p1" with member "u1" gives
// ".../projects/p1/permission-levels/members/u1".
std::string member_level_path(std::string_view resource_path, std::string_view member) {
  return fmt::format("{}/permission-levels/{}", resource_path,
                     access_principal_path({AccessPrincipal::Kind::Member, std::string(member)}));
}

std::string scope_grant_path(std::string_view resource_path, const AccessPrincipal& principal) {
  return fmt::format("{}/scope-grants/{}", resource_path, access_principal_path(principal));
}

// `reason`, then `workspace_id` when given, after the members already in the body.
void write_reason_and_workspace(record::Json& body, const AccessWrite& write) {
  if (write.reason) body["reason"] = *write.reason;
  if (write.workspace_id) body["workspace_id"] = *write.workspace_id;
}

}  // namespace

// Any kind other than Member maps to "access-groups". The id is encoded as a single path segment.
std::string access_principal_path(const AccessPrincipal& principal) {
  const std::string_view kind =
      principal.kind == AccessPrincipal::Kind::Member ? "members" : "access-groups";
  return fmt::format("{}/{}", kind, encode_path_segment(principal.id));
}

CoreResult<record::Json> show_access(const ApiClient& client, std::string_view resource_path) {
  return get_and_decode(client, resource_path, kResourceAccess);
}

CoreResult<record::Json> get_permission_level_options(const ApiClient& client,
                                                      std::string_view resource_path,
                                                      std::string_view member) {
  return get_and_decode(client, fmt::format("{}/options", member_level_path(resource_path, member)),
                        kPermissionLevelOptions);
}

CoreResult<record::Json> set_permission_level(const ApiClient& client,
                                              std::string_view resource_path,
                                              std::string_view member, std::string_view level,
                                              const AccessWrite& write) {
  // The body starts as an empty object, so `level` comes first and the optional members follow it.
  record::Json body = record::Json::object();
  body["level"] = level;
  write_reason_and_workspace(body, write);
  return send_json_body(client, Method::Put, member_level_path(resource_path, member),
                        idempotency_header(write.idempotency_key), body,
                        kResourceAccess);
}

CoreResult<record::Json> grant_access(const ApiClient& client, std::string_view resource_path,
                                      const AccessPrincipal& principal, const AccessWrite& write) {
  record::Json body = record::Json::object();
  // With neither reason nor workspace given, the PUT sends {}.
  write_reason_and_workspace(body, write);
  return send_json_body(client, Method::Put, scope_grant_path(resource_path, principal),
                        idempotency_header(write.idempotency_key), body,
                        kResourceAccess);
}

CoreResult<record::Json> revoke_access(const ApiClient& client, std::string_view resource_path,
                                       const AccessPrincipal& principal,
                                       const AccessWrite& write) {
  const auto reply =
      TRY(api_delete_with_reason(client, scope_grant_path(resource_path, principal), write.reason,
                                 idempotency_header(write.idempotency_key)));
  // The reply's data is decoded as ResourceAccess, the same record the two PUT calls return.
  return decode_api_data(reply, kResourceAccess);
}

}  // namespace tessavorin
