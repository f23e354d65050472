// Billing: the records as the service sends them (decoding and printed order), the bodies of the
// two writes, and what the command line converts to.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "api/billing/auto_topup.hpp"
#include "api/billing/balance.hpp"
#include "api/billing/invoices.hpp"
#include "api/billing/orders.hpp"
#include "commands/billing/billing_command.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace tessavorin {
namespace {

using testing::command_value;
using testing::RecordCase;
using testing::run_record_cases;

// Each case gives a name, a record kind, the JSON as sent and the expected printed JSON. Cases
// that expect a refusal leave the printed JSON empty and add the expected error text. Known
// members print in a fixed order, and unknown top-level members follow them sorted by name: "aa"
// comes before "zz". Keys inside a free-form value such as breakdown's object come out sorted too,
// while array order is kept.
TEST(BillingRecords, BalanceAndAlert) {
  // The notification channel, without recipients, is shared by several alert cases that are
  // spliced together with +.
  const std::string channel = R"("notification_channel":{"type":"email"})";
  // Threshold and channel also decode from a two-element array in field order. Unknown members
  // inside them are dropped, while the alert keeps its own. An absent optional member prints as
  // null, an empty array stays empty, and status is required but may hold any JSON, including
  // null.
  run_record_cases({
      {"balance: breakdown kept as sent, others after it", kCreditBalance,
       R"({"z":1,"breakdown":[null,{"b":1,"a":2},"x"],"billing_mode":"prepaid","unlimited":false,)"
       R"("available_tokens":-5,"a":[]})",
       R"({"available_tokens":-5,"unlimited":false,"billing_mode":"prepaid",)"
       R"("breakdown":[null,{"a":2,"b":1},"x"],"a":[],"z":1})"},
      {"balance without breakdown prints null", kCreditBalance,
       R"({"available_tokens":1,"unlimited":true,"billing_mode":"m"})",
       R"({"available_tokens":1,"unlimited":true,"billing_mode":"m","breakdown":null})"},
      {"balance that is not an object", kCreditBalance, R"([1,true,"m"])", "",
       "invalid type: sequence, expected struct CreditBalance"},
      {"alert: unknown members kept at the top, dropped in threshold and channel", kBalanceAlert,
       R"({"status":null,"zz":2,"delivery_enabled":true,"aa":1,"is_default":false,)"
       R"("enabled":true,"thresholds":[{"type":"percent_used","value":80,"x":1},)"
       R"(["tokens_remaining",-3]],"notification_channel":{"recipients":["a@x"],"type":"email",)"
       R"("y":2}})",
       R"({"enabled":true,"is_default":false,"thresholds":[{"type":"percent_used","value":80},)"
       R"({"type":"tokens_remaining","value":-3}],"notification_channel":{"type":"email",)"
       R"("recipients":["a@x"]},"delivery_enabled":true,"status":null,"aa":1,"zz":2})"},
      {"alert without thresholds and recipients prints both as null", kBalanceAlert,
       R"({"enabled":false,"is_default":true,)" + channel +
           R"(,"delivery_enabled":false,"status":{"k":"v"}})",
       R"({"enabled":false,"is_default":true,"thresholds":null,"notification_channel":)"
       R"({"type":"email","recipients":null},"delivery_enabled":false,"status":{"k":"v"}})"},
      {"alert thresholds empty stay empty", kBalanceAlert,
       R"({"enabled":false,"is_default":true,"thresholds":[],)" + channel +
           R"(,"delivery_enabled":false,"status":1})",
       R"({"enabled":false,"is_default":true,"thresholds":[],"notification_channel":)"
       R"({"type":"email","recipients":null},"delivery_enabled":false,"status":1})"},
      {"alert without status", kBalanceAlert,
       R"({"enabled":false,"is_default":true,)" + channel + R"(,"delivery_enabled":false})", "",
       "missing field `status`"},
      {"channel as a pair of type and null", kBalanceAlert,
       R"({"enabled":true,"is_default":true,"notification_channel":["sms",null],)"
       R"("delivery_enabled":true,"status":"ok"})",
       R"({"enabled":true,"is_default":true,"thresholds":null,"notification_channel":)"
       R"({"type":"sms","recipients":null},"delivery_enabled":true,"status":"ok"})"},
      {"channel of one element", kBalanceAlert,
       R"({"enabled":true,"is_default":true,"notification_channel":["sms"],)"
       R"("delivery_enabled":true,"status":"ok"})",
       "", "invalid length 1, expected struct AlertChannel with 2 elements"},
      {"channel of three elements", kAlertChannel, R"(["sms",null,1])", "",
       "invalid length 3, expected fewer elements in array"},
      {"threshold of one element", kAlertThreshold, R"(["percent_used"])", "",
       "invalid length 1, expected struct AlertThreshold with 2 elements"},
      {"a number among the channel's recipients", kAlertChannel,
       R"({"type":"email","recipients":["a",1]})", "", "invalid type: integer `1`, expected a string"},
      {"threshold value with a fraction", kAlertThreshold, R"({"type":"t","value":1.5})", "",
       "invalid type: floating point `1.5`"},
      {"event: any recipients, other members after them", kBalanceAlertEvent,
       R"({"recovered":true,"recipients":[1,"a",null],"balance_tokens":0,"b":1,)"
       R"("threshold":{"value":5,"type":"percent_used","q":0},"fired_at":-1,"id":7})",
       R"({"id":7,"fired_at":-1,"threshold":{"type":"percent_used","value":5},)"
       R"("balance_tokens":0,"recovered":true,"recipients":[1,"a",null],"b":1})"},
      {"event fired beyond the signed range", kBalanceAlertEvent,
       R"({"id":1,"fired_at":18446744073709551615,"threshold":["t",1],"balance_tokens":0,)"
       R"("recovered":false})",
       "", "invalid value: integer `18446744073709551615`"},
  });
}

// Amounts, tokens and timestamps must be integers that fit in a signed 64-bit value. An exponent
// or fraction is refused as floating point even when the value is whole, like 1e3, and
// 9223372036854775808 is refused as an invalid value.
TEST(BillingRecords, MoneyTopUpsAndTransactions) {
  const std::string money = R"({"amount":500,"currency":"usd"})";
  // The last case shows that a page without items still decodes, printing an empty items array and
  // a null continuation_token. Its unknown member is not printed.
  run_record_cases({
      {"money keeps its other members after currency", kMoney,
       R"({"z":true,"currency":"cny","amount":-9223372036854775808,"a":null})",
       R"({"amount":-9223372036854775808,"currency":"cny","a":null,"z":true})"},
      {"money with an exponent", kMoney, R"({"amount":1e3,"currency":"usd"})", "",
       "invalid type: floating point"},
      {"money beyond the signed range", kMoney,
       R"({"amount":9223372036854775808,"currency":"usd"})", "", "invalid value: integer"},
      {"money without currency", kMoney, R"({"amount":1})", "", "missing field `currency`"},
      {"auto top-up", kAutoTopup,
       R"({"tokens":10,"extra":"x","amount":)" + money +
           R"(,"threshold_tokens":100,"enabled":true})",
       R"({"enabled":true,"threshold_tokens":100,"amount":{"amount":500,"currency":"usd"},)"
       R"("tokens":10,"extra":"x"})"},
      {"attempt: absent reason and order print null", kAutoTopupAttempt,
       R"({"created_at":3,"tokens":1,"amount":)" + money +
           R"(,"triggered_by":"threshold","status":"failed","id":2})",
       R"({"id":2,"status":"failed","failure_reason":null,"triggered_by":"threshold",)"
       R"("order_id":null,"amount":{"amount":500,"currency":"usd"},"tokens":1,"created_at":3})"},
      {"attempt without triggered_by", kAutoTopupAttempt,
       R"({"created_at":3,"tokens":1,"amount":)" + money + R"(,"status":"failed","id":2})", "",
       "missing field `triggered_by`"},
      {"transaction with negative tokens", kCreditTransaction,
       R"({"id":1,"source":"order","tokens":-10,"order_id":"o1","created_at":0,"k":[]})",
       R"({"id":1,"source":"order","tokens":-10,"order_id":"o1","created_at":0,"k":[]})"},
      {"transaction with fractional tokens", kCreditTransaction,
       R"({"id":1,"source":"order","tokens":10.5,"created_at":0})", "",
       "invalid type: floating point `10.5`"},
      {"a transaction page element that is a string", kPage<kCreditTransaction>,
       R"({"items":["x"]})", "", "expected struct CreditTransaction"},
      {"a page without items, total or token", kPage<kAutoTopupAttempt>, R"({"other":1})",
       R"({"items":[],"continuation_token":null})"},
  });
}

// The invoice header is assembled from fragments, so the failing cases differ from a valid invoice
// only in the member under test.
TEST(BillingRecords, InvoicesOrdersAndSubscription) {
  const std::string money = R"({"amount":1,"currency":"usd"})";
  const std::string invoice_head = R"("invoice_id":"in_1","number":"N-1","status":"paid",)"
                                   R"("total":)" + money + R"(,"subtotal":)" + money +
                                   R"(,"tax":)" + money;
  // Invoice and order print absent links and ids as null. An unknown order type such as "gift" is
  // kept, and Money inside an invoice keeps its own unknown member after currency. A subscription
  // with a null plan prints no plan key at all, while a non-null plan of any kind is printed after
  // the known members. A preview's lines may mix kinds but must be an array.
  run_record_cases({
      {"invoice: absent links print null; money keeps its own extra", kInvoice,
       R"({"zeta":1,"alpha":2,"invoice_id":"in_1","number":"N-1","status":"paid","total":)" +
           money + R"(,"subtotal":)" + money +
           R"(,"tax":{"x":0,"currency":"usd","amount":1},"created_at":9})",
       R"({"invoice_id":"in_1","number":"N-1","status":"paid","total":)" + money +
           R"(,"subtotal":)" + money +
           R"(,"tax":{"amount":1,"currency":"usd","x":0},"created_at":9,"order_id":null,)"
           R"("invoice_pdf_url":null,"hosted_invoice_url":null,"alpha":2,"zeta":1})"},
      {"invoice created at 1.5", kInvoice, "{" + invoice_head + R"(,"created_at":1.5})", "",
       "floating point `1.5`"},
      {"invoice whose tax lacks currency", kInvoice,
       R"({"invoice_id":"i","number":"n","status":"s","total":)" + money + R"(,"subtotal":)" +
           money + R"(,"tax":{"amount":1},"created_at":1})",
       "", "missing field `currency`"},
      {"details with empty texts", kBillingDetails,
       R"({"invoice_id":"i","saved":false,"invoice_type":"business","name":"","company_name":"",)"
       R"("tax_id":"","address":"","contact_email":""})",
       R"({"invoice_id":"i","saved":false,"invoice_type":"business","name":"","company_name":"",)"
       R"("tax_id":"","address":"","contact_email":""})"},
      {"details whose name is null", kBillingDetails,
       R"({"invoice_id":"i","saved":false,"invoice_type":"business","name":null,)"
       R"("company_name":"","tax_id":"","address":"","contact_email":""})",
       "", "invalid type: null, expected a string"},
      {"order: unknown type kept, absent invoice and receipt print null", kOrder,
       R"({"created_at":1,"receipt_url":null,"tokens_granted":5,"amount":)" + money +
           R"(,"status":"pending","type":"gift","order_id":"o1"})",
       R"({"order_id":"o1","type":"gift","status":"pending","amount":{"amount":1,)"
       R"("currency":"usd"},"tokens_granted":5,"invoice_id":null,"receipt_url":null,)"
       R"("created_at":1})"},
      {"order granting 10.0 tokens", kOrder,
       R"({"created_at":1,"tokens_granted":10.0,"amount":)" + money +
           R"(,"status":"pending","type":"gift","order_id":"o1"})",
       "", "floating point"},
      {"payment method without is_default", kPage<kPaymentMethod>,
       R"({"items":[{"type":"card"}]})", "", "missing field `is_default`"},
      {"payment methods whose items are not an array", kPage<kPaymentMethod>,
       R"({"items":{"type":"card"}})", "", "expected a sequence"},
      {"subscription with a null plan has no plan key", kSubscription,
       R"({"plan":null,"status":"none","cancel_at_period_end":false})",
       R"({"status":"none","cancel_at_period_end":false})"},
      {"subscription plans kept as sent", kSubscription,
       R"({"plan":5,"status":"active","cancel_at_period_end":true,"cycle":{}})",
       R"({"status":"active","cancel_at_period_end":true,"plan":5,"cycle":{}})"},
      {"subscription without cancel_at_period_end", kSubscription, R"({"status":"none"})", "",
       "missing field `cancel_at_period_end`"},
      {"preview without lines prints null", kPlanChangePreview,
       R"({"plan_id":7,"applicable":false,"z":1,"due_now":"x"})",
       R"({"plan_id":7,"applicable":false,"lines":null,"due_now":"x","z":1})"},
      {"preview lines of mixed kinds", kPlanChangePreview,
       R"({"plan_id":7,"applicable":true,"lines":["a",1,{"k":null}]})",
       R"({"plan_id":7,"applicable":true,"lines":["a",1,{"k":null}]})"},
      {"preview lines as an object", kPlanChangePreview,
       R"({"plan_id":7,"applicable":true,"lines":{}})", "", "expected a sequence"},
      {"preview plan 1.5", kPlanChangePreview, R"({"plan_id":1.5,"applicable":true})", "",
       "floating point `1.5`"},
  });
}

// thresholds is always written, as [] when empty, while notification_channel appears only once a
// channel is set. Recipients left as nullopt are written as null, not omitted.
TEST(BillingBodies, AlertUpdate) {
  BalanceAlertUpdate update;
  update.enabled = false;
  EXPECT_EQ(balance_alert_update_body(update).dump(), R"({"enabled":false,"thresholds":[]})");

  update.thresholds = {{"percent_used", 50}, {"odd", -2}};
  update.notification_channel = BalanceAlertUpdate::Channel{"email", std::nullopt};
  EXPECT_EQ(balance_alert_update_body(update).dump(),
            R"({"enabled":false,"thresholds":[{"type":"percent_used","value":50},)"
            R"({"type":"odd","value":-2}],"notification_channel":{"type":"email",)"
            R"("recipients":null}})");
}

// keeping takes thresholds and channel from a decoded alert but uses the enabled flag passed in.
// The channel is left out of the body when its recipients are null or an empty list, so only a
// non-empty list sends the channel and its kind back.
TEST(BillingBodies, AlertUpdateKeepsWhatWasRead) {
  struct Case {
    const char* name;
    std::string alert;  // the decoded alert
    bool enabled;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"levels and a channel with recipients are kept; the channel's kind too",
       R"({"enabled":false,"thresholds":[{"type":"x","value":3},{"type":"percent_used",)"
       R"("value":90}],"notification_channel":{"type":"sms","recipients":["a","b"]}})",
       true,
       R"({"enabled":true,"thresholds":[{"type":"x","value":3},{"type":"percent_used",)"
       R"("value":90}],"notification_channel":{"type":"sms","recipients":["a","b"]}})"},
      {"no thresholds and no recipients",
       R"({"enabled":true,"thresholds":null,"notification_channel":{"type":"email",)"
       R"("recipients":null}})",
       false, R"({"enabled":false,"thresholds":[]})"},
      {"an empty recipient list is not sent back",
       R"({"thresholds":[],"notification_channel":{"type":"email","recipients":[]}})", true,
       R"({"enabled":true,"thresholds":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The alert JSON in these cases is not a full alert record; keeping reads only the members
    // shown.
    const auto alert = record::Json::parse(c.alert);
    EXPECT_EQ(balance_alert_update_body(BalanceAlertUpdate::keeping(alert, c.enabled)).dump(),
              c.body);
  }
}

// The two leading fields are invoice_type and address; the four empty optionals are not written.
// Once set, optional fields appear in a fixed order whatever order they were assigned in. Empty
// and padded strings are sent as given, and quotes are escaped.
TEST(BillingBodies, DetailsUpdate) {
  BillingDetailsUpdate update{"individual", "Main St 1", {}, {}, {}, {}};
  EXPECT_EQ(billing_details_body(update).dump(),
            R"({"invoice_type":"individual","address":"Main St 1"})");
  update.contact_email = "";
  update.tax_id = " T ";
  update.company_name = "Co";
  update.name = "Ann \"A\"";
  EXPECT_EQ(billing_details_body(update).dump(),
            R"({"invoice_type":"individual","address":"Main St 1","name":"Ann \"A\"",)"
            R"("company_name":"Co","tax_id":" T ","contact_email":""})");
}

