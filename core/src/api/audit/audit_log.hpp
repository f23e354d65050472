#pragma once
// The audit-log entry record and the page that `audit-log list` prints.

#include "client/page.hpp"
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

}  // namespace tessavorin
