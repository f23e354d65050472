// `tessavorin billing` against the fake service: balance, alert, top-up, transactions, invoices
// and their PDF, orders, payment methods and subscription. The request each command sends, what
// it prints, the checks that stop it before anything is read or sent, and its error reports.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using BillingCase = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Every alert case reads, writes and resets through this one path, including the enable and
// disable flows. The events listing appends "/events" to it, so changing it moves all of those
// expectations together.
constexpr const char* kAlertPath = "/admin/v1/billing/credit-balance/alert";

// An alert as the service sends it: members out of order, one it does not declare at the top
// and others inside a level and the channel, which are dropped.
const std::string kAlertReply =
    R"({"status":{"firing":false},"z_note":"kept","delivery_enabled":true,"is_default":false,)"
    R"("thresholds":[{"value":80,"type":"percent_used","why":"dropped"},["tokens_remaining",5]],)"
    R"("notification_channel":{"recipients":["ops@example.com"],"type":"email","x":1},)"
    R"("enabled":true,"a_note":null})";
// The printed alert puts the declared members first, in a set order: enabled, is_default,
// thresholds, notification_channel, delivery_enabled, status. Undeclared top-level members follow,
// sorted by name, so "a_note" precedes "z_note" although the reply sent them the other way round.
// A threshold sent as an object and one sent as a two-element array both print as objects with
// type before value.
const std::string kAlertOut = R"({
  "enabled": true,
  "is_default": false,
  "thresholds": [
    {
      "type": "percent_used",
      "value": 80
    },
    {
      "type": "tokens_remaining",
      "value": 5
    }
  ],
  "notification_channel": {
    "type": "email",
    "recipients": [
      "ops@example.com"
    ]
  },
  "delivery_enabled": true,
  "status": {
    "firing": false
  },
  "a_note": null,
  "z_note": "kept"
}
)";

// The defaults: no levels, a channel without recipients, a null status.
const std::string kDefaultAlertReply =
    R"({"enabled":true,"is_default":true,"notification_channel":{"type":"email"},)"
    R"("delivery_enabled":false,"status":null})";
// Members the reply leaves out print as null instead of disappearing. Thresholds and the channel's
// recipients are absent from the default reply and show up here as null, while the explicit null
// status stays null.
const std::string kDefaultAlertOut = R"({
  "enabled": true,
  "is_default": true,
  "thresholds": null,
  "notification_channel": {
    "type": "email",
    "recipients": null
  },
  "delivery_enabled": false,
  "status": null
}
)";

// This is the exact rendering of an empty page. The paging cases answer "{}" or {"items":[]} and
// both print this, so a missing items member becomes an empty array and a missing token becomes
// null.
const std::string kEmptyList = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";

// `n` comma-separated values "prefix0,prefix1,...".
std::string values(int n, const std::string& prefix) {
  std::string out;
  // Numbering starts at 1, with no comma before the first value because i is 0. So values(3, "r")
  // gives "r1,r2,r3", and values(5, "") gives "1,2,3,4,5", all percentages the parser accepts
  // since it refuses 0. An n of 0 yields the empty string.
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + prefix + std::to_string(i + 1);
  return out;
}

using tessavorin::testing::repeat;

// This is the expected request of every read-only case: a GET whose body is compared as the empty
// string.
Expected get(std::string target) { return Expected{"GET", std::move(target), ""}; }

// The balance cases set the member order with the extras sorted last ("aa" before "zz"). They show
// that the smallest signed 64-bit value passes through unchanged and that a null inside breakdown
// is printed as sent. They also show that an error envelope is reported under the command's own
// context line, "get the credit balance".
TEST(BillingBalance, RequestsAndOutput) {
  run_request_cases({
      {"balance keeps the breakdown as sent and other members last",
       {"billing", "balance"},
       Reply::envelope_text(R"({"zz":1,"breakdown":[{"source":"plan","tokens":5},null],)"
                            R"("billing_mode":"prepaid","unlimited":false,)"
                            R"("available_tokens":-9223372036854775808,"aa":[]})"),
       get("/admin/v1/billing/credit-balance"),
       0,
       R"({
  "available_tokens": -9223372036854775808,
  "unlimited": false,
  "billing_mode": "prepaid",
  "breakdown": [
    {
      "source": "plan",
      "tokens": 5
    },
    null
  ],
  "aa": [],
  "zz": 1
}
)",
       ""},
      {"balance without a breakdown",
       {"billing", "balance"},
       Reply::envelope_text(R"({"available_tokens":1,"unlimited":true,"billing_mode":"m"})"),
       get("/admin/v1/billing/credit-balance"),
       0,
       "{\n  \"available_tokens\": 1,\n  \"unlimited\": true,\n  \"billing_mode\": \"m\",\n"
       "  \"breakdown\": null\n}\n",
       ""},
      {"balance whose data is not an object",
       {"billing", "balance"},
       Reply::envelope_text(R"("plenty")"),
       get("/admin/v1/billing/credit-balance"),
       1,
       "",
       "Error: get the credit balance\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/credit-balance: invalid type: string, expected struct "
       "CreditBalance\n",
       "w-mem",
       {},
       true},
      {"an error envelope under the command's context",
       {"billing", "balance"},
       Reply::api_error(403, "FORBIDDEN", "only team admins"),
       get("/admin/v1/billing/credit-balance"),
       1,
       "",
       "Error: get the credit balance\n\nCaused by:\n",
       "w-mem",
       {},
       true},
  });
}

