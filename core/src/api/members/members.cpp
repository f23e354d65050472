#include "api/members/members.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/envelope.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"
#include "client/send.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kMembersPath = "/admin/v1/members";

std::string member_scope_path(std::string_view principal_id) {
  return fmt::format("{}/access-scope", member_path(principal_id));
}

record::Json member_update_body(const MemberUpdate& update) {
  record::Json body = record::Json::object();
  if (update.role) body["role"] = *update.role;
  if (update.max_tokens) body["max_tokens"] = *update.max_tokens;
  return body;
}

}  // namespace

std::string member_path(std::string_view principal_id) {
  return fmt::format("{}/{}", kMembersPath, encode_path_segment(principal_id));
}

CoreResult<record::Json> list_members(const ApiClient& client, const MemberListQuery& query) {
  QueryPairs pairs;
  page_query(pairs, query.page_size, query.continuation_token);
  if (query.name_fuzzy) pairs.emplace_back("name_fuzzy", *query.name_fuzzy);
  if (query.role) pairs.emplace_back("role", *query.role);
  for (const auto& email : query.emails) pairs.emplace_back("email", email);
  if (query.member_type) pairs.emplace_back("member_type", *query.member_type);
  const auto reply = TRY(api_get(client, kMembersPath, pairs));
  return decode_api_data(reply, kPage<kMember>);
}

CoreResult<record::Json> get_member(const ApiClient& client, std::string_view principal_id) {
  const auto reply = TRY(api_get(client, member_path(principal_id)));
  return decode_api_data(reply, kMember);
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
  auto request = TRY(api_request(client, Method::Patch, member_path(principal_id),
                                 idempotency_header(idempotency_key)));
  request.json(member_update_body(update));
  TRY(send_api(client, std::move(request)));
  return {};
}

CoreResult<void> remove_member(const ApiClient& client, std::string_view principal_id,
                               const std::optional<std::string>& idempotency_key) {
  TRY(api_delete_value(client, member_path(principal_id), idempotency_header(idempotency_key)));
  return {};
}

CoreResult<record::Json> explain_member(const ApiClient& client, std::string_view principal_id) {
  const auto reply =
      TRY(api_get(client, fmt::format("{}/effective-permissions", member_path(principal_id))));
  return decode_api_data(reply, kMemberExplanation);
}

CoreResult<RecordWithEtag> get_member_access_scope(const ApiClient& client,
                                                   std::string_view principal_id) {
  return get_with_etag(client, member_scope_path(principal_id), kMemberAccessScope);
}

CoreResult<record::Json> set_member_access_scope(const ApiClient& client,
                                                 std::string_view principal_id,
                                                 const AccessScopeUpdate& update,
                                                 const std::optional<std::string>& if_match) {
  return put_access_scope(client, member_scope_path(principal_id), update, if_match,
                          kMemberAccessScope);
}

}  // namespace tessavorin
