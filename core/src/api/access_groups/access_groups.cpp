/*
 * Builds the paths, query pairs and JSON bodies of the access-group calls and passes them to
 * shared helpers that send the request and decode the reply against a record schema. Every group
 * path starts from access_group_path, with sub-paths for members, effective permissions, the
 * permission list and the scope. Creations, updates, member changes and deletions carry the
 * idempotency key as a header. The two replacements carry If-Match instead. get_access_group and
 * get_access_group_scope return the reply's ETag with the record, for a later If-Match.
 */
#include "api/access_groups/access_groups.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

// sub_path("g1", "members") gives "/admin/v1/access-groups/g1/members". `sub` is not encoded, so
// it must already be a valid path piece.
std::string sub_path(std::string_view id, std::string_view sub) {
  return fmt::format("{}/{}", access_group_path(id), sub);
}

// Both list calls share this. page_query adds each paging member only when it is given.
QueryPairs paging_query(const AccessGroupPaging& paging) {
  QueryPairs query;
  page_query(query, paging.page_size, paging.continuation_token);
  return query;
}

// An empty list yields [], which set_access_group_permissions sends to clear the list. Creation
// leaves the member out instead.
record::Json permissions_array(const std::vector<AccessGroupPermission>& permissions) {
  record::Json out = record::Json::array();
  for (const auto& permission : permissions) write_access_group_permission(out, permission);
  return out;
}

}  // namespace

std::string access_group_path(std::string_view id) {
  return fmt::format("{}/{}", kAccessGroupsPath, encode_path_segment(id));
}

// Builds one {"resource_type", "action"} object and moves it onto the end of the caller's array,
// keeping the given order.
void write_access_group_permission(record::Json& permissions,
                                   const AccessGroupPermission& permission) {
  record::Json out = record::Json::object();
  out["resource_type"] = permission.resource_type;
  out["action"] = permission.action;
  permissions.push_back(std::move(out));
}

CoreResult<record::Json> list_access_groups(const ApiClient& client,
                                            const AccessGroupPaging& paging) {
  return get_and_decode(client, kAccessGroupsPath, kPage<kAccessGroup>, paging_query(paging));
}

CoreResult<RecordWithEtag> get_access_group(const ApiClient& client, std::string_view id) {
  return get_with_etag(client, access_group_path(id), kAccessGroup);
}

CoreResult<record::Json> create_access_group(const ApiClient& client,
                                             const AccessGroupCreate& create,
                                             const std::optional<std::string>& idempotency_key) {
  // `name` is always sent. Each optional field appears only when set, in the order below.
  record::Json body = record::Json::object();
  body["name"] = create.name;
  if (create.description) body["description"] = *create.description;
  if (create.base_role_key) body["base_role_key"] = *create.base_role_key;
  if (create.base_access_group_id) body["base_access_group_id"] = *create.base_access_group_id;
  // An empty permission vector leaves `permissions` out rather than sending [].
  if (!create.permissions.empty()) body["permissions"] = permissions_array(create.permissions);
  return send_json_body(client, Method::Post, kAccessGroupsPath,
                   idempotency_header(idempotency_key), body, kAccessGroup);
}

CoreResult<record::Json> update_access_group(const ApiClient& client, std::string_view id,
                                             const AccessGroupUpdate& update,
                                             const std::optional<std::string>& idempotency_key) {
  record::Json body = record::Json::object();
  // With neither field given, the PATCH carries {}.
  if (update.name) body["name"] = *update.name;
  if (update.description) body["description"] = *update.description;
  return send_json_body(client, Method::Patch, access_group_path(id),
                   idempotency_header(idempotency_key), body, kAccessGroup);
}

CoreResult<void> delete_access_group(const ApiClient& client, std::string_view id,
                                     const std::optional<std::string>& idempotency_key) {
  // api_delete yields no record, so none of the reply's data reaches the caller.
  return api_delete(client, access_group_path(id), idempotency_header(idempotency_key));
}

CoreResult<record::Json> explain_access_group(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, sub_path(id, "effective-permissions"), kAccessGroupExplanation);
}

CoreResult<record::Json> list_access_group_members(const ApiClient& client, std::string_view id,
                                                   const AccessGroupPaging& paging) {
  return get_and_decode(client, sub_path(id, "members"), kPage<kAccessGroupMember>,
                        paging_query(paging));
}

CoreResult<record::Json> add_access_group_members(
    const ApiClient& client, std::string_view id, const std::vector<std::string>& principal_ids,
    const std::optional<std::string>& idempotency_key) {
  record::Json body = record::Json::object();
  // The ids become a JSON array in the given order, duplicates included. Keeping the count within
  // the limit is the caller's job.
  body["principal_ids"] = principal_ids;
  return send_json_body(client, Method::Post, sub_path(id, "members"),
                   idempotency_header(idempotency_key), body,
                   kAddedAccessGroupMembers);
}

CoreResult<void> remove_access_group_member(const ApiClient& client, std::string_view id,
                                            std::string_view principal_id,
                                            const std::optional<std::string>& idempotency_key) {
  // The principal id gets its own encoded segment, so group "g1" and principal "u1" give
  // ".../access-groups/g1/members/u1".
  const auto path = fmt::format("{}/{}", sub_path(id, "members"), encode_path_segment(principal_id));
  return api_delete(client, path, idempotency_header(idempotency_key));
}

Result<void> with_remove_group_member_context(CoreResult<void> result,
                                              std::string_view principal_id,
                                              std::string_view group_id) {
  // Only failures change. They are wrapped with the typed ids, as in "remove member `u1` from
  // access group `g1`".
  return with_context(std::move(result), fmt::format("remove member `{}` from access group `{}`",
                                                     principal_id, group_id));
}

CoreResult<record::Json> set_access_group_permissions(
    const ApiClient& client, std::string_view id,
    const std::vector<AccessGroupPermission>& permissions, std::string_view reason,
    const std::optional<std::string>& if_match) {
  record::Json body = record::Json::object();
  // `permissions` is always written, even when empty, because this call replaces the whole list.
  // `reason` follows it.
  body["permissions"] = permissions_array(permissions);
  body["reason"] = reason;
  // If-Match goes out only when the caller passed one. No idempotency key is sent on this call.
  return send_json_body(client, Method::Put, sub_path(id, "permissions"),
                   optional_header(kIfMatch, if_match), body, kAccessGroupPermissions);
}

CoreResult<RecordWithEtag> get_access_group_scope(const ApiClient& client, std::string_view id) {
  return get_with_etag(client, sub_path(id, "access-scope"), kAccessGroupScope);
}

CoreResult<record::Json> set_access_group_scope(const ApiClient& client, std::string_view id,
                                                const AccessScopeUpdate& update,
                                                const std::optional<std::string>& if_match) {
  // put_access_scope builds the body from the update. This call only supplies the group's
  // access-scope path and the reply schema.
  return put_access_scope(client, sub_path(id, "access-scope"), update, if_match,
                          kAccessGroupScope);
}

}  // namespace tessavorin