TEST(BillingAlert, RequestsAndOutput) {
  // The events listing sends page_size before continuation_token whatever the flag order, and
  // form-encodes the token: "a b&c" becomes "a+b%26c". Inside an event, an undeclared threshold
  // member ("q") is dropped, but an undeclared event member ("b") is kept after the declared ones.
  // Recipients that are not strings (7) print as sent. A fired_at of 18446744073709551615 fails
  // because it is outside the signed 64-bit range, while a balance_tokens of -1 is accepted.
  run_request_cases({
      {"get", {"billing", "alert", "get"}, Reply::envelope_text(kAlertReply), get(kAlertPath), 0,
       kAlertOut, ""},
      {"get the defaults", {"billing", "alert", "get"}, Reply::envelope_text(kDefaultAlertReply),
       get(kAlertPath), 0, kDefaultAlertOut, ""},
      {"get: a status is required, even if null",
       {"billing", "alert", "get"},
       Reply::envelope_text(R"({"enabled":true,"is_default":true,)"
                            R"("notification_channel":{"type":"email"},"delivery_enabled":false})"),
       get(kAlertPath),
       1,
       "",
       "Error: get the low-balance alert\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/credit-balance/alert: missing field `status`\n",
       "w-mem",
       {},
       true},
      {"get: a channel of one element",
       {"billing", "alert", "get"},
       Reply::envelope_text(R"({"enabled":true,"is_default":true,"notification_channel":["e"],)"
                            R"("delivery_enabled":false,"status":null})"),
       get(kAlertPath),
       1,
       "",
       "Error: get the low-balance alert\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/credit-balance/alert: invalid length 1, expected struct "
       "AlertChannel with 2 elements\n",
       "w-mem",
       {},
       true},
      {"set percent levels in command-line order, with recipients",
       {"billing", "alert", "set", "--percent-used", "50,+80", "--recipient", " a@x.io ,b@x.io",
        "--percent-used", "010"},
       Reply::envelope_text(kAlertReply),
       Expected{"PUT", kAlertPath,
                R"({"enabled":true,"thresholds":[{"type":"percent_used","value":50},)"
                R"({"type":"percent_used","value":80},{"type":"percent_used","value":10}],)"
                R"("notification_channel":{"type":"email","recipients":["a@x.io","b@x.io"]}})"},
       0,
       kAlertOut,
       ""},
      {"set disabled token levels without recipients sends no channel",
       {"billing", "alert", "set", "--tokens-remaining", "1000000000", "--disable"},
       Reply::envelope_text(kDefaultAlertReply),
       Expected{"PUT", kAlertPath,
                R"({"enabled":false,"thresholds":[{"type":"tokens_remaining",)"
                R"("value":1000000000}]})"},
       0,
       kDefaultAlertOut,
       ""},
      {"set five levels and five recipients",
       {"billing", "alert", "set", "--percent-used", values(5, ""), "--recipient",
        values(5, "r")},
       Reply::envelope_text(kDefaultAlertReply),
       Expected{"PUT", kAlertPath,
                R"({"enabled":true,"thresholds":[{"type":"percent_used","value":1},)"
                R"({"type":"percent_used","value":2},{"type":"percent_used","value":3},)"
                R"({"type":"percent_used","value":4},{"type":"percent_used","value":5}],)"
                R"("notification_channel":{"type":"email","recipients":["r1","r2","r3","r4",)"
                R"("r5"]}})"},
       0,
       kDefaultAlertOut,
       ""},
      {"reset", {"billing", "alert", "reset"}, Reply::envelope_text(kDefaultAlertReply),
       Expected{"DELETE", kAlertPath, ""}, 0, kDefaultAlertOut, ""},
      {"reset failing",
       {"billing", "alert", "reset"},
       Reply::api_error(500, "INTERNAL", "boom"),
       Expected{"DELETE", kAlertPath, ""},
       1,
       "",
       "Error: reset the low-balance alert\n\nCaused by:\n",
       "w-mem",
       {},
       true},
      {"events without paging",
       {"billing", "alert", "events"},
       Reply::envelope_text(
           R"({"total":2,"continuation_token":"n","items":[{"recovered":false,"b":1,)"
           R"("balance_tokens":40,"threshold":["percent_used",80],"fired_at":1700000000,)"
           R"("id":3,"recipients":["a",7]},{"id":4,"fired_at":1,"threshold":{"type":"t",)"
           R"("value":1,"q":2},"balance_tokens":-1,"recovered":true}]})"),
       get(kAlertPath + std::string("/events")),
       0,
       R"({
  "items": [
    {
      "id": 3,
      "fired_at": 1700000000,
      "threshold": {
        "type": "percent_used",
        "value": 80
      },
      "balance_tokens": 40,
      "recovered": false,
      "recipients": [
        "a",
        7
      ],
      "b": 1
    },
    {
      "id": 4,
      "fired_at": 1,
      "threshold": {
        "type": "t",
        "value": 1
      },
      "balance_tokens": -1,
      "recovered": true,
      "recipients": null
    }
  ],
  "total": 2,
  "continuation_token": "n"
}
)",
       ""},
      {"events with paging",
       {"billing", "alert", "events", "--continuation-token", "a b&c", "--page-size", "1"},
       Reply::envelope_text("{}"),
       get(kAlertPath + std::string("/events?page_size=1&continuation_token=a+b%26c")),
       0,
       kEmptyList,
       ""},
      {"events fired beyond the signed range",
       {"billing", "alert", "events"},
       Reply::envelope_text(R"({"items":[{"id":1,"fired_at":18446744073709551615,)"
                            R"("threshold":["t",1],"balance_tokens":0,"recovered":false}]})"),
       get(kAlertPath + std::string("/events")),
       1,
       "",
       "Error: list low-balance alert events\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/credit-balance/alert/events: invalid value: integer "
       "`18446744073709551615`, expected i64\n",
       "w-mem",
       {},
       true},
  });
}

// Enable and disable read the alert with a GET, then PUT back its thresholds and channel with only
// enabled changed. They print the PUT's reply, not what they read. The PUT body keeps the order
// enabled, thresholds, notification_channel.
TEST(BillingAlert, EnableAndDisableWriteBackWhatTheyRead) {
  // Every PUT in these flows answers with this alert. Its string status and empty thresholds
  // differ from each read, so the printed output shows which reply was printed.
  const std::string written = R"({"enabled":false,"is_default":false,"thresholds":[],)"
                              R"("notification_channel":{"type":"email"},)"
                              R"("delivery_enabled":true,"status":"written"})";
  const std::string written_out = R"({
  "enabled": false,
  "is_default": false,
  "thresholds": [],
  "notification_channel": {
    "type": "email",
    "recipients": null
  },
  "delivery_enabled": true,
  "status": "written"
}
)";
  // The channel is sent back only when it has recipients, whatever its type. "sms" with ["+1"] is
  // sent, while "sms" with [] and the default email channel without recipients are left out.
  // Thresholds missing from the read become an empty array in the PUT. When the GET fails,
  // requests lists only the GET, so no PUT is made. A PUT answered with something other than an
  // alert fails under the "set" context and prints nothing.
  run_flow_cases({
      {.name = "enable keeps the levels and the channel with its recipients",
       .args = {"billing", "alert", "enable"},
       .routes = {{"GET", kAlertPath, Reply::envelope_text(kAlertReply)},
                  {"PUT", kAlertPath, Reply::envelope_text(written)}},
       .requests = {get(kAlertPath),
                    {"PUT", kAlertPath,
                     R"({"enabled":true,"thresholds":[{"type":"percent_used","value":80},)"
                     R"({"type":"tokens_remaining","value":5}],"notification_channel":)"
                     R"({"type":"email","recipients":["ops@example.com"]}})"}},
       .out = written_out},
      {.name = "disable without levels or recipients; a channel of another kind",
       .args = {"billing", "alert", "disable"},
       .routes = {{"GET", kAlertPath,
                   Reply::envelope_text(
                       R"({"enabled":true,"is_default":true,"notification_channel":)"
                       R"({"type":"sms","recipients":[]},"delivery_enabled":false,"status":1})")},
                  {"PUT", kAlertPath, Reply::envelope_text(written)}},
       .requests = {get(kAlertPath), {"PUT", kAlertPath, R"({"enabled":false,"thresholds":[]})"}},
       .out = written_out},
      {.name = "a channel of another kind with recipients is sent back unchanged",
       .args = {"billing", "alert", "disable"},
       .routes = {{"GET", kAlertPath,
                   Reply::envelope_text(
                       R"({"enabled":true,"is_default":false,"thresholds":[["x",-1]],)"
                       R"("notification_channel":["sms",["+1"]],"delivery_enabled":false,)"
                       R"("status":1})")},
                  {"PUT", kAlertPath, Reply::envelope_text(written)}},
       .requests = {get(kAlertPath),
                    {"PUT", kAlertPath,
                     R"({"enabled":false,"thresholds":[{"type":"x","value":-1}],)"
                     R"("notification_channel":{"type":"sms","recipients":["+1"]}})"}},
       .out = written_out},
      {.name = "a failed read writes nothing",
       .args = {"billing", "alert", "enable"},
       .routes = {{"GET", kAlertPath, Reply::api_error(500, "INTERNAL", "boom")}},
       .requests = {get(kAlertPath)},
       .status = 1,
       .err = "Error: get the low-balance alert\n\nCaused by:\n",
       .err_is_prefix = true},
      {.name = "a failed write prints nothing",
       .args = {"billing", "alert", "enable"},
       .routes = {{"GET", kAlertPath, Reply::envelope_text(kDefaultAlertReply)},
                  {"PUT", kAlertPath, Reply::envelope_text("[]")}},
       .requests = {get(kAlertPath), {"PUT", kAlertPath, R"({"enabled":true,"thresholds":[]})"}},
       .status = 1,
       .err = "Error: set the low-balance alert\n\nCaused by:\n    unexpected API data from "
              "{base}/admin/v1/billing/credit-balance/alert: invalid type: sequence, expected "
              "struct BalanceAlert\n",
       .err_is_prefix = true},
  });
}