// A wrong alternative is recorded as a test failure instead of throwing bad_variant_access. A
// default-constructed static T is returned so that the checks after it can still run, which
// requires T to be default-constructible.
template <class T, class V>
const T& alternative(const V& value) {
  EXPECT_TRUE(std::holds_alternative<T>(value));
  static const T kEmpty{};
  return std::holds_alternative<T>(value) ? std::get<T>(value) : kEmpty;
}

// Repeated flags accumulate and each value is split on commas. Levels accept a leading plus and
// leading zeros, so "10,+50" and "090" give 10, 50 and 90. Recipients are trimmed around each
// comma.
TEST(BillingCommandLine, ConvertsTheLevels) {
  const auto alert = alternative<BillingAlertCommand>(
      command_value<BillingCommand>({"billing", "alert", "set", "--percent-used", "10,+50",
                                     "--percent-used", "090", "--recipient", " a@x ,b@y"})
          .command);
  // Only --percent-used was given, so tokens_remaining stays empty and disabled stays false.
  const auto& set = alternative<BillingAlertCommand::Set>(alert.command);
  EXPECT_EQ(set.percent_used, (std::vector<std::int64_t>{10, 50, 90}));
  EXPECT_TRUE(set.tokens_remaining.empty());
  EXPECT_EQ(set.recipients, (std::vector<std::string>{"a@x", "b@y"}));
  EXPECT_FALSE(set.disabled);

  const auto tokens = alternative<BillingAlertCommand>(
      command_value<BillingCommand>(
          {"billing", "alert", "set", "--tokens-remaining", "1000000000", "--disable"})
          .command);
  const auto& set2 = alternative<BillingAlertCommand::Set>(tokens.command);
  EXPECT_EQ(set2.tokens_remaining, (std::vector<std::int64_t>{1000000000}));
  // --disable sets disabled alongside the levels.
  EXPECT_TRUE(set2.disabled);
}

