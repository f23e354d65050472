#pragma once
// Payment orders, saved payment methods, the subscription and the price of a plan change:
// records and calls, all read-only. Every record keeps the members it does not declare,
// printed last, sorted by key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/billing/common.hpp"
#include "api/billing/money.hpp"
#include "client/api_client.hpp"
#include "client/page.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One payment order; `invoice_id` and `receipt_url` print as null when absent. `type` and
// `status` are printed as sent, whatever their word.
inline constexpr record::Field kOrderFields[] = {
    record::required("order_id", record::kString),
    record::required("type", record::kString),
    record::required("status", record::kString),
    record::required("amount", record::nested(kMoney)),
    record::required("tokens_granted", record::kI64),
    record::optional("invoice_id", record::kString, record::Absent::Null),
    record::optional("receipt_url", record::kString, record::Absent::Null),
    record::required("created_at", record::kI64),
};
inline constexpr record::RecordSchema kOrder{"Order", kOrderFields, record::Unknown::Keep, false};

// One saved card.
inline constexpr record::Field kPaymentMethodFields[] = {
    record::required("type", record::kString),
    record::required("is_default", record::kBool),
};
inline constexpr record::RecordSchema kPaymentMethod{"PaymentMethod", kPaymentMethodFields,
                                                     record::Unknown::Keep, false};

// The subscription; `plan` (any value as sent) is left out when absent or null. `status`
// "none": no active subscription.
inline constexpr record::Field kSubscriptionFields[] = {
    record::required("status", record::kString),
    record::required("cancel_at_period_end", record::kBool),
    record::optional("plan", record::kAny),
};
inline constexpr record::RecordSchema kSubscription{"Subscription", kSubscriptionFields,
                                                    record::Unknown::Keep, false};

// The price of switching plans; `lines` (an array of any values as sent) prints as null when
// absent.
inline constexpr record::Field kPlanChangePreviewFields[] = {
    record::required("plan_id", record::kI64),
    record::required("applicable", record::kBool),
    record::optional("lines", record::array_of(record::Kind::Any, true), record::Absent::Null),
};
inline constexpr record::RecordSchema kPlanChangePreview{
    "PlanChangePreview", kPlanChangePreviewFields, record::Unknown::Keep, false};

// The filters of an order listing, sent as typed under `type` and `status`.
struct OrderFilter {
  std::optional<std::string> kind;
  std::optional<std::string> status;
};

// One page of orders: `type`, `status`, then the page pair, each when given.
CoreResult<record::Json> list_orders(const ApiClient& client, const OrderFilter& filter,
                                     const PageArgs& page);
// "/admin/v1/billing/orders/{id}" with the id as one encoded segment.
CoreResult<record::Json> get_order(const ApiClient& client, std::string_view order_id);
// The saved cards, as one page; no paging.
CoreResult<record::Json> list_payment_methods(const ApiClient& client);
CoreResult<record::Json> get_subscription(const ApiClient& client);
// The price of switching to the plan: the query pair `plan_id`.
CoreResult<record::Json> preview_plan_change(const ApiClient& client, std::int64_t plan_id);

}  // namespace tessavorin