TEST(BillingAutoTopup, RequestsAndOutput) {
  // The attempt leaves out failure_reason and order_id, which print as null in their declared
  // places. Its amount carries an undeclared "fx" that is kept, unlike the members dropped inside
  // alert thresholds.
  const std::string attempt =
      R"({"created_at":1700,"tokens":100,"amount":{"currency":"usd","amount":500,"fx":1},)"
      R"("triggered_by":"threshold","status":"failed","id":9,"note":"x"})";
  // Auto top-up amounts must be JSON integers. 1e3 fails although its value is whole, and the
  // message shows it as the float 1000.0. A negative amount (-1) and a zero threshold_tokens are
  // accepted. A --page-size of 100 is sent as given, while 101 is refused by the parser further
  // down.
  run_request_cases({
      {"get",
       {"billing", "auto-topup", "get"},
       Reply::envelope_text(R"({"tokens":10,"zz":true,"amount":{"amount":-1,"currency":"eur"},)"
                            R"("threshold_tokens":0,"enabled":false})"),
       get("/admin/v1/billing/auto-topup"),
       0,
       R"({
  "enabled": false,
  "threshold_tokens": 0,
  "amount": {
    "amount": -1,
    "currency": "eur"
  },
  "tokens": 10,
  "zz": true
}
)",
       ""},
      {"get with an amount that has an exponent",
       {"billing", "auto-topup", "get"},
       Reply::envelope_text(R"({"tokens":10,"amount":{"amount":1e3,"currency":"eur"},)"
                            R"("threshold_tokens":0,"enabled":false})"),
       get("/admin/v1/billing/auto-topup"),
       1,
       "",
       "Error: get auto top-up\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/auto-topup: invalid type: floating point `1000.0`, expected "
       "i64\n",
       "w-mem",
       {},
       true},
      {"attempts print absent reasons and orders as null",
       {"billing", "auto-topup", "attempts", "--page-size", "100"},
       Reply::envelope_text(R"({"items":[)" + attempt + "]}"),
       get("/admin/v1/billing/auto-topup/attempts?page_size=100"),
       0,
       R"({
  "items": [
    {
      "id": 9,
      "status": "failed",
      "failure_reason": null,
      "triggered_by": "threshold",
      "order_id": null,
      "amount": {
        "amount": 500,
        "currency": "usd",
        "fx": 1
      },
      "tokens": 100,
      "created_at": 1700,
      "note": "x"
    }
  ],
  "continuation_token": null
}
)",
       ""},
      {"attempts: an element that is a string",
       {"billing", "auto-topup", "attempts"},
       Reply::envelope_text(R"({"items":["x"]})"),
       get("/admin/v1/billing/auto-topup/attempts"),
       1,
       "",
       "Error: list auto top-up attempts\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/auto-topup/attempts: invalid type: string, expected struct "
       "AutoTopupAttempt\n",
       "w-mem",
       {},
       true},
  });
}

// The transactions query always puts start_time and end_time before page_size and
// continuation_token, whatever the flag order, and either bound may be sent alone. "+200" and
// "0100" are sent as 200 and 100. One fractional token count (10.5) fails the whole listing, not
// just that item.
TEST(BillingTransactions, RequestsAndOutput) {
  run_request_cases({
      {"no options: no query string",
       {"billing", "transactions"},
       Reply::envelope_text(
           R"({"continuation_token":"t2","items":[{"created_at":5,"tokens":-10,"source":"refund",)"
           R"("id":1,"y":[]},{"id":2,"source":"order","tokens":1,"order_id":"o1",)"
           R"("created_at":6}]})"),
       get("/admin/v1/billing/credit-transactions"),
       0,
       R"({
  "items": [
    {
      "id": 1,
      "source": "refund",
      "tokens": -10,
      "order_id": null,
      "created_at": 5,
      "y": []
    },
    {
      "id": 2,
      "source": "order",
      "tokens": 1,
      "order_id": "o1",
      "created_at": 6
    }
  ],
  "continuation_token": "t2"
}
)",
       ""},
      {"the times come before the page pair",
       {"billing", "transactions", "--page-size", "5", "--continuation-token", "c", "--end-time",
        "+200", "--start-time", "0100"},
       Reply::envelope_text("{}"),
       get("/admin/v1/billing/credit-transactions?start_time=100&end_time=200&page_size=5"
           "&continuation_token=c"),
       0,
       kEmptyList,
       ""},
      {"one bound alone", {"billing", "transactions", "--start-time", "100"},
       Reply::envelope_text(R"({"items":[]})"),
       get("/admin/v1/billing/credit-transactions?start_time=100"), 0, kEmptyList, ""},
      {"fractional tokens",
       {"billing", "transactions"},
       Reply::envelope_text(
           R"({"items":[{"id":1,"source":"s","tokens":10.5,"created_at":1}]})"),
       get("/admin/v1/billing/credit-transactions"),
       1,
       "",
       "Error: list credit transactions\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/credit-transactions: invalid type: floating point `10.5`, "
       "expected i64\n",
       "w-mem",
       {},
       true},
  });
}

// This invoice is shared by the list and get cases. It omits both URL members, which the output
// prints as null, and its tax has an undeclared "x" that is kept after amount and currency.
const std::string kInvoiceReply =
    R"({"zeta":1,"alpha":2,"invoice_id":"in_1","number":"N-1","status":"paid",)"
    R"("total":{"amount":1200,"currency":"usd"},"subtotal":{"amount":1000,"currency":"usd"},)"
    R"("tax":{"x":0,"currency":"usd","amount":200},"created_at":9,"order_id":null})";
// The text has no trailing newline so page_of can embed it inside a list. The standalone get case
// appends "\n" itself.
const std::string kInvoiceOut = R"({
  "invoice_id": "in_1",
  "number": "N-1",
  "status": "paid",
  "total": {
    "amount": 1200,
    "currency": "usd"
  },
  "subtotal": {
    "amount": 1000,
    "currency": "usd"
  },
  "tax": {
    "amount": 200,
    "currency": "usd",
    "x": 0
  },
  "created_at": 9,
  "order_id": null,
  "invoice_pdf_url": null,
  "hosted_invoice_url": null,
  "alpha": 2,
  "zeta": 1
})";

