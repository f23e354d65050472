/*
 * Implements the role calls on the admin roles path: list, read, create, update and delete of one
 * role, and read and replace of its access scope. Read, create and update share
 * send_and_decode_role_detail, which decodes with a `RoleDetail` schema built here from the eight
 * role fields plus `permissions`, then moves `permissions` to the end of the object. Create,
 * update and delete send an Idempotency-Key header built from the caller's optional key. The scope
 * read returns the ETag along with the record, and the scope replace takes an If-Match value.
 */
#include "api/roles/roles.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// A role detail is decoded as a role that also names `permissions`; its unknown members belong
// to the role part and print before the permissions.
constexpr record::Field kRoleDetailFields[] = {
    kRoleFields[0], kRoleFields[1], kRoleFields[2], kRoleFields[3],
    kRoleFields[4], kRoleFields[5], kRoleFields[6], kRoleFields[7],
    record::optional("permissions", record::array_of(kRolePermission)),
};
// The check fails to compile if a field is added to `kRoleFields` without also being copied above.
// The detail must hold every role field plus exactly one more.
static_assert(std::size(kRoleDetailFields) == std::size(kRoleFields) + 1);
// `Unknown::Keep` makes the decoder keep members not named here; that is why `permissions` is
// later moved behind them.
constexpr record::RecordSchema kRoleDetail{"RoleDetail", kRoleDetailFields,
                                           record::Unknown::Keep, false};

std::string role_scope_path(std::string_view key) {
  // The key has already been encoded by role_path, and the suffix is added after it unencoded.
  return fmt::format("{}/access-scope", role_path(key));
}

}  // namespace

std::string role_path(std::string_view key) {
  // The key is encoded as one segment, so a slash in a key stays inside that segment instead of
  // adding a path level.
  return fmt::format("{}/{}", kRolesPath, encode_path_segment(key));
}

namespace {

// `label` is always sent, even when empty. The description and base role key are sent only when
// given.
record::Json role_create_body(const RoleCreate& create) {
  record::Json body = record::Json::object();
  body["label"] = create.label;
  if (create.description) body["description"] = *create.description;
  if (create.base_role_key) body["base_role_key"] = *create.base_role_key;
  return body;
}

// Each member is sent only when given, and none gives {}. An empty description is still a given
// value, so it is sent.
record::Json role_update_body(const RoleUpdate& update) {
  record::Json body = record::Json::object();
  if (update.label) body["label"] = *update.label;
  if (update.description) body["description"] = *update.description;
  return body;
}

}  // namespace

CoreResult<record::Json> list_roles(const ApiClient& client) {
  return get_and_decode(client, kRolesPath, kRoleList);
}

CoreResult<record::Json> send_and_decode_role_detail(const ApiClient& client,
                                                     RequestBuilder request) {
  // A failed send or decode returns at once, before any reordering.
  auto detail = TRY(send_and_decode(client, std::move(request), kRoleDetail));
  // Erasing `permissions` and emplacing it again puts it after the unknown members the decoder
  // kept. A detail without `permissions` is returned unchanged.
  if (auto permissions = detail.find("permissions"); permissions != detail.end()) {
    record::Json moved = std::move(*permissions);
    detail.erase(permissions);
    detail.emplace("permissions", std::move(moved));
  }
  return detail;
}

CoreResult<record::Json> get_role(const ApiClient& client, std::string_view key) {
  // TRY sits inside the argument, so a key refused by the path guard returns before anything is
  // sent.
  return send_and_decode_role_detail(client, TRY(api_request(client, Method::Get, role_path(key))));
}

CoreResult<record::Json> create_role(const ApiClient& client, const RoleCreate& create,
                                     const std::optional<std::string>& idempotency_key) {
  // The body and the optional idempotency header are attached together by api_post.
  return send_and_decode_role_detail(
      client, TRY(api_post(client, kRolesPath, role_create_body(create),
                           idempotency_header(idempotency_key))));
}

CoreResult<record::Json> update_role(const ApiClient& client, std::string_view key,
                                     const RoleUpdate& update,
                                     const std::optional<std::string>& idempotency_key) {
  // The header goes on at build time; the body is attached afterwards with request.json.
  auto request = TRY(api_request(client, Method::Patch, role_path(key),
                                 idempotency_header(idempotency_key)));
  request.json(role_update_body(update));
  return send_and_decode_role_detail(client, std::move(request));
}

CoreResult<void> delete_role(const ApiClient& client, std::string_view key,
                             const std::optional<std::string>& idempotency_key) {
  return api_delete(client, role_path(key), idempotency_header(idempotency_key));
}

CoreResult<RecordWithEtag> get_role_access_scope(const ApiClient& client, std::string_view key) {
  // get_with_etag returns the decoded scope together with the reply's ETag, which the caller can
  // pass back as `if_match`.
  return get_with_etag(client, role_scope_path(key), kRoleAccessScope);
}

CoreResult<record::Json> set_role_access_scope(const ApiClient& client, std::string_view key,
                                               const AccessScopeUpdate& update,
                                               const std::optional<std::string>& if_match) {
  // put_access_scope carries the If-Match value and decodes the reply with the same
  // `kRoleAccessScope` schema as the read.
  return put_access_scope(client, role_scope_path(key), update, if_match, kRoleAccessScope);
}

}  // namespace tessavorin
