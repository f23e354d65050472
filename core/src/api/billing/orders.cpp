/*
 * Reads billing data from the admin API with GET requests only: order listings and single orders,
 * saved payment methods, the subscription and a plan-change price. Each call builds its path and
 * query pairs here and hands them to `get_and_decode`, which sends the request and decodes the
 * reply's `data` against the record table from orders.hpp.
 */
#include "api/billing/orders.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/path.hpp"
#include "client/query.hpp"

namespace tessavorin {

namespace {
constexpr std::string_view kOrdersPath = "/admin/v1/billing/orders";
}  // namespace

CoreResult<record::Json> list_orders(const ApiClient& client, const OrderFilter& filter,
                                     const PageArgs& page) {
  QueryPairs query;
  // Pairs go in this order: `type`, `status`, then whatever `append_page` adds. With kind "refund"
  // and status "paid" the query starts type=refund&status=paid. An empty filter sends only the
  // page pairs.
  if (filter.kind) query.emplace_back("type", *filter.kind);
  if (filter.status) query.emplace_back("status", *filter.status);
  append_page(query, page);
  // The reply is decoded as `kPage<kOrder>`, so each listed item is read with the order table.
  return get_and_decode(client, kOrdersPath, kPage<kOrder>, query);
}

CoreResult<record::Json> get_order(const ApiClient& client, std::string_view order_id) {
  // The id is encoded as a single segment, so a slash inside it cannot reach another path.
  return get_and_decode(
      client, fmt::format("{}/{}", kOrdersPath, encode_path_segment(order_id)), kOrder);
}

CoreResult<record::Json> list_payment_methods(const ApiClient& client) {
  return get_and_decode(client, "/admin/v1/billing/payment-methods", kPage<kPaymentMethod>);
}

CoreResult<record::Json> get_subscription(const ApiClient& client) {
  return get_and_decode(client, "/admin/v1/billing/subscription", kSubscription);
}

CoreResult<record::Json> preview_plan_change(const ApiClient& client, std::int64_t plan_id) {
  // The id is sent as a query pair, turned to text by `format_i64`; no request body is sent.
  return get_and_decode(client, "/admin/v1/billing/subscription/plan-change-preview",
                            kPlanChangePreview, {{"plan_id", format_i64(plan_id)}});
}

}  // namespace tessavorin