// Detail strings are printed exactly as sent: empty company_name and contact_email, and a tax_id
// with surrounding spaces (" T "). The one undeclared member, "v", goes last.
const std::string kDetailsReply =
    R"({"contact_email":"","address":"Main St 1","tax_id":" T ","company_name":"",)"
    R"("name":"Ann","invoice_type":"individual","saved":true,"invoice_id":"in 1","v":2})";
const std::string kDetailsOut = R"({
  "invoice_id": "in 1",
  "saved": true,
  "invoice_type": "individual",
  "name": "Ann",
  "company_name": "",
  "tax_id": " T ",
  "address": "Main St 1",
  "contact_email": "",
  "v": 2
}
)";

const std::string kOrderReply =
    R"({"created_at":7,"receipt_url":null,"tokens_granted":5,"x":[1],)"
    R"("amount":{"amount":999,"currency":"eur"},"status":"refunded","type":"gift","order_id":"o/1"})";
// The order id contains "/", which the get case shows encoded as "o%2F1". invoice_id is absent
// from the reply and prints null, while receipt_url was sent as null. As with kInvoiceOut, there
// is no trailing newline, so the text can be embedded in a page.
const std::string kOrderOut = R"({
  "order_id": "o/1",
  "type": "gift",
  "status": "refunded",
  "amount": {
    "amount": 999,
    "currency": "eur"
  },
  "tokens_granted": 5,
  "invoice_id": null,
  "receipt_url": null,
  "created_at": 7,
  "x": [
    1
  ]
})";

// This builds a one-item page: the item, passed through indent, inside the items array, then tail.
// The tail must supply the remaining members with their own indentation and line ends. For orders
// that is only the continuation_token line; for invoices it is total followed by
// continuation_token.
std::string page_of(const std::string& item, const std::string& tail) {
  return "{\n  \"items\": [\n" + indent(item) + "\n  ],\n" + tail + "}\n";
}

// Invoice list sends each --status as its own status= parameter, splitting "open,void", always
// ahead of the page pair. An id is trimmed and encoded as a single path segment, so " in/1 %x "
// becomes "in%2F1%20%25x". The ids ".." and "." are refused with no reply and no expected request.
// In details set, address, name and company are trimmed, but tax id and contact e-mail are sent
// untrimmed, even when empty.
TEST(BillingInvoice, RequestsAndOutput) {
  // The length limits count characters, not bytes: 500 copies of "é", two bytes each in UTF-8,
  // still fit the 500-character address limit. The other limits are 255 for name, company and
  // e-mail, and 128 for tax id. The details PUT body keeps the order invoice_type, address, name,
  // company_name, tax_id, contact_email. A null name in a reply fails, since each detail must be a
  // string.
  run_request_cases({
      {"list without filters sends no query",
       {"billing", "invoice", "list"},
       Reply::envelope_text(R"({"items":[)" + kInvoiceReply + R"(],"total":1})"),
       get("/admin/v1/billing/invoices"),
       0,
       page_of(kInvoiceOut, "  \"total\": 1,\n  \"continuation_token\": null\n"),
       ""},
      {"list sends each status, then the page pair",
       {"billing", "invoice", "list", "--page-size", "10", "--status", "paid",
        "--continuation-token", "tok", "--status", "open,void"},
       Reply::envelope_text(R"({"items":[]})"),
       get("/admin/v1/billing/invoices?status=paid&status=open&status=void&page_size=10"
           "&continuation_token=tok"),
       0,
       kEmptyList,
       ""},
      {"get encodes the id as one segment",
       {"billing", "invoice", "get", " in/1 %x "},
       Reply::envelope_text(kInvoiceReply),
       get("/admin/v1/billing/invoices/in%2F1%20%25x"),
       0,
       kInvoiceOut + "\n",
       ""},
      {"get: a tax without currency fails the whole reply",
       {"billing", "invoice", "get", "in_1"},
       Reply::envelope_text(
           R"({"invoice_id":"i","number":"n","status":"s","total":{"amount":1,"currency":"u"},)"
           R"("subtotal":{"amount":1,"currency":"u"},"tax":{"amount":1},"created_at":1})"),
       get("/admin/v1/billing/invoices/in_1"),
       1,
       "",
       "Error: get invoice\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/invoices/in_1: missing field `currency`",
       "w-mem",
       {},
       true},
      {"get: the id \"..\" is refused before anything is sent",
       {"billing", "invoice", "get", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: get invoice\n\nCaused by:\n",
       "w-mem",
       {},
       true},
      {"details get",
       {"billing", "invoice", "details", "get", "in 1"},
       Reply::envelope_text(kDetailsReply),
       get("/admin/v1/billing/invoices/in%201/billing-details"),
       0,
       kDetailsOut,
       ""},
      {"details get: a null name fails",
       {"billing", "invoice", "details", "get", "i"},
       Reply::envelope_text(
           R"({"invoice_id":"i","saved":false,"invoice_type":"business","name":null,)"
           R"("company_name":"","tax_id":"","address":"","contact_email":""})"),
       get("/admin/v1/billing/invoices/i/billing-details"),
       1,
       "",
       "Error: get billing details\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/invoices/i/billing-details: invalid type: null, expected a "
       "string",
       "w-mem",
       {},
       true},
      {"details set with only the type and address",
       {"billing", "invoice", "details", "set", "in 1", "--type", "individual", "--address",
        " Main St 1 ", "--name", "Ann"},
       Reply::envelope_text(kDetailsReply),
       Expected{"PUT", "/admin/v1/billing/invoices/in%201/billing-details",
                R"({"invoice_type":"individual","address":"Main St 1","name":"Ann"})"},
       0,
       kDetailsOut,
       ""},
      {"details set sends tax id and e-mail untrimmed, a business invoice with a name",
       {"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "A",
        "--company", " Co ", "--name", "N", "--tax-id", " T ", "--contact-email", ""},
       Reply::envelope_text(kDetailsReply),
       Expected{"PUT", "/admin/v1/billing/invoices/i/billing-details",
                R"({"invoice_type":"business","address":"A","name":"N","company_name":"Co",)"
                R"("tax_id":" T ","contact_email":""})"},
       0,
       kDetailsOut,
       ""},
      {"details set at every length limit",
       {"billing", "invoice", "details", "set", "i", "--type", "individual", "--address",
        repeat("\u00e9", 500), "--name", repeat("n", 255), "--company", repeat("c", 255),
        "--contact-email", repeat("e", 255), "--tax-id", repeat("t", 128)},
       Reply::envelope_text(kDetailsReply),
       Expected{"PUT", "/admin/v1/billing/invoices/i/billing-details",
                R"({"invoice_type":"individual","address":")" + repeat("\u00e9", 500) +
                    R"(","name":")" + repeat("n", 255) + R"(","company_name":")" +
                    repeat("c", 255) + R"(","tax_id":")" + repeat("t", 128) +
                    R"(","contact_email":")" + repeat("e", 255) + R"("})"},
       0,
       kDetailsOut,
       ""},
      {"details set: an answer that is not the details",
       {"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "A",
        "--company", "Co"},
       Reply::envelope_text("true"),
       Expected{"PUT", "/admin/v1/billing/invoices/i/billing-details",
                R"({"invoice_type":"business","address":"A","company_name":"Co"})"},
       1,
       "",
       "Error: set billing details\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/invoices/i/billing-details: invalid type: boolean `true`, "
       "expected struct BillingDetails",
       "w-mem",
       {},
       true},
  });
}

