// `usage`, `usage summary` and `usage records` as users meet them: the query each sends, the
// printed records, the window checks made before anything is read or sent, and decoder
// failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::ExpectedRequest;
using tessavorin::testing::FlowCase;
using tessavorin::testing::Reply;
using tessavorin::testing::RequestCase;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;

// The three endpoints behind `usage`, `usage summary` and `usage records`. Expected error messages
// embed them right after "{base}", so any change here must match the URL the program reports.
constexpr const char* kReportPath = "/admin/v1/usage";
constexpr const char* kSummaryPath = "/admin/v1/usage/summary";
constexpr const char* kRecordsPath = "/admin/v1/usage/records";

// A report with members in another order than printed, an unknown member inside `totals` and
// one at the top level, and no `by_model`.
const std::string kReportReply =
    R"({"z_extra":1,"totals":{"used_tokens":5,"zz":true,"requests":1,"aa":null,)"
    R"("prompt_tokens":2,"completion_tokens":3},"scope":"team",)"
    R"("quota":{"unlimited":false,"available_tokens":100},)"
    R"("period":{"timezone":"UTC","start_date":"2026-03-01","end_date":"2026-03-07"}})";
// Known members print in a fixed order: scope, period, quota, totals, by_model. Unknown members
// follow, sorted by key, at both levels; in totals the reply's "zz" before "aa" comes out as "aa"
// then "zz". The missing by_model prints as an empty list. The other breakdowns, absent from the
// reply, do not appear at all.
const std::string kReportOut = R"({
  "scope": "team",
  "period": {
    "start_date": "2026-03-01",
    "end_date": "2026-03-07",
    "timezone": "UTC"
  },
  "quota": {
    "available_tokens": 100,
    "unlimited": false
  },
  "totals": {
    "requests": 1,
    "prompt_tokens": 2,
    "completion_tokens": 3,
    "used_tokens": 5,
    "aa": null,
    "zz": true
  },
  "by_model": [],
  "z_extra": 1
}
)";

// Takes the vector by value so callers can pass a braced list; for example, usage({"--daily"})
// yields {"usage", "--daily"}.
std::vector<std::string> usage(std::vector<std::string> args) {
  args.insert(args.begin(), "usage");
  return args;
}

// The report's query cases share one reply: what differs is what was sent.
RequestCase report_case(std::string name, std::vector<std::string> args, std::string query) {
  // An empty query adds no "?", so the no-option case expects the bare path. A query such as
  // "start_date=2020-01-01" becomes "/admin/v1/usage?start_date=2020-01-01".
  const std::string target = query.empty() ? kReportPath : std::string(kReportPath) + "?" + query;
  return {std::move(name), usage(std::move(args)), Reply::envelope_text(kReportReply),
          ExpectedRequest{"GET", target, ""}, 0, kReportOut, ""};
}

// A local refusal: nothing sent, status 1, the message alone.
RequestCase refused(std::string name, std::vector<std::string> args, std::string message) {
  // RequestCase is built by position: name, args, reply, expected request, exit status, stdout,
  // stderr. Here stdout must stay empty and stderr holds only "Error: " plus the message.
  return {std::move(name), usage(std::move(args)), std::nullopt, std::nullopt, 1, "",
          "Error: " + message + "\n"};
}

