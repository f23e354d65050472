#pragma once
// The audit-log entry record and the page that `audit-log list` prints.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/api_client.hpp"
#include "client/page.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One audit event. Members in declaration order (the order of the missing-member checks and of
// printing): `id`, `created_at` (signed 64-bit, passed through), `category`, `action`, `actor`
// (any JSON value, null included, but present), `result`, then `target` only when present and
// not null, then the other members sorted by key. Read from a JSON object only.
inline constexpr record::Field kAuditLogEntryFields[] = {
    record::required("id", record::kString),
    record::required("created_at", record::kI64),
    record::required("category", record::kString),
    record::required("action", record::kString),
    record::required("actor", record::kAny),
    record::required("result", record::kString),
    record::optional("target", record::kAny),
};
inline constexpr record::RecordSchema kAuditLogEntry{"AuditLogEntry", kAuditLogEntryFields,
                                                     record::Unknown::Keep, false};

// The `data` of `GET /admin/v1/audit-logs`, printed as it decodes: `items`, `total` only when
// sent, `continuation_token` (null when absent).
inline constexpr const record::RecordSchema& kAuditLogPage = kPage<kAuditLogEntry>;

// The filters and paging of one audit-log page. Nothing is sent for a filter that is not given;
// the service then applies its own defaults (the last 7 days, ending now).
struct AuditLogQuery {
  std::optional<std::string> category;       // "management" or "system"
  std::vector<std::string> actions;          // one `action` pair each, in order
  std::vector<std::string> actor_ids;        // one `actor_id` pair each, in order
  std::optional<std::string> target_type;
  std::optional<std::string> target_id;
  std::optional<std::string> result;         // "succeeded", "failed" or "partial"
  std::optional<std::int64_t> start_time;    // Unix seconds, inclusive
  std::optional<std::int64_t> end_time;      // Unix seconds, exclusive
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// The query pairs, in this order, each only when given: `page_size`, `continuation_token`,
// `category`, every `action`, every `actor_id`, `target_type`, `target_id`, `result`,
// `start_time`, `end_time`. Repeated filters repeat their key; nothing is joined.
QueryPairs audit_log_query_pairs(const AuditLogQuery& query);

// GET "/admin/v1/audit-logs" with those pairs: one page, decoded as kAuditLogPage and ready to
// print. Failures are returned as they are; the caller adds the context.
CoreResult<record::Json> list_audit_logs(const ApiClient& client, const AuditLogQuery& query);

}  // namespace tessavorin