// The order query sends type, then status, then page_size and continuation_token, whatever the
// flag order, and a type may go alone. A tokens_granted of 10.0 fails because a number written
// with a decimal point is not read as an integer.
TEST(BillingOrders, RequestsAndOutput) {
  run_request_cases({
      {"list without filters sends no query",
       {"billing", "order", "list"},
       Reply::envelope_text(R"({"continuation_token":"n","items":[)" + kOrderReply + "]}"),
       get("/admin/v1/billing/orders"),
       0,
       page_of(kOrderOut, "  \"continuation_token\": \"n\"\n"),
       ""},
      {"list sends type, status, then the page pair",
       {"billing", "order", "list", "--continuation-token", "c", "--status", "succeeded",
        "--page-size", "3", "--type", "auto_topup"},
       Reply::envelope_text("{}"),
       get("/admin/v1/billing/orders?type=auto_topup&status=succeeded&page_size=3"
           "&continuation_token=c"),
       0,
       kEmptyList,
       ""},
      {"list with only a type", {"billing", "order", "list", "--type", "onetime"},
       Reply::envelope_text("{}"), get("/admin/v1/billing/orders?type=onetime"), 0, kEmptyList,
       ""},
      {"get encodes the id as one segment",
       {"billing", "order", "get", "o/1"},
       Reply::envelope_text(kOrderReply),
       get("/admin/v1/billing/orders/o%2F1"),
       0,
       kOrderOut + "\n",
       ""},
      {"get: tokens granted as 10.0",
       {"billing", "order", "get", "o1"},
       Reply::envelope_text(R"({"created_at":1,"tokens_granted":10.0,"amount":{"amount":1,)"
                            R"("currency":"u"},"status":"s","type":"t","order_id":"o1"})"),
       get("/admin/v1/billing/orders/o1"),
       1,
       "",
       "Error: get order\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/orders/o1: invalid type: floating point `10.0`, expected i64",
       "w-mem",
       {},
       true},
      {"get: the id \".\" is refused before anything is sent",
       {"billing", "order", "get", "."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: get order\n\nCaused by:\n",
       "w-mem",
       {},
       true},
  });
}

// Each payment method must carry is_default. The subscription output leaves out members that are
// null or absent, unlike the alert. A null plan and a missing period_end produce no key, while an
// empty plan object prints as {}. The preview sends "+7" as plan_id=7, prints a missing lines as
// null, and refuses lines given as an object. Its error names the full target, query string
// included.
TEST(BillingPaymentMethodsAndSubscription, RequestsAndOutput) {
  run_request_cases({
      {"payment methods",
       {"billing", "payment-methods"},
       Reply::envelope_text(
           R"({"items":[{"last4":"4242","is_default":true,"type":"card"}],"total":1})"),
       get("/admin/v1/billing/payment-methods"),
       0,
       R"({
  "items": [
    {
      "type": "card",
      "is_default": true,
      "last4": "4242"
    }
  ],
  "total": 1,
  "continuation_token": null
}
)",
       ""},
      {"payment methods: an element without is_default",
       {"billing", "payment-methods"},
       Reply::envelope_text(R"({"items":[{"type":"card"}]})"),
       get("/admin/v1/billing/payment-methods"),
       1,
       "",
       "Error: list payment methods\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/payment-methods: missing field `is_default`",
       "w-mem",
       {},
       true},
      {"subscription without a plan prints no plan key",
       {"billing", "subscription", "get"},
       Reply::envelope_text(
           R"({"period_end":5,"plan":null,"cancel_at_period_end":false,"status":"none"})"),
       get("/admin/v1/billing/subscription"),
       0,
       "{\n  \"status\": \"none\",\n  \"cancel_at_period_end\": false,\n  \"period_end\": 5\n}\n",
       ""},
      {"subscription with a plan",
       {"billing", "subscription", "get"},
       Reply::envelope_text(R"({"plan":{},"cancel_at_period_end":true,"status":"active"})"),
       get("/admin/v1/billing/subscription"),
       0,
       "{\n  \"status\": \"active\",\n  \"cancel_at_period_end\": true,\n  \"plan\": {}\n}\n",
       ""},
      {"subscription without cancel_at_period_end",
       {"billing", "subscription", "get"},
       Reply::envelope_text(R"({"status":"none"})"),
       get("/admin/v1/billing/subscription"),
       1,
       "",
       "Error: get the subscription\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/subscription: missing field `cancel_at_period_end`",
       "w-mem",
       {},
       true},
      {"preview a plan change",
       {"billing", "subscription", "preview-change", "--plan", "+7"},
       Reply::envelope_text(R"({"z":0,"due_now":{"amount":5,"currency":"usd"},)"
                            R"("applicable":true,"plan_id":7})"),
       get("/admin/v1/billing/subscription/plan-change-preview?plan_id=7"),
       0,
       R"({
  "plan_id": 7,
  "applicable": true,
  "lines": null,
  "due_now": {
    "amount": 5,
    "currency": "usd"
  },
  "z": 0
}
)",
       ""},
      {"preview whose lines are an object",
       {"billing", "subscription", "preview-change", "--plan", "7"},
       Reply::envelope_text(R"({"plan_id":7,"applicable":true,"lines":{}})"),
       get("/admin/v1/billing/subscription/plan-change-preview?plan_id=7"),
       1,
       "",
       "Error: preview the plan change\n\nCaused by:\n    unexpected API data from "
       "{base}/admin/v1/billing/subscription/plan-change-preview?plan_id=7: invalid type: map, "
       "expected a sequence",
       "w-mem",
       {},
       true},
  });
}