// A window is sent when it covers at most 92 days, counting both ends, and is refused at 93. For
// example, 2026-02-01..2026-05-03 is 28 + 31 + 30 + 3 = 92 days, while ending on 05-04 makes 93.
TEST(UsageReport, QueryAndWindow) {
  // Every over-long refusal ends with this text. The part before it repeats both dates as the user
  // typed them.
  const std::string too_long = " spans more than 92 days; report on several periods";
  // The leap-year pairs pin the Gregorian rule. 2023-12-01..2024-03-01 is 31 + 31 + 29 + 1 = 92,
  // and 2022-12-01..2023-03-02 is 31 + 31 + 28 + 2 = 92. 1900 counts as common and 2000 as leap,
  // and year 0000 is leap: Jan 31 + Feb 29 + Mar 31 + 1 = 92. In the all-options case, flag order
  // does not matter. The query is always start_date, end_date, bucket_width (1d from --daily),
  // then group_by. "model" and "member,model" merge into member, model.
  run_request_cases({
      report_case("no option: no query, nothing remembered is sent", {}, ""),
      report_case("every option, group_by sorted and deduplicated",
                  {"--group-by", "model", "--daily", "--group-by", "member,model", "--end-date",
                   "2026-03-07", "--start-date", "2026-03-01"},
                  "start_date=2026-03-01&end_date=2026-03-07&bucket_width=1d&group_by=member"
                  "&group_by=model"),
      report_case("a start date alone is never refused locally", {"--start-date", "2020-01-01"},
                  "start_date=2020-01-01"),
      report_case("92 days counting both ends", {"--start-date", "2026-02-01", "--end-date",
                                                 "2026-05-03"},
                  "start_date=2026-02-01&end_date=2026-05-03"),
      report_case("one day", {"--start-date", "2026-03-10", "--end-date", "2026-03-10"},
                  "start_date=2026-03-10&end_date=2026-03-10"),
      // From the first of December, 92 days end on the first of March after a leap February
      // and on the second after a common one.
      report_case("2024 is a leap year", {"--start-date", "2023-12-01", "--end-date",
                                          "2024-03-01"},
                  "start_date=2023-12-01&end_date=2024-03-01"),
      report_case("2023 is not", {"--start-date", "2022-12-01", "--end-date", "2023-03-02"},
                  "start_date=2022-12-01&end_date=2023-03-02"),
      report_case("1900 is not", {"--start-date", "1899-12-01", "--end-date", "1900-03-02"},
                  "start_date=1899-12-01&end_date=1900-03-02"),
      report_case("2000 is", {"--start-date", "1999-12-01", "--end-date", "2000-03-01"},
                  "start_date=1999-12-01&end_date=2000-03-01"),
      report_case("0000 is", {"--start-date", "0000-01-01", "--end-date", "0000-04-01"},
                  "start_date=0000-01-01&end_date=0000-04-01"),
      refused("93 days", {"--start-date", "2026-02-01", "--end-date", "2026-05-04"},
              "--start-date 2026-02-01 to --end-date 2026-05-04" + too_long),
      refused("93 days over a leap February", {"--start-date", "2023-12-01", "--end-date",
                                               "2024-03-02"},
              "--start-date 2023-12-01 to --end-date 2024-03-02" + too_long),
      refused("93 days over 2023's February", {"--start-date", "2022-12-01", "--end-date",
                                               "2023-03-03"},
              "--start-date 2022-12-01 to --end-date 2023-03-03" + too_long),
      refused("93 days over 1900's February", {"--start-date", "1899-12-01", "--end-date",
                                               "1900-03-03"},
              "--start-date 1899-12-01 to --end-date 1900-03-03" + too_long),
      refused("93 days over 2000's February", {"--start-date", "1999-12-01", "--end-date",
                                               "2000-03-02"},
              "--start-date 1999-12-01 to --end-date 2000-03-02" + too_long),
      refused("93 days in year 0000", {"--start-date", "0000-01-01", "--end-date", "0000-04-02"},
              "--start-date 0000-01-01 to --end-date 0000-04-02" + too_long),
      refused("the start after the end", {"--start-date", "2026-03-11", "--end-date",
                                           "2026-03-10"},
              "--start-date 2026-03-11 is after --end-date 2026-03-10"),
  });
}

// The window checks come before the configuration is read: without any login they are still
// the only failure.
TEST(UsageReport, WindowChecksComeBeforeTheLogin) {
  // Each case replaces the default login with an empty setup, so no config or credentials exist.
  // The records check is strict: equal start and end times are refused, not just a start after the
  // end.
  run_flow_cases({
      {.name = "report window without a login",
       .args = usage({"--start-date", "2026-03-11", "--end-date", "2026-03-10"}),
       .status = 1,
       .err = "Error: --start-date 2026-03-11 is after --end-date 2026-03-10\n",
       .setup = [](Cli&, const std::string&) {}},
      {.name = "records window without a login",
       .args = usage({"records", "--start-time", "100", "--end-time", "100"}),
       .status = 1,
       .err = "Error: --start-time (100) must be before --end-time (100)\n",
       .setup = [](Cli&, const std::string&) {}},
  });
}

