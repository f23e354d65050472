// `audit-log list` as users meet it: the query it sends for its filters, the printed page, the
// checks made before anything is read or sent, and its error reports.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::Reply;
using tessavorin::testing::with_base;

// Key that run_case logs in with by default and then expects in the bearer header of every request
// it sees. A case with its own setup must log in with this same key if it expects a request.
constexpr std::string_view kKey = "tsk_test_0123456789abcdef";
// Every expected request target is this path, followed by "?" and the case's query unless that
// query is empty.
constexpr std::string_view kPath = "/admin/v1/audit-logs";

// `n` comma-separated pieces "p0,p1,...".
std::string pieces(int n) {
  // For n = 3 the loop builds "p0,p1,p2". The first piece gets no comma because i is 0 there. An n
  // of 0 leaves the string empty.
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ",p" : "p") + std::to_string(i);
  return out;
}
using tessavorin::testing::repeat;

// The output expected for a page with no entries. The default reply data is "{}", yet the output
// still shows an empty items array and a null continuation_token, so the printer fills in both
// fields when they are absent.
const std::string kEmptyPage = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";

// One run of `list`: its arguments, the request it must send if any, and its exact status and
// output. The defaults describe a logged-in run that gets an empty page and succeeds.
struct AuditCase {
  std::string name;
  std::vector<std::string> args = {};  // after "audit-log list"
  // An empty string means a request with no query string at all, because run_case then compares
  // the target with the bare path.
  std::optional<std::string> query = {};  // the query sent; none: no request at all
  int status = 0;
  // Both out and err pass through with_base before the comparison, so the expected text may name
  // the fake service's address as {base}.
  std::string out = kEmptyPage;
  std::string err = {};
  // The data of the fake's answer to the GET. The FailedReplies output shows it wrapped as
  // {"success":true,"data":...}.
  Reply reply = Reply::envelope_text("{}");
  // Sets up the configuration; by default a login of the profile `default`.
  std::function<void(Cli&, const std::string&)> setup = {};
  // The word placed before "list"; one case sets it to "audit" to check the alias.
  std::string command = "audit-log";
};

// Each case gets its own fake service and its own CLI sandbox, so requests and files never carry
// over from one case to the next.
void run_case(const AuditCase& c) {
  SCOPED_TRACE(c.name);
  FakeService service;
  service.on("GET", std::string(kPath), c.reply);
  Cli cli;
  const std::string base = service.base_url();
  // A setup replaces the default login entirely, so a setup that expects a request must log in
  // itself, and with kKey.
  if (c.setup) {
    c.setup(cli, base);
  } else {
    cli.login(base, std::string(kKey));
  }
  std::vector<std::string> args = {c.command, "list"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto got = cli.run(args);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out, with_base(c.out, base));
  EXPECT_EQ(got.err, with_base(c.err, base));
  const auto requests = service.requests();
  // ASSERT rather than EXPECT: with the wrong count, requests[0] below could be out of range.
  ASSERT_EQ(requests.size(), c.query ? 1U : 0U);
  if (c.query) {
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "GET");
    // An empty query means the target must be the bare path, with no trailing "?".
    EXPECT_EQ(sent.target, c.query->empty() ? std::string(kPath)
                                             : std::string(kPath) + "?" + *c.query);
    EXPECT_EQ(sent.body, "");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + std::string(kKey));
  }
}

// A configuration that cannot be read: a run that gets past its local checks fails on it.
void broken_config(Cli& cli, const std::string&) {
  cli.write_file(cli.config_file(), "this is [not toml");
}

