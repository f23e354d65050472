#pragma once
// The team's usage: the report over a period of days, the three-window summary and the
// individual consumption records, with the queries that ask for them.
//
// Every record keeps the members it does not declare and prints them last, sorted by key.
// Integers are signed 64-bit; the values are passed through as the service sends them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/api_client.hpp"
#include "client/page.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

namespace usage_detail {

// The counters that recur with one meaning, always required, in this order.
inline constexpr std::array kCounters = {
    record::required("requests", record::kI64),
    record::required("prompt_tokens", record::kI64),
    record::required("completion_tokens", record::kI64),
    record::required("used_tokens", record::kI64),
};

// `head`, the four counters, then `tail`: the field table of a record built around them.
template <std::size_t N, std::size_t M = 0>
constexpr std::array<record::Field, N + kCounters.size() + M> around_counters(
    std::array<record::Field, N> head, std::array<record::Field, M> tail = {}) {
  std::array<record::Field, N + kCounters.size() + M> out{};
  std::size_t i = 0;
  for (const auto& f : head) out[i++] = f;
  for (const auto& f : kCounters) out[i++] = f;
  for (const auto& f : tail) out[i++] = f;
  return out;
}

constexpr record::RecordSchema keeping(std::string_view name,
                                       std::span<const record::Field> fields) {
  return record::RecordSchema{name, fields, record::Unknown::Keep, false};
}

inline constexpr auto kUsagePeriodFields = std::array{
    record::required("start_date", record::kString),
    record::required("end_date", record::kString),
    record::required("timezone", record::kString),
};
inline constexpr auto kUsageQuotaFields = std::array{
    record::required("available_tokens", record::kI64),
    record::required("unlimited", record::kBool),
};
inline constexpr auto kUsageByModelFields =
    around_counters(std::array{record::required("model", record::kString)});
inline constexpr auto kUsageByMemberFields =
    around_counters(std::array{record::required("principal_id", record::kString),
                               record::required("display_name", record::kString)});
inline constexpr auto kUsageSummaryWindowFields =
    around_counters(std::array{record::required("start_date", record::kString),
                               record::required("end_date", record::kString)});

}  // namespace usage_detail

// `start_date`, `end_date`, `timezone`.
inline constexpr record::RecordSchema kUsagePeriod =
    usage_detail::keeping("UsagePeriod", usage_detail::kUsagePeriodFields);
// `available_tokens`, `unlimited`: a snapshot taken when the request was answered.
inline constexpr record::RecordSchema kUsageQuota =
    usage_detail::keeping("UsageQuota", usage_detail::kUsageQuotaFields);
// The four counters over the period.
inline constexpr record::RecordSchema kUsageTotals =
    usage_detail::keeping("UsageTotals", usage_detail::kCounters);
// `model`, then the four counters.
inline constexpr record::RecordSchema kUsageByModel =
    usage_detail::keeping("UsageByModel", usage_detail::kUsageByModelFields);
// `principal_id`, `display_name` (required, never null here), then the four counters.
inline constexpr record::RecordSchema kUsageByMember =
    usage_detail::keeping("UsageByMember", usage_detail::kUsageByMemberFields);

namespace usage_detail {
inline constexpr auto kUsageBucketFields = around_counters(
    std::array{record::required("date", record::kString),
               record::required("start_time", record::kI64),
               record::required("end_time", record::kI64)},
    std::array{record::optional("by_model", record::array_of(kUsageByModel)),
               record::optional("by_member", record::array_of(kUsageByMember))});
}  // namespace usage_detail

// One day of the series: `date`, `start_time`, `end_time`, the four counters, then `by_model`
// and `by_member` only when present.
inline constexpr record::RecordSchema kUsageBucket =
    usage_detail::keeping("UsageBucket", usage_detail::kUsageBucketFields);

inline constexpr record::Field kUsageFields[] = {
    record::required("scope", record::kString),
    record::required("period", record::nested(kUsagePeriod)),
    record::required("quota", record::nested(kUsageQuota)),
    record::required("totals", record::nested(kUsageTotals)),
    // Always returned for the whole period: absent reads as [], null is refused.
    record::defaulted("by_model", record::array_of(kUsageByModel)),
    record::optional("by_member", record::array_of(kUsageByMember)),
    record::optional("buckets", record::array_of(kUsageBucket)),
};
// The report of the bare `usage` command.
inline constexpr record::RecordSchema kUsage =
    usage_detail::keeping("Usage", kUsageFields);

