/*
 * Turns the two query structs into ordered query pairs and sends the three usage GETs, each
 * decoded against its schema from the header. Only the report query normalises its input: its
 * group_by values are sorted and deduplicated. The record filters are passed through in the order
 * given.
 */
#include "api/usage/usage.hpp"

#include <algorithm>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/query.hpp"

namespace tessavorin {

QueryPairs usage_report_query_pairs(const UsageReportQuery& query) {
  QueryPairs pairs;
  if (query.start_date) pairs.emplace_back("start_date", *query.start_date);
  if (query.end_date) pairs.emplace_back("end_date", *query.end_date);
  // `daily` has no value of its own; true maps to a one-day bucket width, and false sends nothing.
  if (query.daily) pairs.emplace_back("bucket_width", "1d");
  // A copy is sorted and deduplicated so the caller's order and repeats do not matter. For
  // example, {"model","member","model"} sorts to member, model, model, and unique leaves two
  // pairs: member, then model.
  std::vector<std::string> group_by = query.group_by;
  std::sort(group_by.begin(), group_by.end());
  group_by.erase(std::unique(group_by.begin(), group_by.end()), group_by.end());
  for (auto& value : group_by) pairs.emplace_back("group_by", std::move(value));
  return pairs;
}

QueryPairs usage_records_query_pairs(const UsageRecordsQuery& query) {
  QueryPairs pairs;
  // Paging pairs are placed first, ahead of every filter.
  page_query(pairs, query.page_size, query.continuation_token);
  // Unix-second bounds go out as decimal text through format_i64.
  if (query.start_time) pairs.emplace_back("start_time", format_i64(*query.start_time));
  if (query.end_time) pairs.emplace_back("end_time", format_i64(*query.end_time));
  // Repeated filters emit one pair per value in vector order, duplicates included; an empty vector
  // sends none.
  for (const auto& model : query.models) pairs.emplace_back("model", model);
  if (query.kind) pairs.emplace_back("kind", *query.kind);
  for (const auto& id : query.principal_ids) pairs.emplace_back("principal_id", id);
  if (query.request_id) pairs.emplace_back("request_id", *query.request_id);
  return pairs;
}

CoreResult<record::Json> get_usage(const ApiClient& client, const UsageReportQuery& query) {
  return get_and_decode(client, "/admin/v1/usage", kUsage, usage_report_query_pairs(query));
}

CoreResult<record::Json> get_usage_summary(const ApiClient& client) {
  return get_and_decode(client, "/admin/v1/usage/summary", kUsageSummary);
}

CoreResult<record::Json> list_usage_records(const ApiClient& client,
                                            const UsageRecordsQuery& query) {
  return get_and_decode(client, "/admin/v1/usage/records", kUsageRecordPage,
                        usage_records_query_pairs(query));
}

}  // namespace tessavorin