// The second case shows that the query order is fixed whatever order the options come in:
// page_size, continuation_token, category, action, actor_id, target_type, target_id, result,
// start_time, end_time. Comma pieces are split and trimmed, so "x:y, z" sends x:y and z. --member
// values join --actor values, and duplicates are kept. A space is encoded as "+" and a "+" as %2B.
// The output keeps the reply's total field.
TEST(AuditLogList, QueryAndOutput) {
  // In the first case the reply lists its keys scrambled. The output orders them id, created_at,
  // category, action, actor, result, target, then the extra keys sorted (a_extra before z_extra),
  // and puts the actor's id before its kind. A null target is dropped while a null actor is kept.
  const std::vector<AuditCase> cases = {
      {.name = "no options: no query string; entries print in declaration order",
       .args = {},
       .query = "",
       .out = R"({
  "items": [
    {
      "id": "ev-1",
      "created_at": 1767225600,
      "category": "management",
      "action": "member:change_role",
      "actor": {
        "id": "p-1",
        "kind": "api_key"
      },
      "result": "succeeded",
      "target": {
        "id": "p-2"
      },
      "a_extra": [
        1
      ],
      "z_extra": null
    },
    {
      "id": "ev-2",
      "created_at": -5,
      "category": "system",
      "action": "billing:charge",
      "actor": null,
      "result": "failed"
    }
  ],
  "continuation_token": null
}
)",
       .reply = Reply::envelope_text(R"({"items":[{"z_extra":null,"target":{"id":"p-2"},"result":"succeeded",)"
                   R"("id":"ev-1","created_at":1767225600,"category":"management",)"
                   R"("actor":{"kind":"api_key","id":"p-1"},"action":"member:change_role",)"
                   R"("a_extra":[1]},)"
                   R"({"id":"ev-2","created_at":-5,"category":"system","action":"billing:charge",)"
                   R"("actor":null,"result":"failed","target":null}]})")},
      {.name = "every filter, in query order, form-encoded, repeated keys kept",
       .args = {"--end-time", "7948801", "--start-time", "1", "--result", "partial",
                "--target-id", "id&=1/é", "--target-type", " principal ", "--actor", "m2,m1",
                "--member", " m1 ", "--action", "x:y, z", "--action", "x:y", "--category",
                "system", "--continuation-token", "a b+c", "--page-size", "100"},
       .query = "page_size=100&continuation_token=a+b%2Bc&category=system&action=x%3Ay"
                "&action=z&action=x%3Ay&actor_id=m2&actor_id=m1&actor_id=m1"
                "&target_type=principal&target_id=id%26%3D1%2F%C3%A9&result=partial"
                "&start_time=1&end_time=7948801",
       .out = "{\n  \"items\": [],\n  \"total\": 3,\n  \"continuation_token\": \"next\"\n}\n",
       .reply = Reply::envelope_text(R"({"continuation_token":"next","total":3})")},
      {.name = "the alias, and one bound alone is sent without a window check",
       .args = {"--start-time", "1"},
       .query = "start_time=1",
       .command = "audit"},
      {.name = "an end bound alone", .args = {"--end-time", "9000000000"},
       .query = "end_time=9000000000"},
      {.name = "an empty continuation token is sent", .args = {"--continuation-token", ""},
       .query = "continuation_token="},
  };
  // run_case builds a fresh service and sandbox for each case, so the cases do not depend on their
  // order.
  for (const auto& c : cases) run_case(c);
}

TEST(AuditLogList, LocalChecks) {
  // 92 days is 92 × 86400 = 7948800 seconds. So start 1 with end 7948801 sits exactly at the limit
  // and passes, while end 7948802 is one second over.
  const std::string window = "--start-time and --end-time are more than 92 days apart; list the "
                             "events in several windows";
  // The bounds must be strictly increasing: equal bounds are refused. The bounds are checked
  // before any count: 60 actions with reversed bounds still report the bounds. Actions are counted
  // over comma pieces across repeated flags: 50 + 1 = 51. --actor and --member share one count:
  // 100 + 1 = 101. Target type length counts characters, not bytes: 33 "é" are 66 bytes, and the
  // refusal is about the 33 characters.
  const std::vector<AuditCase> cases = {
      {.name = "equal bounds",
       .args = {"--start-time", "100", "--end-time", "100"},
       .status = 1, .out = "",
       .err = "Error: --start-time (100) must be before --end-time (100)\n"},
      {.name = "reversed bounds",
       .args = {"--start-time", "200", "--end-time", "100"},
       .status = 1, .out = "",
       .err = "Error: --start-time (200) must be before --end-time (100)\n"},
      {.name = "one second more than 92 days",
       .args = {"--start-time", "1", "--end-time", "7948802"},
       .status = 1, .out = "", .err = "Error: " + window + "\n"},
      {.name = "the window is checked before the counts",
       .args = {"--end-time", "1", "--start-time", "2", "--action", pieces(60)},
       .status = 1, .out = "",
       .err = "Error: --start-time (2) must be before --end-time (1)\n"},
      {.name = "51 actions, counted over comma pieces",
       .args = {"--action", pieces(50), "--action", "again"},
       .status = 1, .out = "", .err = "Error: at most 50 --action values, got 51\n"},
      {.name = "101 actors, through both names",
       .args = {"--actor", pieces(100), "--member", "p0"},
       .status = 1, .out = "", .err = "Error: at most 100 --actor values, got 101\n"},
      {.name = "a target type of 33 characters",
       .args = {"--target-type", repeat("é", 33)},
       .status = 1, .out = "", .err = "Error: --target-type is at most 32 characters\n"},
      {.name = "a target id of 129 characters",
       .args = {"--target-id", repeat("x", 129)},
       .status = 1, .out = "", .err = "Error: --target-id is at most 128 characters\n"},
  };
  // Each case is taken by value so that its setup can be replaced without touching the const
  // vector.
  for (AuditCase c : cases) {
    // Neither logged in nor with a readable configuration: the checks come first.
    c.setup = broken_config;
    run_case(c);
  }

  // The limits themselves pass.
  const std::vector<AuditCase> passing = {
      {.name = "exactly 92 days", .args = {"--start-time", "1", "--end-time", "7948801"},
       .query = "start_time=1&end_time=7948801"},
      {.name = "50 actions", .args = {"--action", pieces(50)},
       .query = [] {
         // Builds "action=p0&action=p1&...&action=p49": one action key per comma piece, in the
         // order given.
         std::string q;
         for (int i = 0; i < 50; ++i) q += (i ? "&action=p" : "action=p") + std::to_string(i);
         return q;
       }()},
      {.name = "32 two-byte characters of target type",
       .args = {"--target-type", repeat("é", 32)},
       .query = "target_type=" + repeat("%C3%A9", 32)},
      {.name = "128 characters of target id", .args = {"--target-id", repeat("x", 128)},
       .query = "target_id=" + repeat("x", 128)},
  };
  // These runs use the default login, so each one must send exactly its query.
  for (const auto& c : passing) run_case(c);

  // 100 actors pass too.
  AuditCase actors{.name = "100 actors", .args = {"--actor", pieces(100)}, .query = ""};
  // Grows the query to "actor_id=p0&...&actor_id=p99", the exact target suffix expected for 100
  // actors.
  for (int i = 0; i < 100; ++i) {
    *actors.query += (i ? "&actor_id=p" : "actor_id=p") + std::to_string(i);
  }
  run_case(actors);
}

