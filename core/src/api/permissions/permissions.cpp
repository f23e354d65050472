/*
 * Builds the permission calls: each uses a fixed path under "/admin/v1", adds query pairs or a
 * JSON body where the call has them, and passes them to the shared helpers that send the request
 * and decode the reply against the permission schemas. Only rule deletion forms a path from its
 * input, encoding the rule id as one segment.
 */
#include "api/permissions/permissions.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kMyPermissionsPath = "/admin/v1/me/permissions";
constexpr std::string_view kCatalogPath = "/admin/v1/permission-catalog";
constexpr std::string_view kRulesPath = "/admin/v1/permission-rules";

}  // namespace

CoreResult<record::Json> get_my_permissions(const ApiClient& client) {
  return get_and_decode(client, kMyPermissionsPath, kMyPermissions);
}

CoreResult<record::Json> get_permission_catalog(const ApiClient& client, bool access_group_only) {
  QueryPairs query;
  // Without the flag the query stays empty and the whole catalog is returned.
  if (access_group_only) query.emplace_back("grantable_to", "access_group");
  return get_and_decode(client, kCatalogPath, kPermissionCatalog, query);
}

CoreResult<record::Json> list_permission_rules(const ApiClient& client,
                                               const PermissionRuleQuery& query) {
  QueryPairs pairs;
  // Filters are added before page_query, so the query reads subject_type, subject_id, page_size,
  // continuation_token.
  if (query.subject_type) pairs.emplace_back("subject_type", *query.subject_type);
  if (query.subject_id) pairs.emplace_back("subject_id", *query.subject_id);
  page_query(pairs, query.page_size, query.continuation_token);
  return get_and_decode(client, kRulesPath, kPage<kPermissionRule>, pairs);
}

CoreResult<record::Json> create_permission_rules(
    const ApiClient& client, const PermissionRuleCreate& create,
    const std::optional<std::string>& idempotency_key) {
  record::Json body = record::Json::object();
  body["subject_type"] = create.subject_type;
  body["subject_id"] = create.subject_id;
  body["resource"] = create.resource;
  body["actions"] = create.actions;
  // A false flag is left out rather than sent as false; "reason" below is always sent, even when
  // empty.
  if (create.auto_grant_prerequisites) body["auto_grant_prerequisites"] = true;
  body["reason"] = create.reason;
  return send_json_body(client, Method::Post, kRulesPath,
                        idempotency_header(idempotency_key), body,
                        kCreatedPermissionRules);
}

CoreResult<void> delete_permission_rule(const ApiClient& client, std::string_view rule_id,
                                        const std::optional<std::string>& reason,
                                        const std::optional<std::string>& idempotency_key) {
  // Encoding keeps the rule id within a single segment.
  const auto path = fmt::format("{}/{}", kRulesPath, encode_path_segment(rule_id));
  // TRY returns any failure; on success the helper's value is dropped and an empty success
  // returned.
  TRY(api_delete_with_reason(client, path, reason,
                             idempotency_header(idempotency_key)));
  return {};
}

}  // namespace tessavorin