// One well-formed report, then four malformed ones. Each malformed reply must fail with the
// operation "get usage", the URL, the decoder's message, the HTTP status line and the raw body
// echoed back.
TEST(UsageReport, Decoding) {
  // A valid report body without its braces or lists, so each case can append members and close the
  // object itself. An available_tokens of -1 alongside unlimited true is accepted and printed
  // unchanged.
  const std::string head =
      R"("scope":"own","period":{"start_date":"a","end_date":"b","timezone":"UTC"},)"
      R"("quota":{"available_tokens":-1,"unlimited":true},)"
      R"("totals":{"requests":0,"prompt_tokens":0,"completion_tokens":0,"used_tokens":0})";
  // Shared counter members, placed inside breakdown entries and buckets; the printed form always
  // lists them as requests, prompt, completion, used.
  const std::string counters =
      R"("requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":4)";
  // Wraps the data in a success envelope by hand (Reply::json), so the exact body bytes are known.
  // The same string is then expected verbatim at the end of stderr, with stdout empty and exit
  // status 1.
  const auto failing = [&](std::string name, std::string data, std::string message) {
    const std::string body = R"({"success":true,"data":)" + data + "}";
    return RequestCase{std::move(name),
                       usage({}),
                       Reply::json(200, body),
                       ExpectedRequest{"GET", kReportPath, ""},
                       1,
                       "",
                       "Error: get usage\n\nCaused by:\n    unexpected API data from {base}" +
                           std::string(kReportPath) + ": " + message + "\n    HTTP 200 OK\n    " +
                           body + "\n"};
  };
  // In the good case, a bucket's null by_member is left out of the print, while its empty by_model
  // stays. The failures show by_model may be absent but not null, and quota is required. They also
  // show counters are signed 64-bit: 9223372036854775808 is one past the largest i64. A by_member
  // entry needs display_name, unlike a record's member, whose display_name may be null.
  run_request_cases({
      {"breakdowns and buckets print in declaration order; empty lists stay", usage({}),
       Reply::envelope_text("{" + head + R"(,"by_model":[{"model":"m",)" + counters +
                            R"(}],"by_member":[{"display_name":"Ann","principal_id":"p",)" +
                            counters + R"(}],"buckets":[{"by_member":null,"by_model":[],)" +
                            counters + R"(,"end_time":2,"start_time":1,"date":"d"}]})"),
       ExpectedRequest{"GET", kReportPath, ""}, 0,
       R"({
  "scope": "own",
  "period": {
    "start_date": "a",
    "end_date": "b",
    "timezone": "UTC"
  },
  "quota": {
    "available_tokens": -1,
    "unlimited": true
  },
  "totals": {
    "requests": 0,
    "prompt_tokens": 0,
    "completion_tokens": 0,
    "used_tokens": 0
  },
  "by_model": [
    {
      "model": "m",
      "requests": 1,
      "prompt_tokens": 2,
      "completion_tokens": 3,
      "used_tokens": 4
    }
  ],
  "by_member": [
    {
      "principal_id": "p",
      "display_name": "Ann",
      "requests": 1,
      "prompt_tokens": 2,
      "completion_tokens": 3,
      "used_tokens": 4
    }
  ],
  "buckets": [
    {
      "date": "d",
      "start_time": 1,
      "end_time": 2,
      "requests": 1,
      "prompt_tokens": 2,
      "completion_tokens": 3,
      "used_tokens": 4,
      "by_model": []
    }
  ]
}
)",
       ""},
      failing("null by_model", "{" + head + R"(,"by_model":null})",
              "invalid type: null, expected a sequence"),
      failing("no quota",
              R"({"scope":"own","period":{"start_date":"a","end_date":"b","timezone":"UTC"},)"
              R"("totals":{"requests":0,"prompt_tokens":0,"completion_tokens":0,"used_tokens":0}})",
              "missing field `quota`"),
      failing("a counter past i64", "{" + head + R"(,"by_model":[{"model":"m","requests":)" +
                                        R"(9223372036854775808}]})",
              "invalid value: integer `9223372036854775808`, expected i64"),
      failing("a member without display name",
              "{" + head + R"(,"by_member":[{"principal_id":"p",)" + counters + "}]}",
              "missing field `display_name`"),
  });
}