// What a directory holds, recursively and sorted: "name" for a file with its content after
// "=", "name/" for a directory, "name -> target" for a symbolic link.
std::vector<std::string> tree_of(const std::filesystem::path& root) {
  // Entries are paths relative to root, so the same expectations hold whatever temporary directory
  // the Cli works in. For example, a/b/c.pdf is listed as "a/", "a/b/" and "a/b/c.pdf=<content>".
  std::vector<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const auto rel = std::filesystem::relative(it->path(), root).string();
    // Links are tested first and listed by the text they hold, never read through. So a dangling
    // link shows as "link.pdf -> nowhere", and a link's destination appears only under its own
    // name with its own content.
    if (it->is_symlink()) {
      out.push_back(rel + " -> " + std::filesystem::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      out.push_back(rel + "/");
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      // The whole file is read as bytes, so an entry such as "keep.pdf=old" pins both the name and
      // the exact content, including a partly written download.
      out.push_back(rel + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  // Sorting removes the iterator's unspecified order, so every expected tree must be written in
  // byte order. "." sorts before letters, which puts the dot-named temporary files first, and
  // ".in_1.download.0…" comes before ".in_1.download.<pid>" because a pid does not start with 0.
  std::sort(out.begin(), out.end());
  return out;
}

// Every table case downloads invoice in_1, and the loop checks that each request targets exactly
// this path.
constexpr const char* kPdfPath = "/admin/v1/billing/invoices/in_1/pdf";
// The body is 14 bytes long, which is the count the success messages report through size.
const std::string kPdf = "%PDF-1.7 bytes";

// With no disposition, the reply has no Content-Disposition header and so no server name. Those
// cases expect the fallback "invoice-in_1.pdf", or the name given with -o.
Reply pdf_reply(const std::string& disposition = {}) {
  Reply reply;
  reply.headers = {{"Content-Type", "application/pdf"}};
  reply.body = kPdf;
  if (!disposition.empty()) reply.headers.emplace_back("Content-Disposition", disposition);
  return reply;
}

// A reply that announces a longer body than it sends, then closes the connection.
Reply cut_reply() {
  Reply reply;
  // raw takes the place of the structured reply. The declared length of 100000 is far more than
  // the bytes that follow, so the body ends early and the download has to fail. The expected tree
  // is empty, so the download must leave no partial or temporary file.
  reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 100000\r\n"
              "\r\n%PDF-1.7 only the start";
  return reply;
}

TEST(BillingInvoicePdf, WritesOnlyTheIntendedFile) {
  struct PdfCase {
    std::string name;
    std::vector<std::string> args = {};       // after "billing invoice pdf"
    std::optional<Reply> reply = std::nullopt;  // none: nothing may be requested
    // before runs after login and before the command, to prepare the working directory: existing
    // targets, links or leftover temporary files.
    std::function<void(const Cli&)> before = {};
    int status = 0;
    std::string out = {};
    // err is compared whole, except on a failing status when it ends in "Caused by:\n"; then only
    // that leading part is checked.
    std::string err = {};
    std::vector<std::string> tree = {};  // the working directory afterwards
    // Run inside the fake service once the request has arrived, before the reply is sent.
    std::function<void(const Cli&)> during = {};
  };
  // This is "14", spliced into every expected "downloaded … (14 bytes)" and "wrote 14 bytes to
  // stdout" line.
  const std::string size = std::to_string(kPdf.size());
  // This returns a callback that writes one file through the Cli, so it can serve as either before
  // or during.
  const auto file = [](const std::string& path, const std::string& content) {
    return [=](const Cli& cli) { cli.write_file(path, content); };
  };
  const std::string exists_msg = " already exists; pass --force to overwrite it\n";
  // The cleanup case uses gone as the pid of a writer that no longer exists. The test stops here
  // unless it is a positive pid.
  const pid_t gone = tessavorin::testing::gone_pid();
  ASSERT_GT(gone, 0);
  // This builds the temporary-file name a download uses, for example temp("in_1", 4321) gives
  // ".in_1.download.4321".
  const auto temp = [](const std::string& id, pid_t writer) {
    return fmt::format(".{}.download.{}", id, writer);
  };
  // A case without reply also expects no request, so "refused before any request" is checked by
  // the request count. A case with a reply may still fail, as when the server-named target exists,
  // because that name is only known from the reply.
  const std::vector<PdfCase> cases = {
      {.name = "no output, no server name: the fallback name in the current directory",
       .args = {"in_1"},
       .reply = pdf_reply(),
       .out = "downloaded ./invoice-in_1.pdf (" + size + " bytes)\n",
       .tree = {"invoice-in_1.pdf=" + kPdf}},
      {.name = "a directory receives the extended server name",
       .args = {"in_1", "-o", "out"},
       .reply = pdf_reply("attachment; filename=\"plain.pdf\"; "
                          "filename*=UTF-8''r%C3%A9sum%C3%A9.pdf"),
       .before = [](const Cli& cli) { std::filesystem::create_directory(cli.resolve("out")); },
       .out = "downloaded out/r\u00e9sum\u00e9.pdf (" + size + " bytes)\n",
       .tree = {"out/", "out/r\u00e9sum\u00e9.pdf=" + kPdf}},
      {.name = "a server name with ../ keeps only its last component",
       .args = {"in_1", "-o", "out"},
       .reply = pdf_reply("attachment; filename=\"../../evil.pdf\""),
       .before = [](const Cli& cli) { std::filesystem::create_directory(cli.resolve("out")); },
       .out = "downloaded out/evil.pdf (" + size + " bytes)\n",
       .tree = {"out/", "out/evil.pdf=" + kPdf}},
      {.name = "an unusable server name gives the fallback name",
       .args = {"in_1", "-o", "."},
       .reply = pdf_reply("attachment; filename=\"..\""),
       .out = "downloaded ./invoice-in_1.pdf (" + size + " bytes)\n",
       .tree = {"invoice-in_1.pdf=" + kPdf}},
      {.name = "missing parent directories are created",
       .args = {"in_1", "--output", "a/b/c.pdf"},
       .reply = pdf_reply("attachment; filename=\"ignored.pdf\""),
       .out = "downloaded a/b/c.pdf (" + size + " bytes)\n",
       .tree = {"a/", "a/b/", "a/b/c.pdf=" + kPdf}},
      {.name = "an existing target without --force: refused before any request",
       .args = {"in_1", "-o", "keep.pdf"},
       .before = file("keep.pdf", "old"),
       .status = 1,
       .err = "Error: keep.pdf" + exists_msg,
       .tree = {"keep.pdf=old"}},
      {.name = "an existing target with --force is replaced",
       .args = {"in_1", "-o", "keep.pdf", "--force"},
       .reply = pdf_reply(),
       .before = file("keep.pdf", "old"),
       .out = "downloaded keep.pdf (" + size + " bytes)\n",
       .tree = {"keep.pdf=" + kPdf}},
      {.name = "a server-named target that exists is kept without --force",
       .args = {"in_1"},
       .reply = pdf_reply(),
       .before = file("invoice-in_1.pdf", "old"),
       .status = 1,
       .err = "Error: ./invoice-in_1.pdf" + exists_msg,
       .tree = {"invoice-in_1.pdf=old"}},
      {.name = "with --force a link at the target is replaced, its destination never written",
       .args = {"in_1", "-o", "link.pdf", "--force"},
       .reply = pdf_reply(),
       .before =
           [](const Cli& cli) {
             // "precious" is the link's destination. The expected tree still lists it as "mine",
             // with link.pdf now a regular file holding the PDF, so --force replaced the link
             // itself.
             cli.write_file("precious", "mine");
             std::filesystem::create_symlink("precious", cli.resolve("link.pdf"));
           },
       .out = "downloaded link.pdf (" + size + " bytes)\n",
       .tree = {"link.pdf=" + kPdf, "precious=mine"}},
      {.name = "a dangling link at the target counts as existing",
       .args = {"in_1", "-o", "link.pdf"},
       .reply = pdf_reply(),
       .before =
           [](const Cli& cli) {
             // The link points at a name that does not exist, yet without --force it still blocks
             // the download and is left unchanged.
             std::filesystem::create_symlink("nowhere", cli.resolve("link.pdf"));
           },
       .status = 1,
       .err = "Error: link.pdf" + exists_msg,
       .tree = {"link.pdf -> nowhere"}},
      {.name = "a file that appears during the transfer is kept",
       .args = {"in_1", "-o", "late.pdf"},
       .reply = pdf_reply(),
       .status = 1,
       .err = "Error: late.pdf" + exists_msg,
       .tree = {"late.pdf=theirs"},
       .during = file("late.pdf", "theirs")},
      {.name = "an error reply leaves nothing behind",
       .args = {"in_1", "-o", "x.pdf"},
       .reply = Reply::api_error(404, "NOT_FOUND", "no such invoice"),
       .status = 1,
       .err = "Error: download invoice `in_1`\n\nCaused by:\n"},
      {.name = "a transfer cut half-way leaves nothing behind",
       .args = {"in_1"},
       .reply = cut_reply(),
       .status = 1,
       .err = "Error: download invoice `in_1`\n\nCaused by:\n"},
      {.name = "standard output carries only the bytes",
       .args = {"in_1", "-o", "-"},
       .reply = pdf_reply("attachment; filename=\"named.pdf\""),
       .out = kPdf,
       .err = "wrote " + size + " bytes to stdout\n"},
      // An output ending in "/" is a directory, made before the request when it is missing.
      {.name = "a new directory ending in / takes the fallback name",
       .args = {"in_1", "-o", "fresh/"},
       .reply = pdf_reply(),
       .out = "downloaded fresh/invoice-in_1.pdf (" + size + " bytes)\n",
       .tree = {"fresh/", "fresh/invoice-in_1.pdf=" + kPdf}},
      {.name = "a new directory ending in / takes the server name, with --force",
       .args = {"in_1", "-o", "fresh/", "--force"},
       .reply = pdf_reply("attachment; filename=\"named.pdf\""),
       .out = "downloaded fresh/named.pdf (" + size + " bytes)\n",
       .tree = {"fresh/", "fresh/named.pdf=" + kPdf}},
      {.name = "a new directory ending in / with missing parents",
       .args = {"in_1", "-o", "a/b/c/"},
       .reply = pdf_reply("attachment; filename=\"named.pdf\""),
       .out = "downloaded a/b/c/named.pdf (" + size + " bytes)\n",
       .tree = {"a/", "a/b/", "a/b/c/", "a/b/c/named.pdf=" + kPdf}},
      {.name = "a new directory ending in / with missing parents, with --force",
       .args = {"in_1", "-o", "a/b/c/", "--force"},
       .reply = pdf_reply(),
       .out = "downloaded a/b/c/invoice-in_1.pdf (" + size + " bytes)\n",
       .tree = {"a/", "a/b/", "a/b/c/", "a/b/c/invoice-in_1.pdf=" + kPdf}},
      {.name = "a file where the directory should be: nothing is requested",
       .args = {"in_1", "-o", "file/", "--force"},
       .before = file("file", "mine"),
       .status = 1,
       .err = "Error: create directory file/\n\nCaused by:\n    Not a directory\n",
       .tree = {"file=mine"}},
      // A download killed before its rename leaves its temporary file: the next download of
      // the same invoice into that directory removes those of writers that are gone, and
      // nothing else (another invoice's leftover is for its own next download).
      {.name = "temporary files of the same invoice's gone downloads are removed",
       .args = {"in_1"},
       .reply = pdf_reply(),
       .before =
           [&](const Cli& cli) {
             // This is this invoice's leftover from a writer that is gone, the only file the
             // cleanup may remove. It is missing from the expected tree.
             cli.write_file(temp("in_1", gone), "stale");
             // Same gone writer but another invoice, so this file survives.
             cli.write_file(temp("other", gone), "stale");
             // The test's own pid belongs to a running writer, so this file is kept as "live".
             cli.write_file(temp("in_1", ::getpid()), "live");
             // Without the leading dot the name does not match the temporary-file pattern and is
             // kept.
             cli.write_file("in_1.download." + std::to_string(gone), "mine");
             // The zero before the pid makes the suffix differ as text from the gone pid, so this
             // file is kept too.
             cli.write_file(".in_1.download.0" + std::to_string(gone), "mine");
           },
       .out = "downloaded ./invoice-in_1.pdf (" + size + " bytes)\n",
       .tree = {".in_1.download.0" + std::to_string(gone) + "=mine",
                temp("in_1", ::getpid()) + "=live", temp("other", gone) + "=stale",
                "in_1.download." + std::to_string(gone) + "=mine", "invoice-in_1.pdf=" + kPdf}},
      {.name = "a file named - through a directory",
       .args = {"in_1", "-o", "./-"},
       .reply = pdf_reply(),
       .out = "downloaded ./- (" + size + " bytes)\n",
       .tree = {"-=" + kPdf}},
  };
  // Each case gets its own service and logged-in Cli, so neither files nor recorded requests carry
  // over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    Cli cli;
    cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey);
    if (c.before) c.before(cli);
    // A route is registered only when the case has a reply. The count check below then requires
    // exactly zero requests for the cases without one.
    if (c.reply) {
      Reply reply = *c.reply;
      // during runs when the request reaches the service, before the reply is sent, so its file
      // appears after any check the CLI made before asking. c and cli are captured by reference;
      // both outlive cli.run, which is the only time the hook can fire.
      if (c.during) reply.on_request = [&](const auto&) { c.during(cli); };
      service.on("GET", kPdfPath, reply);
    }
    // The table holds only what follows "billing invoice pdf"; the prefix is added here.
    std::vector<std::string> args = {"billing", "invoice", "pdf"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto got = cli.run(args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    // A trailing "Caused by:\n" marks a cause whose text the table does not spell out, so only the
    // lines up to it are compared.
    if (c.status != 0 && c.err.ends_with("Caused by:\n")) {
      EXPECT_TRUE(got.err.starts_with(c.err)) << got.err;
    } else {
      EXPECT_EQ(got.err, c.err);
    }
    // Failing cases that give no tree expect an empty working directory, which shows that the
    // failed download left no temporary file behind.
    EXPECT_EQ(tree_of(cli.work_dir()), c.tree);
    const auto requests = service.requests();
    // ASSERT stops this case before requests[0] is read when the count is wrong.
    ASSERT_EQ(requests.size(), c.reply ? 1U : 0U);
    if (c.reply) {
      EXPECT_EQ(requests[0].method, "GET");
      EXPECT_EQ(requests[0].target, kPdfPath);
      // The login key must also go out as a bearer token on the download request.
      EXPECT_EQ(requests[0].header("authorization"),
                std::string("Bearer ") + tessavorin::testing::kRequestCaseKey);
    }
  }
}

// The id "in/1 x" appears in the path as the single segment "in%2F1%20x". The fallback name
// replaces both the "/" and the space with "_", giving "invoice-in_1_x.pdf" directly in the
// working directory.
TEST(BillingInvoicePdf, TheIdIsOneSegmentAndTheFallbackNameIsSafe) {
  FakeService service;
  Cli cli;
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey);
  service.on("GET", "/admin/v1/billing/invoices/in%2F1%20x/pdf", pdf_reply());
  const auto got = cli.run({"billing", "invoice", "pdf", "in/1 x"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "downloaded ./invoice-in_1_x.pdf (" + std::to_string(kPdf.size()) +
                         " bytes)\n");
  EXPECT_EQ(tree_of(cli.work_dir()), std::vector<std::string>{"invoice-in_1_x.pdf=" + kPdf});
}

// A configuration that cannot be read: only a check that runs before it gets past it.
void break_billing_config(Cli& cli, const std::string&) {
  // The second parameter is unused; it is there only so the function fits the setup slot of
  // FlowCase.
  cli.write_file(cli.config_file(), "this is [not toml");
}

// Each case runs with an unreadable configuration and expects exactly "Error: <message>\n" with no
// cause. So every check here must run and fail before the configuration is read.
TEST(BillingLocalChecks, RefuseBeforeAnyConfigurationIsRead) {
  struct Check {
    std::vector<std::string> args;
    std::string message;
  };
  // Where a case breaks two limits, the message shows which check runs first: recipients before
  // levels, address before name before company, contact e-mail before tax id. The third case
  // counts levels across repeated flags, 3 plus 3 giving 6. Equal start and end times are refused
  // as well, so the start must be strictly earlier.
  const std::vector<Check> checks = {
      {{"billing", "alert", "set", "--percent-used", values(6, ""), "--recipient",
        values(6, "r")},
       "at most 5 recipients, got 6"},
      {{"billing", "alert", "set", "--tokens-remaining", values(6, "")},
       "at most 5 alert levels, got 6"},
      {{"billing", "alert", "set", "--percent-used", values(3, ""), "--percent-used", "4,5,6",
        "--recipient", values(5, "r")},
       "at most 5 alert levels, got 6"},
      {{"billing", "transactions", "--start-time", "100", "--end-time", "100"},
       "--start-time must be before --end-time"},
      {{"billing", "transactions", "--start-time", "200", "--end-time", "100"},
       "--start-time must be before --end-time"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "a",
        "--name", "n"},
       "a business invoice needs --company"},
      {{"billing", "invoice", "details", "set", "i", "--type", "individual", "--address", "a",
        "--company", "c"},
       "an individual invoice needs --name"},
      // Characters are counted, not bytes; the address is checked first.
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address",
        repeat("\u00e9", 501), "--company", repeat("c", 256)},
       "--address must be at most 500 characters"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "a",
        "--name", repeat("n", 256), "--company", repeat("c", 256)},
       "--name must be at most 255 characters"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "a",
        "--company", repeat("c", 256)},
       "--company must be at most 255 characters"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "a",
        "--company", "c", "--contact-email", repeat("e", 256), "--tax-id", repeat("t", 129)},
       "--contact-email must be at most 255 characters"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "a",
        "--company", "c", "--tax-id", repeat("t", 129)},
       "--tax-id must be at most 128 characters"},
      {{"billing", "invoice", "pdf", "in_1", "--output", ""},
       "the output path must not be empty; pass a file or directory path, or - for standard "
       "output"},
  };
  std::vector<FlowCase> cases;
  for (const auto& check : checks) {
    // The message doubles as the case name, so a failing check reports which rule it was.
    cases.push_back({.name = check.message,
                     .args = check.args,
                     .status = 1,
                     .err = "Error: " + check.message + "\n",
                     .setup = break_billing_config});
  }
  run_flow_cases(cases);
}

