/*
 * Reads the credit balance, and reads, replaces and resets its low-balance alert and lists the
 * alert's events. The PUT and DELETE build a request with api_request and share
 * send_balance_alert_request, which decodes the reply as the BalanceAlert now in force.
 * BalanceAlertUpdate::keeping turns a read alert back into an update, and
 * balance_alert_update_body serialises any update for the PUT.
 */
#include "api/billing/balance.hpp"

#include "api/common/calls.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kCreditBalancePath = "/admin/v1/billing/credit-balance";
constexpr std::string_view kAlertPath = "/admin/v1/billing/credit-balance/alert";
constexpr std::string_view kAlertEventsPath = "/admin/v1/billing/credit-balance/alert/events";

// The alert's writes share their reply: the BalanceAlert now in force.
CoreResult<record::Json> send_balance_alert_request(const ApiClient& client,
                                                    RequestBuilder request) {
  return send_and_decode(client, std::move(request), kBalanceAlert);
}

}  // namespace

BalanceAlertUpdate BalanceAlertUpdate::keeping(const record::Json& alert, bool enabled) {
  BalanceAlertUpdate update;
  update.enabled = enabled;
  // Levels are copied only when `thresholds` is an array. A null or absent value leaves the list
  // empty, so the body then sends [].
  if (const auto* thresholds = record::get(alert, "thresholds");
      thresholds != nullptr && thresholds->is_array()) {
    for (const auto& threshold : *thresholds) {
      // When get_string or get_i64 yields nothing, the level takes an empty type or 0 instead of
      // failing.
      update.thresholds.push_back(
          {std::string(record::get_string(threshold, "type").value_or("")),
           record::get_i64(threshold, "value").value_or(0)});
    }
  }
  // A channel without recipients is not sent back: the owner is notified anyway.
  const auto* channel = record::get(alert, "notification_channel");
  // Without a channel there are no recipients to look at, and no channel is kept.
  const auto* recipients = channel != nullptr ? record::get(*channel, "recipients") : nullptr;
  if (recipients != nullptr && recipients->is_array() && !recipients->empty()) {
    Channel copy{std::string(record::get_string(*channel, "type").value_or("")), {}};
    // recipients is engaged before filling, so a kept channel always sends an array, never null.
    copy.recipients.emplace();
    for (const auto& recipient : *recipients) {
      copy.recipients->push_back(recipient.get<std::string>());
    }
    update.notification_channel = std::move(copy);
  }
  return update;
}

record::Json balance_alert_update_body(const BalanceAlertUpdate& update) {
  record::Json body = record::Json::object();
  body["enabled"] = update.enabled;
  record::Json thresholds = record::Json::array();
  for (const auto& threshold : update.thresholds) {
    record::Json item = record::Json::object();
    item["type"] = threshold.type;
    item["value"] = threshold.value;
    thresholds.push_back(std::move(item));
  }
  body["thresholds"] = std::move(thresholds);
  // A channel whose recipients is unset sends `recipients` as null. keeping never builds such a
  // channel, since it keeps only channels that have recipients.
  if (const auto& channel = update.notification_channel) {
    record::Json item = record::Json::object();
    item["type"] = channel->type;
    item["recipients"] =
        channel->recipients ? record::Json(*channel->recipients) : record::Json(nullptr);
    body["notification_channel"] = std::move(item);
  }
  return body;
}

CoreResult<record::Json> get_credit_balance(const ApiClient& client) {
  return get_and_decode(client, kCreditBalancePath, kCreditBalance);
}

CoreResult<record::Json> get_balance_alert(const ApiClient& client) {
  return get_and_decode(client, kAlertPath, kBalanceAlert);
}

CoreResult<record::Json> set_balance_alert(const ApiClient& client,
                                           const BalanceAlertUpdate& update) {
  // TRY returns the failure at once when the request cannot be built.
  auto request = TRY(api_request(client, Method::Put, kAlertPath));
  request.json(balance_alert_update_body(update));
  return send_balance_alert_request(client, std::move(request));
}

CoreResult<record::Json> reset_balance_alert(const ApiClient& client) {
  // The DELETE carries no body. The reply is decoded exactly as for the PUT.
  return send_balance_alert_request(client, TRY(api_request(client, Method::Delete, kAlertPath)));
}

CoreResult<record::Json> list_balance_alert_events(const ApiClient& client,
                                                   const PageArgs& page) {
  QueryPairs query;
  append_page(query, page);
  return get_and_decode(client, kAlertEventsPath, kPage<kBalanceAlertEvent>, query);
}

}  // namespace tessavorin
