/*
 * Builds the member calls: each composes a path from "/admin/v1/members" and the principal id,
 * adds query pairs or a JSON body where the call has them, and hands both to shared helpers
 * (get_and_decode, send_json_body, api_delete, get_with_etag, put_access_scope) that send the
 * request and decode the reply against the member schemas. member_path is the one place a member's
 * address is formed; the access-scope and effective-permissions paths extend it, so every call on
 * one member reaches the same encoded segment.
 */
#include "api/members/members.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kMembersPath = "/admin/v1/members";

// Used by both the read and the write of the scope, so the ETag taken from one matches the
// resource the other replaces.
std::string member_scope_path(std::string_view principal_id) {
  return fmt::format("{}/access-scope", member_path(principal_id));
}

// Only engaged fields are written, so an empty update yields the object {} and not null; role
// "admin" alone gives {"role":"admin"}. A max_tokens of 0 is engaged and so is sent as 0.
record::Json member_update_body(const MemberUpdate& update) {
  record::Json body = record::Json::object();
  if (update.role) body["role"] = *update.role;
  if (update.max_tokens) body["max_tokens"] = *update.max_tokens;
  return body;
}

}  // namespace

std::string member_path(std::string_view principal_id) {
  // Encoding keeps an id with reserved characters, such as a slash, inside one segment instead of
  // turning it into a longer path.
  return fmt::format("{}/{}", kMembersPath, encode_path_segment(principal_id));
}

CoreResult<record::Json> list_members(const ApiClient& client, const MemberListQuery& query) {
  // Name filter and paging come first, then role, the emails and member_type, so the query keeps
  // this order.
  QueryPairs pairs =
      name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy);
  if (query.role) pairs.emplace_back("role", *query.role);
  // The key repeats once per address; an empty list adds no pair.
  for (const auto& email : query.emails) pairs.emplace_back("email", email);
  if (query.member_type) pairs.emplace_back("member_type", *query.member_type);
  return get_and_decode(client, kMembersPath, kPage<kMember>, pairs);
}

CoreResult<record::Json> get_member(const ApiClient& client, std::string_view principal_id) {
  return get_and_decode(client, member_path(principal_id), kMember);
}

CoreResult<record::Json> create_virtual_member(const ApiClient& client,
                                               std::string_view display_name,
                                               std::string_view role,
                                               const std::optional<std::string>& idempotency_key) {
  record::Json body = record::Json::object();
  body["display_name"] = std::string(display_name);
  body["role"] = std::string(role);
  return send_json_body(client, Method::Post, kMembersPath, idempotency_header(idempotency_key),
                        body, kMember);
}

CoreResult<void> update_member(const ApiClient& client, std::string_view principal_id,
                               const MemberUpdate& update,
                               const std::optional<std::string>& idempotency_key) {
  // Built by hand rather than through send_json_body because the reply's data is not decoded; TRY
  // returns early when the request cannot be built.
  auto request = TRY(api_request(client, Method::Patch, member_path(principal_id),
                                 idempotency_header(idempotency_key)));
  request.json(member_update_body(update));
  return send_ignoring_data(client, std::move(request));
}

CoreResult<void> remove_member(const ApiClient& client, std::string_view principal_id,
                               const std::optional<std::string>& idempotency_key) {
  return api_delete(client, member_path(principal_id), idempotency_header(idempotency_key));
}

CoreResult<record::Json> explain_member(const ApiClient& client, std::string_view principal_id) {
  // Appended to the encoded member path, like the access-scope path.
  return get_and_decode(client, fmt::format("{}/effective-permissions", member_path(principal_id)),
                        kMemberExplanation);
}

CoreResult<RecordWithEtag> get_member_access_scope(const ApiClient& client,
                                                   std::string_view principal_id) {
  // The ETag kept here is what a caller can later pass as if_match to set_member_access_scope.
  return get_with_etag(client, member_scope_path(principal_id), kMemberAccessScope);
}

CoreResult<record::Json> set_member_access_scope(const ApiClient& client,
                                                 std::string_view principal_id,
                                                 const AccessScopeUpdate& update,
                                                 const std::optional<std::string>& if_match) {
  // put_access_scope sends the update under If-Match only when if_match is given and decodes the
  // reply as kMemberAccessScope.
  return put_access_scope(client, member_scope_path(principal_id), update, if_match,
                          kMemberAccessScope);
}

}  // namespace tessavorin
