/*
 * Reads the automatic top-up settings and lists its attempts and the credit transactions. Each
 * call is one GET through get_and_decode against its schema; the two lists build their query pairs
 * first.
 */
#include "api/billing/auto_topup.hpp"

#include "api/common/calls.hpp"
#include "client/query.hpp"

namespace tessavorin {

CoreResult<record::Json> get_auto_topup(const ApiClient& client) {
  return get_and_decode(client, "/admin/v1/billing/auto-topup", kAutoTopup);
}

CoreResult<record::Json> list_auto_topup_attempts(const ApiClient& client, const PageArgs& page) {
  QueryPairs query;
  append_page(query, page);
  return get_and_decode(client, "/admin/v1/billing/auto-topup/attempts",
                            kPage<kAutoTopupAttempt>, query);
}

CoreResult<record::Json> list_credit_transactions(const ApiClient& client,
                                                  const TransactionWindow& window,
                                                  const PageArgs& page) {
  QueryPairs query;
  // The window bounds go ahead of the page pair, so a start of 100 gives start_time=100 before any
  // page_size.
  if (window.start_time) query.emplace_back("start_time", format_i64(*window.start_time));
  if (window.end_time) query.emplace_back("end_time", format_i64(*window.end_time));
  append_page(query, page);
  return get_and_decode(client, "/admin/v1/billing/credit-transactions",
                            kPage<kCreditTransaction>, query);
}

}  // namespace tessavorin