// The summary prints scope, timezone, today, last_7_days and month_to_date in that order, whatever
// order the reply uses. Unknown members such as "extra" come last.
TEST(UsageSummary, RequestAndOutput) {
  // One window with its members in reverse, reused for all three windows. Each is printed as
  // start_date, end_date, then the four counters.
  const std::string window =
      R"({"used_tokens":4,"completion_tokens":3,"prompt_tokens":2,"requests":1,)"
      R"("end_date":"2026-03-10","start_date":"2026-03-10"})";
  // Indented two extra spaces because it is spliced inside the top-level object of the expected
  // output.
  const std::string window_out = R"({
    "start_date": "2026-03-10",
    "end_date": "2026-03-10",
    "requests": 1,
    "prompt_tokens": 2,
    "completion_tokens": 3,
    "used_tokens": 4
  })";
  // A null window is a decode error naming UsageSummaryWindow; it is not printed as null.
  const std::string null_today =
      R"({"success":true,"data":{"scope":"team","timezone":"UTC","today":null}})";
  // An API error is printed as its message followed by the error code in brackets, under the
  // operation "get usage summary".
  run_request_cases({
      {"the three windows in declaration order", {"usage", "summary"},
       Reply::envelope_text(R"({"month_to_date":)" + window + R"(,"today":)" + window +
                            R"(,"timezone":"Asia/Shanghai","last_7_days":)" + window +
                            R"(,"scope":"team","extra":[1]})"),
       ExpectedRequest{"GET", kSummaryPath, ""}, 0,
       "{\n  \"scope\": \"team\",\n  \"timezone\": \"Asia/Shanghai\",\n  \"today\": " +
           window_out + ",\n  \"last_7_days\": " + window_out + ",\n  \"month_to_date\": " +
           window_out + ",\n  \"extra\": [\n    1\n  ]\n}\n",
       ""},
      {"a null window", {"usage", "summary"}, Reply::json(200, null_today),
       ExpectedRequest{"GET", kSummaryPath, ""}, 1, "",
       "Error: get usage summary\n\nCaused by:\n    unexpected API data from {base}" +
           std::string(kSummaryPath) +
           ": invalid type: null, expected struct UsageSummaryWindow\n    HTTP 200 OK\n    " +
           null_today + "\n"},
      {"an API error", {"usage", "summary"}, Reply::api_error(403, "FORBIDDEN", "no"),
       ExpectedRequest{"GET", kSummaryPath, ""}, 1, "",
       "Error: get usage summary\n\nCaused by:\n    no [FORBIDDEN]\n", "w-mem", {}, true},
  });
}

