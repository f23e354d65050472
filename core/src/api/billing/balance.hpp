#pragma once
// The team's credit balance and its low-balance alert: the records the service returns, the
// body that replaces the alert, and the calls. A decoded record is already the printable value.
//
// None of the calls sends an extra header or adds a context of its own; the command names the
// operation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "api/billing/common.hpp"
#include "client/page.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The balance: `available_tokens`, `unlimited`, `billing_mode`, then `breakdown` (any values
// as sent; null when absent), then the other members.
inline constexpr record::Field kCreditBalanceFields[] = {
    record::required("available_tokens", record::kI64),
    record::required("unlimited", record::kBool),
    record::required("billing_mode", record::kString),
    record::optional("breakdown", record::array_of(record::Kind::Any, true), record::Absent::Null),
};
inline constexpr record::RecordSchema kCreditBalance{"CreditBalance", kCreditBalanceFields,
                                                     record::Unknown::Keep, false};

// One alert level: `type` and `value`, nothing else (other members are dropped). Also read from
// a JSON array of exactly the two values.
inline constexpr record::Field kAlertThresholdFields[] = {
    record::required("type", record::kString),
    record::required("value", record::kI64),
};
inline constexpr record::RecordSchema kAlertThreshold{"AlertThreshold", kAlertThresholdFields,
                                                      record::Unknown::Drop, true, true};

// Where alerts go: `type` and `recipients` (strings; null when absent), nothing else. Also read
// from a JSON array of exactly the two values (null for no recipients).
inline constexpr record::Field kAlertChannelFields[] = {
    record::required("type", record::kString),
    record::optional("recipients", record::array_of(record::Kind::String), record::Absent::Null),
};
inline constexpr record::RecordSchema kAlertChannel{"AlertChannel", kAlertChannelFields,
                                                    record::Unknown::Drop, true, true};

// The alert configuration: `enabled`, `is_default`, `thresholds` (null when absent),
// `notification_channel`, `delivery_enabled`, `status` (any value, null included, but
// present), then the other members.
inline constexpr record::Field kBalanceAlertFields[] = {
    record::required("enabled", record::kBool),
    record::required("is_default", record::kBool),
    record::optional("thresholds", record::array_of(kAlertThreshold), record::Absent::Null),
    record::required("notification_channel", record::nested(kAlertChannel)),
    record::required("delivery_enabled", record::kBool),
    record::required("status", record::kAny),
};
inline constexpr record::RecordSchema kBalanceAlert{"BalanceAlert", kBalanceAlertFields,
                                                    record::Unknown::Keep, false};

// One level that fired: `id`, `fired_at`, `threshold`, `balance_tokens`, `recovered`,
// `recipients` (any values as sent; null when absent), then the other members.
inline constexpr record::Field kBalanceAlertEventFields[] = {
    record::required("id", record::kI64),
    record::required("fired_at", record::kI64),
    record::required("threshold", record::nested(kAlertThreshold)),
    record::required("balance_tokens", record::kI64),
    record::required("recovered", record::kBool),
    record::optional("recipients", record::array_of(record::Kind::Any, true), record::Absent::Null),
};
inline constexpr record::RecordSchema kBalanceAlertEvent{"BalanceAlertEvent",
                                                         kBalanceAlertEventFields,
                                                         record::Unknown::Keep, false};

// The alert levels of `alert set`, all of one kind.
inline constexpr std::string_view kPercentUsed = "percent_used";
inline constexpr std::string_view kTokensRemaining = "tokens_remaining";

// The body of set_balance_alert: `enabled`, `thresholds` (always, also empty), then
// `notification_channel` only when given.
struct BalanceAlertUpdate {
  struct Threshold {
    std::string type;
    std::int64_t value = 0;
  };
  struct Channel {
    std::string type;
    std::optional<std::vector<std::string>> recipients;  // none: sent as null
  };
  bool enabled = true;
  std::vector<Threshold> thresholds;
  std::optional<Channel> notification_channel;

  // The update that keeps a read alert's levels, and its channel when that names at least one
  // recipient, with a new enabled flag (`alert enable`, `alert disable`).
  static BalanceAlertUpdate keeping(const record::Json& alert, bool enabled);
};

// The JSON body of an update, members in the order above.
record::Json balance_alert_update_body(const BalanceAlertUpdate& update);

// GET "/admin/v1/billing/credit-balance": a CreditBalance.
CoreResult<record::Json> get_credit_balance(const ApiClient& client);
// GET, PUT and DELETE of "/admin/v1/billing/credit-balance/alert": the BalanceAlert the
// service holds, has saved, or has restored to its defaults.
CoreResult<record::Json> get_balance_alert(const ApiClient& client);
CoreResult<record::Json> set_balance_alert(const ApiClient& client,
                                           const BalanceAlertUpdate& update);
CoreResult<record::Json> reset_balance_alert(const ApiClient& client);
// One page of the levels that fired: `page_size`, then `continuation_token`, each when given.
CoreResult<record::Json> list_balance_alert_events(const ApiClient& client, const PageArgs& page);

}  // namespace tessavorin