// Argument errors exit with status 2, and only a substring of standard error is checked. No fake
// service and no login are set up, so these runs are refused while the arguments are parsed.
TEST(AuditLogList, UsageErrors) {
  struct Refusal {
    std::vector<std::string> args;
    std::string err;  // a piece of standard error
  };
  // --result and --category take fixed values and are case-sensitive: "Partial" is refused, while
  // "partial" passed above. An empty comma piece in --actor is refused. A target type of only
  // spaces is refused. Page size must lie in 1..100: 0 and 101 are refused, while 100 passed
  // above. A start time of 0 is refused, while 1 passed. A single-valued option may not be
  // repeated.
  const Refusal cases[] = {
      {{"--result", "Partial"}, "invalid value 'Partial' for '--result <RESULT>'"},
      {{"--category", "other"}, "invalid value 'other' for '--category <CATEGORY>'"},
      {{"--actor", "a,"}, "invalid value '' for '--actor <PRINCIPAL_ID>': must not be empty"},
      {{"--target-type", "  "}, "invalid value '  ' for '--target-type <TARGET_TYPE>'"},
      {{"--page-size", "101"}, "invalid value '101' for '--page-size <PAGE_SIZE>'"},
      {{"--page-size", "0"}, "invalid value '0' for '--page-size <PAGE_SIZE>'"},
      {{"--start-time", "0"}, "invalid value '0' for '--start-time <START_TIME>'"},
      {{"--category", "system", "--category", "system"}, "cannot be used multiple times"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Cli cli;
    std::vector<std::string> args = {"audit-log", "list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto got = cli.run(args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // On a failure, prints the whole standard error, since only a substring was compared.
    EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
  }
}

TEST(AuditLogList, FailedReplies) {
  // A missing actor field fails the whole page, although a null actor was accepted above. An error
  // envelope is reported as message [code], then the HTTP status line and the raw body. The "not
  // logged in" setup does nothing, so that case sends no request and fails while resolving
  // credentials.
  const std::vector<AuditCase> cases = {
      {.name = "an entry without actor fails the page; nothing is printed",
       .args = {},
       .query = "",
       .status = 1,
       .out = "",
       .err = "Error: list audit logs\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/audit-logs: missing field `actor`\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":{\"items\":[{\"id\":\"e\",\"created_at\":1,"
              "\"category\":\"system\",\"action\":\"a\",\"result\":\"failed\"}]}}\n",
       .reply = Reply::envelope_text(R"({"items":[{"id":"e","created_at":1,"category":"system","action":"a",)"
                   R"("result":"failed"}]})")},
      {.name = "an error envelope",
       .args = {"--page-size", "5"},
       .query = "page_size=5",
       .status = 1,
       .out = "",
       .err = "Error: list audit logs\n\nCaused by:\n"
              "    slow down [RATE_LIMITED]\n"
              "    HTTP 429 Too Many Requests\n"
              "    {\"success\":false,\"error_code\":\"RATE_LIMITED\",\"message\":\"slow down\","
              "\"data\":null}\n",
       .reply = Reply::api_error(429, "RATE_LIMITED", "slow down")},
      {.name = "not logged in",
       .args = {},
       .status = 1,
       .out = "",
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .setup = [](Cli&, const std::string&) {}},
  };
  // All cases go through run_case, so each one still checks its exact output and request.
  for (const auto& c : cases) run_case(c);
}

}  // namespace