// `usage records`: the query it builds from flags, the local window check, how records print, and
// a decode failure.
TEST(UsageRecords, QueryAndOutput) {
  // An empty data object "{}" prints with empty items and a null continuation_token. No total
  // appears because the reply sent none.
  const std::string empty_page = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";
  // Unlike report_case, the query passed here carries its own leading "?", so an empty string
  // means the bare records path.
  const auto records = [&](std::string name, std::vector<std::string> args, std::string query) {
    std::vector<std::string> full = {"usage", "records"};
    full.insert(full.end(), args.begin(), args.end());
    return RequestCase{std::move(name),
                       std::move(full),
                       Reply::envelope_text("{}"),
                       ExpectedRequest{"GET", std::string(kRecordsPath) + query, ""},
                       0,
                       empty_page,
                       ""};
  };
  // Captures nothing; it builds a case with no reply and no expected request, since the refusal
  // happens before anything is sent.
  const auto records_refused = [](std::string name, std::vector<std::string> args,
                                  std::string message) {
    std::vector<std::string> full = {"usage", "records"};
    full.insert(full.end(), args.begin(), args.end());
    return RequestCase{std::move(name), std::move(full), std::nullopt, std::nullopt, 1, "",
                       "Error: " + message + "\n"};
  };
  // Records windows are measured in seconds; the rejected case sits one second past 92 × 86400 =
  // 7948800.
  const std::string too_long =
      "--start-time and --end-time are more than 92 days apart; list the records in several "
      "windows";
  // The query order is fixed whatever the flag order: page_size, continuation_token, start_time,
  // end_time, model, kind, principal_id (from --member), request_id. Comma lists are split and
  // kept as given, including duplicates and empty items: "m2,,m1" gives principal_id=m2,
  // principal_id= and principal_id=m1. The token is form-encoded, so a space becomes "+" and "+"
  // becomes %2B. The span 7948801 - 1 = 7948800 is exactly 92 days and is sent. A lone bound is
  // never range-checked.
  run_request_cases({
      records("no filter", {}, ""),
      records("every filter in query order; models and members neither sorted nor deduplicated",
              {"--request-id", "rq", "--member", "m2,,m1", "--kind", "model_call", "--model",
               "b,a", "--model", "b", "--end-time", "7948801", "--start-time", "1",
               "--continuation-token", "a b+c", "--page-size", "100"},
              "?page_size=100&continuation_token=a+b%2Bc&start_time=1&end_time=7948801&model=b"
              "&model=a&model=b&kind=model_call&principal_id=m2&principal_id=&principal_id=m1"
              "&request_id=rq"),
      records("one bound alone is not checked", {"--end-time", "99999999999"},
              "?end_time=99999999999"),
      records_refused("equal bounds", {"--start-time", "100", "--end-time", "100"},
                      "--start-time (100) must be before --end-time (100)"),
      records_refused("one second past 92 days", {"--start-time", "1", "--end-time", "7948802"},
                      too_long),
      {"records print their optionals as null, a total when sent",
       {"usage", "records"},
       Reply::envelope_text(
           R"({"total":2,"continuation_token":"next","items":[{"used_tokens":3,"model":"m",)"
           R"("kind":"platform_task","id":"r1","created_at":5,"prompt_tokens":1,)"
           R"("completion_tokens":2,"zz":0},{"id":"r2","created_at":6,"kind":"model_call",)"
           R"("model":"n","member":{"principal_id":"p","display_name":null},"prompt_tokens":1,)"
           R"("completion_tokens":1,"used_tokens":2,"request_id":"q","trace_id":"t"}]})"),
       ExpectedRequest{"GET", kRecordsPath, ""},
       0,
       R"({
  "items": [
    {
      "id": "r1",
      "created_at": 5,
      "kind": "platform_task",
      "model": "m",
      "member": null,
      "prompt_tokens": 1,
      "completion_tokens": 2,
      "used_tokens": 3,
      "request_id": null,
      "trace_id": null,
      "zz": 0
    },
    {
      "id": "r2",
      "created_at": 6,
      "kind": "model_call",
      "model": "n",
      "member": {
        "principal_id": "p",
        "display_name": null
      },
      "prompt_tokens": 1,
      "completion_tokens": 1,
      "used_tokens": 2,
      "request_id": "q",
      "trace_id": "t"
    }
  ],
  "total": 2,
  "continuation_token": "next"
}
)",
       ""},
      {"an item that is not an object",
       {"usage", "records"},
       Reply::json(200, R"({"success":true,"data":{"items":[1]}})"),
       ExpectedRequest{"GET", kRecordsPath, ""},
       1,
       "",
       "Error: list usage records\n\nCaused by:\n    unexpected API data from {base}" +
           std::string(kRecordsPath) +
           ": invalid type: integer `1`, expected struct UsageRecord\n    HTTP 200 OK\n"
           "    {\"success\":true,\"data\":{\"items\":[1]}}\n"},
  });
}

// Each pair is the arguments and a substring the argument parser's error must contain. 2023-02-29
// and 1900-02-29 fail because neither year is leap, and a leading blank fails too. --daily is
// rejected on summary in either position and when repeated. group_by names are case-sensitive, and
// a trailing empty item fails. Kinds must be spelled exactly. A start time of 0 fails, as do page
// sizes 0 and 101, while 100 is accepted above.
TEST(UsageCommand, UsageErrors) {
  run_usage_cases({
      {{"usage", "--end-date", "2023-02-29"}, "expected a date as YYYY-MM-DD, got `2023-02-29`"},
      {{"usage", "--start-date", "1900-02-29"}, "expected a date as YYYY-MM-DD, got `1900-02-29`"},
      {{"usage", "--start-date", " 2026-03-09"}, "got ` 2026-03-09`"},
      {{"usage", "--daily", "summary"}, "summary"},
      {{"usage", "summary", "--daily"}, "--daily"},
      {{"usage", "--group-by", "Member"}, "Member"},
      {{"usage", "--group-by", "member,"}, "--group-by"},
      {{"usage", "--daily", "--daily"}, "--daily"},
      {{"usage", "records", "--start-time", "0"}, "0"},
      {{"usage", "records", "--page-size", "0"}, "0"},
      {{"usage", "records", "--page-size", "101"}, "101"},
      {{"usage", "records", "--kind", "Model_Call"}, "Model_Call"},
      {{"usage", "records", "--kind", "platform"}, "platform"},
  });
}

}  // namespace