// Statuses accumulate across repeated flags in the order given, and page size accepts "+100".
TEST(BillingCommandLine, ConvertsIdsWordsAndPages) {
  const auto invoice = alternative<BillingInvoiceCommand>(
      command_value<BillingCommand>({"billing", "invoice", "list", "--status", "paid,void",
                                     "--status", "open", "--page-size", "+100"})
          .command);
  const auto& list = alternative<BillingInvoiceCommand::List>(invoice.command);
  EXPECT_EQ(list.statuses, (std::vector<std::string>{"paid", "void", "open"}));
  EXPECT_EQ(list.page.page_size, 100U);
  EXPECT_FALSE(list.page.continuation_token);

  const auto pdf = alternative<BillingInvoiceCommand>(
      command_value<BillingCommand>({"billing", "invoice", "pdf", " in 1 ", "-o", "-"}).command);
  const auto& p = alternative<BillingInvoiceCommand::Pdf>(pdf.command);
  EXPECT_EQ(p.invoice_id, "in 1");
  EXPECT_EQ(p.output, "-");
  EXPECT_FALSE(p.force);

  const auto details = alternative<BillingInvoiceCommand>(
      command_value<BillingCommand>({"billing", "invoice", "details", "set", "i", "--type",
                                     "business", "--address", " a ", "--tax-id", ""})
          .command);
  // details set is nested one level deeper than the other invoice commands, so the details command
  // is unwrapped first.
  const auto& d = alternative<BillingInvoiceDetailsCommand>(details.command);
  const auto& set = alternative<BillingInvoiceDetailsCommand::Set>(d.command);
  // Address is trimmed. An explicitly empty --tax-id stays an empty string, while options not
  // given stay empty optionals.
  EXPECT_EQ(set.address, "a");
  EXPECT_EQ(set.tax_id, "");
  EXPECT_FALSE(set.name);
  EXPECT_FALSE(set.company_name);
  EXPECT_FALSE(set.contact_email);

  const auto transactions = alternative<BillingCommand::Transactions>(
      command_value<BillingCommand>({"billing", "transactions", "--start-time", "100"}).command);
  EXPECT_EQ(transactions.start_time, 100);
  EXPECT_FALSE(transactions.end_time);

  const auto preview = alternative<BillingSubscriptionCommand>(
      command_value<BillingCommand>({"billing", "subscription", "preview-change", "--plan", "7"})
          .command);
  // --plan "7" becomes the numeric plan_id 7.
  EXPECT_EQ(alternative<BillingSubscriptionCommand::PreviewChange>(preview.command).plan_id, 7);
}

}  // namespace
}  // namespace tessavorin