// One window of the summary: `start_date`, `end_date`, then the four counters.
inline constexpr record::RecordSchema kUsageSummaryWindow =
    usage_detail::keeping("UsageSummaryWindow", usage_detail::kUsageSummaryWindowFields);

inline constexpr record::Field kUsageSummaryFields[] = {
    record::required("scope", record::kString),
    record::required("timezone", record::kString),
    record::required("today", record::nested(kUsageSummaryWindow)),
    record::required("last_7_days", record::nested(kUsageSummaryWindow)),
    record::required("month_to_date", record::nested(kUsageSummaryWindow)),
};
// The reply of `usage summary`.
inline constexpr record::RecordSchema kUsageSummary =
    usage_detail::keeping("UsageSummary", kUsageSummaryFields);

inline constexpr record::Field kUsageRecordMemberFields[] = {
    record::required("principal_id", record::kString),
    record::optional("display_name", record::kString, record::Absent::Null),
};
// The member behind a usage record; its `display_name` prints null when none.
inline constexpr record::RecordSchema kUsageRecordMember =
    usage_detail::keeping("UsageRecordMember", kUsageRecordMemberFields);

inline constexpr record::Field kUsageRecordFields[] = {
    record::required("id", record::kString),
    record::required("created_at", record::kI64),
    record::required("kind", record::kString),
    record::required("model", record::kString),
    record::optional("member", record::nested(kUsageRecordMember), record::Absent::Null),
    record::required("prompt_tokens", record::kI64),
    record::required("completion_tokens", record::kI64),
    record::required("used_tokens", record::kI64),
    record::optional("request_id", record::kString, record::Absent::Null),
    record::optional("trace_id", record::kString, record::Absent::Null),
};
// One billed model request or platform operation.
inline constexpr record::RecordSchema kUsageRecord =
    usage_detail::keeping("UsageRecord", kUsageRecordFields);

// The `data` of the records list, printed as it decodes.
inline constexpr const record::RecordSchema& kUsageRecordPage = kPage<kUsageRecord>;

// The options of the bare report. Nothing is sent for a bound that is not given; the service
// then applies its own default.
struct UsageReportQuery {
  std::optional<std::string> start_date;  // YYYY-MM-DD, as typed
  std::optional<std::string> end_date;
  bool daily = false;                     // ask for the per-day series
  std::vector<std::string> group_by;      // "member" and/or "model", in command-line order
};

// The filters and paging of one page of usage records.
struct UsageRecordsQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::int64_t> start_time;  // Unix seconds, inclusive
  std::optional<std::int64_t> end_time;    // Unix seconds, exclusive
  std::vector<std::string> models;         // one `model` pair each, in order
  std::optional<std::string> kind;         // "model_call" or "platform_task"
  std::vector<std::string> principal_ids;  // one `principal_id` pair each, in order
  std::optional<std::string> request_id;
};

// `start_date`, `end_date`, `bucket_width=1d` (daily), then one `group_by` per distinct value
// in ascending byte order; each only when given.
QueryPairs usage_report_query_pairs(const UsageReportQuery& query);
// `page_size`, `continuation_token`, `start_time`, `end_time`, every `model`, `kind`, every
// `principal_id`, `request_id`; each only when given, repeated values neither sorted nor
// deduplicated.
QueryPairs usage_records_query_pairs(const UsageRecordsQuery& query);

// GET "/admin/v1/usage": the report, decoded as kUsage.
CoreResult<record::Json> get_usage(const ApiClient& client, const UsageReportQuery& query);
// GET "/admin/v1/usage/summary": decoded as kUsageSummary.
CoreResult<record::Json> get_usage_summary(const ApiClient& client);
// GET "/admin/v1/usage/records": one page, decoded as kUsageRecordPage.
CoreResult<record::Json> list_usage_records(const ApiClient& client,
                                            const UsageRecordsQuery& query);

}  // namespace tessavorin
