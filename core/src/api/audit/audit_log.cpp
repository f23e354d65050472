/*
 * Builds the query pairs of one audit-log page and fetches that page. audit_log_query_pairs turns
 * the filters into ordered pairs, and list_audit_logs sends them with one GET and decodes the
 * reply as kAuditLogPage.
 */
#include "api/audit/audit_log.hpp"

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/query.hpp"

namespace tessavorin {

QueryPairs audit_log_query_pairs(const AuditLogQuery& query) {
  QueryPairs pairs;
  // Paging pairs come before every filter. For example, actions {"a","b"} then add action=a and
  // action=b, in that order.
  page_query(pairs, query.page_size, query.continuation_token);
  if (query.category) pairs.emplace_back("category", *query.category);
  for (const auto& action : query.actions) pairs.emplace_back("action", action);
  for (const auto& actor : query.actor_ids) pairs.emplace_back("actor_id", actor);
  if (query.target_type) pairs.emplace_back("target_type", *query.target_type);
  if (query.target_id) pairs.emplace_back("target_id", *query.target_id);
  if (query.result) pairs.emplace_back("result", *query.result);
  if (query.start_time) pairs.emplace_back("start_time", format_i64(*query.start_time));
  if (query.end_time) pairs.emplace_back("end_time", format_i64(*query.end_time));
  return pairs;
}

CoreResult<record::Json> list_audit_logs(const ApiClient& client, const AuditLogQuery& query) {
  return get_and_decode(client, "/admin/v1/audit-logs", kAuditLogPage,
                        audit_log_query_pairs(query));
}

}  // namespace tessavorin
