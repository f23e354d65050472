#pragma once
// The automatic top-up (changed in the console, only read here), its attempts and the credit
// transactions: records and calls. A decoded record is already the printable value; every
// record keeps the members it does not declare, printed last, sorted by key.

#include <cstdint>
#include <optional>

#include "api/billing/common.hpp"
#include "api/billing/money.hpp"
#include "client/api_client.hpp"
#include "client/page.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// `enabled`, `threshold_tokens`, `amount`, `tokens`.
inline constexpr record::Field kAutoTopupFields[] = {
    record::required("enabled", record::kBool),
    record::required("threshold_tokens", record::kI64),
    record::required("amount", record::nested(kMoney)),
    record::required("tokens", record::kI64),
};
inline constexpr record::RecordSchema kAutoTopup{"AutoTopup", kAutoTopupFields,
                                                 record::Unknown::Keep, false};

// One attempt, failed ones included; `failure_reason` and `order_id` print as null when absent.
inline constexpr record::Field kAutoTopupAttemptFields[] = {
    record::required("id", record::kI64),
    record::required("status", record::kString),
    record::optional("failure_reason", record::kString, record::Absent::Null),
    record::required("triggered_by", record::kString),
    record::optional("order_id", record::kString, record::Absent::Null),
    record::required("amount", record::nested(kMoney)),
    record::required("tokens", record::kI64),
    record::required("created_at", record::kI64),
};
inline constexpr record::RecordSchema kAutoTopupAttempt{"AutoTopupAttempt", kAutoTopupAttemptFields,
                                                        record::Unknown::Keep, false};

// One addition of credit; `order_id` prints as null when absent.
inline constexpr record::Field kCreditTransactionFields[] = {
    record::required("id", record::kI64),
    record::required("source", record::kString),
    record::required("tokens", record::kI64),
    record::optional("order_id", record::kString, record::Absent::Null),
    record::required("created_at", record::kI64),
};
inline constexpr record::RecordSchema kCreditTransaction{
    "CreditTransaction", kCreditTransactionFields, record::Unknown::Keep, false};

// The window of a transaction listing, in Unix seconds; a bound is sent only when given.
struct TransactionWindow {
  std::optional<std::int64_t> start_time;
  std::optional<std::int64_t> end_time;
};

// GET "/admin/v1/billing/auto-topup": an AutoTopup.
CoreResult<record::Json> get_auto_topup(const ApiClient& client);
// One page of top-up attempts, newest first.
CoreResult<record::Json> list_auto_topup_attempts(const ApiClient& client, const PageArgs& page);
// One page of credit transactions: `start_time`, `end_time`, then the page pair, each when
// given. The service sends these pages without a total.
CoreResult<record::Json> list_credit_transactions(const ApiClient& client,
                                                  const TransactionWindow& window,
                                                  const PageArgs& page);

}  // namespace tessavorin