// Each entry pairs arguments with a piece of the message the parser must produce. Number lists are
// not trimmed, so "10, 20" is refused for " 20", and hex, exponents and underscores are refused.
// Percentages run from 1 to 99, token levels up to 1000000000, page sizes from 1 to 100. Invoice
// statuses are case-sensitive, --percent-used and --tokens-remaining exclude each other, and blank
// ids, addresses or recipient parts count as empty.
TEST(BillingCommandLine, RefusesWhatTheParserOwns) {
  run_usage_cases({
      {{"billing", "alert", "set"}, "--percent-used"},
      {{"billing", "alert", "set", "--percent-used", "50", "--tokens-remaining", "1000"},
       "cannot be used with"},
      {{"billing", "alert", "set", "--percent-used", "0"}, "0"},
      {{"billing", "alert", "set", "--percent-used", "100"}, "100"},
      {{"billing", "alert", "set", "--percent-used", "10, 20"}, " 20"},
      {{"billing", "alert", "set", "--percent-used", "0x10"}, "0x10"},
      {{"billing", "alert", "set", "--percent-used", "1e1"}, "1e1"},
      {{"billing", "alert", "set", "--tokens-remaining", "1000000001"}, "1000000001"},
      {{"billing", "alert", "set", "--tokens-remaining", "1_000"}, "1_000"},
      {{"billing", "alert", "set", "--percent-used", "5", "--recipient", "a,,b"},
       "must not be empty"},
      {{"billing", "alert", "set", "--percent-used", "5", "--recipient", "a,"},
       "must not be empty"},
      {{"billing", "alert", "set", "--percent-used", "5", "--disabled", "--disable"}, "--disabled"},
      {{"billing", "transactions", "--start-time", "0"}, "0"},
      {{"billing", "transactions", "--end-time", "-5"}, "-5"},
      {{"billing", "alert", "events", "--page-size", "0"}, "0"},
      {{"billing", "auto-topup", "attempts", "--page-size", "101"}, "101"},
      {{"billing", "payment-methods", "--page-size", "10"}, "--page-size"},
      {{"billing", "balance", "extra"}, "extra"},
      {{"billing", "alert", "get", "--page-size", "10"}, "--page-size"},
      {{"billing", "invoice", "list", "--status", "Paid"}, "Paid"},
      {{"billing", "invoice", "get"}, "INVOICE_ID"},
      {{"billing", "invoice", "get", "  "}, "must not be empty"},
      {{"billing", "invoice", "details", "set", "i", "--address", "a"}, "--type"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business"}, "--address"},
      {{"billing", "invoice", "details", "set", "i", "--type", "business", "--address", "  "},
       "must not be empty"},
      {{"billing", "order", "list", "--status", "refunded,disputed"}, "refunded,disputed"},
      {{"billing", "order", "list", "--type", "monthly"}, "monthly"},
      {{"billing", "subscription", "preview-change"}, "--plan"},
      {{"billing", "subscription", "preview-change", "--plan", "0"}, "0"},
  });
}

// Every group named without a subcommand must exit with 2, print nothing on stdout, and put its
// usage line on stderr.
TEST(BillingCommandLine, GroupsWithoutASubcommandPrintTheirHelp) {
  tessavorin::testing::FakeService service;
  Cli cli;
  cli.login(service.base_url());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"billing"}, {"billing", "alert"}, {"billing", "auto-topup"},
        {"billing", "invoice", "details"}, {"billing", "subscription"}}) {
    SCOPED_TRACE(args.back());
    const auto got = cli.run(args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // The lambda joins the arguments with single spaces, so {"billing", "invoice", "details"}
    // looks for "Usage: tessavorin billing invoice details".
    EXPECT_NE(got.err.find("Usage: tessavorin " + [&] {
      std::string line;
      for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
      return line;
    }()), std::string::npos) << got.err;
  }
  // Checked once after all groups ran: none of them may have contacted the service.
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
