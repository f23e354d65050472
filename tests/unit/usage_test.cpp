// The usage records as they decode and print, the queries of the report and of the records
// list, the window checks made before anything is sent, and the command values of `usage`.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/usage/usage.hpp"
#include "commands/usage/usage_command.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"
#include "tree/time_window.hpp"

namespace {

using namespace tessavorin;
using tessavorin::testing::command_value;
using tessavorin::testing::RecordCase;

// These are the four counter members shared by totals, buckets, members and summary windows.
constexpr const char* kCounters =
    R"("requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":5)";

// Builds an object from head members, then the counters, then tail members. For example,
// with_counters("") gives {"requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":5},
// and a head of "a":1 puts "a":1 first, followed by a comma.
std::string with_counters(const std::string& head, const std::string& tail = "") {
  std::string out = "{" + head + (head.empty() ? "" : ",") + kCounters;
  if (!tail.empty()) out += "," + tail;
  return out + "}";
}

const std::string kPeriod = R"({"start_date":"2026-03-01","end_date":"2026-03-07","timezone":"UTC"})";
const std::string kQuota = R"({"available_tokens":100,"unlimited":false})";

// Builds the smallest report that decodes: scope, period, quota and totals. extra is spliced in
// before the closing brace, with a separating comma only when it is non-empty.
std::string report(const std::string& extra) {
  return R"({"scope":"team","period":)" + kPeriod + R"(,"quota":)" + kQuota +
         R"(,"totals":)" + with_counters("") + (extra.empty() ? "" : "," + extra) + "}";
}

// head is report("") without its closing brace, so each expected print appends the members that
// decoding adds or keeps.
TEST(UsageRecords, ReportDecodesAndPrints) {
  const std::string head = R"({"scope":"team","period":)" + kPeriod + R"(,"quota":)" + kQuota +
                           R"(,"totals":)" + with_counters("");
  // by_model defaults to [] when absent and fails when null. by_member and buckets are left out
  // when absent or null, but an empty buckets list prints []. Unknown members are kept and print
  // after the declared ones, sorted by name, at top level and inside totals alike. A bucket leaves
  // out an absent by_model but prints an empty one. A member of the report needs a non-null
  // display_name.
  tessavorin::testing::run_record_cases({
      {"without by_model it prints []; by_member and buckets are left out", kUsage, report(""),
       head + R"(,"by_model":[]})"},
      {"null by_member and buckets are left out as well", kUsage,
       report(R"("by_member":null,"buckets":null)"), head + R"(,"by_model":[]})"},
      {"an empty series prints []", kUsage, report(R"("buckets":[])"),
       head + R"(,"by_model":[],"buckets":[]})"},
      {"null by_model fails", kUsage, report(R"("by_model":null)"), "",
       "invalid type: null, expected a sequence"},
      {"other members print last, sorted, also inside totals", kUsage,
       R"({"z":1,"scope":"own","period":)" + kPeriod + R"(,"quota":)" + kQuota +
           R"(,"totals":{"zz":true,"requests":1,"aa":[1],"prompt_tokens":2,)"
           R"("completion_tokens":3,"used_tokens":5},"a":null})",
       R"({"scope":"own","period":)" + kPeriod + R"(,"quota":)" + kQuota +
           R"(,"totals":{"requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":5,)"
           R"("aa":[1],"zz":true},"by_model":[],"a":null,"z":1})"},
      {"a bucket leaves out its lists when none and prints an empty one", kUsage,
       report(R"("buckets":[)" + with_counters(R"("date":"d","start_time":1,"end_time":2)") +
              "," +
              with_counters(R"("date":"e","start_time":-1,"end_time":9)", R"("by_model":[])") +
              "]"),
       head + R"(,"by_model":[],"buckets":[)" +
           with_counters(R"("date":"d","start_time":1,"end_time":2)") + "," +
           with_counters(R"("date":"e","start_time":-1,"end_time":9)", R"("by_model":[])") +
           "]}"},
      {"a member needs its display name", kUsage,
       report(R"("by_member":[)" + with_counters(R"("principal_id":"p")") + "]"), "",
       "missing field `display_name`"},
      {"a member's display name may not be null", kUsage,
       report(R"("by_member":[)" + with_counters(R"("principal_id":"p","display_name":null)") +
              "]"),
       "", "invalid type: null, expected a string"},
      {"a report needs its quota", kUsage,
       R"({"scope":"team","period":)" + kPeriod + R"(,"totals":)" + with_counters("") + "}", "",
       "missing field `quota`"},
      {"unlimited is a boolean", kUsage,
       R"({"scope":"team","period":)" + kPeriod +
           R"(,"quota":{"available_tokens":1,"unlimited":"true"},"totals":)" +
           with_counters("") + "}",
       "", "expected a boolean"},
  });
}

// used_tokens accepts the full signed 64-bit range, including negatives. 2^63 is refused, and so
// are 10.0 and 1e3, even though their values are whole numbers.
TEST(UsageRecords, CountersAreSigned64Bit) {
  auto totals = [](const std::string& used) {
    return std::string(R"({"requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":)") +
           used + "}";
  };
  tessavorin::testing::run_record_cases({
      {"negative", kUsageTotals, totals("-5"),
       R"({"requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":-5})"},
      {"the largest", kUsageTotals, totals("9223372036854775807"),
       R"({"requests":1,"prompt_tokens":2,"completion_tokens":3,"used_tokens":9223372036854775807})"},
      {"one more", kUsageTotals, totals("9223372036854775808"), "",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"a fraction", kUsageTotals, totals("10.0"), "",
       "invalid type: floating point `10.0`, expected i64"},
      {"an exponent", kUsageTotals, totals("1e3"), "", "expected i64"},
  });
}

TEST(UsageRecords, SummaryAndRecords) {
  // A summary window is a date pair plus the counters.
  const std::string window = with_counters(R"("start_date":"a","end_date":"b")");
  // A summary prints scope, timezone, today, last_7_days and month_to_date in that order, whatever
  // the input order. A usage record prints absent optionals as null. A record's member may omit
  // display_name, which prints null, unlike a report member. Unknown member fields such as "x" are
  // kept. A page with no continuation token prints it as null.
  tessavorin::testing::run_record_cases({
      {"a summary in declaration order", kUsageSummary,
       R"({"month_to_date":)" + window + R"(,"today":)" + window + R"(,"timezone":"UTC",)" +
           R"("last_7_days":)" + window + R"(,"scope":"team"})",
       R"({"scope":"team","timezone":"UTC","today":)" + window + R"(,"last_7_days":)" + window +
           R"(,"month_to_date":)" + window + "}"},
      {"a null window fails", kUsageSummary,
       R"({"scope":"team","timezone":"UTC","today":null})", "",
       "invalid type: null, expected struct UsageSummaryWindow"},
      {"a bare record prints its optionals as null", kUsageRecord,
       R"({"id":"r","created_at":5,"kind":"other","model":"m","prompt_tokens":1,)"
       R"("completion_tokens":2,"used_tokens":3})",
       R"({"id":"r","created_at":5,"kind":"other","model":"m","member":null,"prompt_tokens":1,)"
       R"("completion_tokens":2,"used_tokens":3,"request_id":null,"trace_id":null})"},
      {"a member without display name prints it null", kUsageRecord,
       R"({"trace_id":"t","request_id":"q","member":{"principal_id":"p","x":1},"id":"r",)"
       R"("created_at":5,"kind":"model_call","model":"m","prompt_tokens":1,)"
       R"("completion_tokens":2,"used_tokens":3})",
       R"({"id":"r","created_at":5,"kind":"model_call","model":"m","member":{"principal_id":"p",)"
       R"("display_name":null,"x":1},"prompt_tokens":1,"completion_tokens":2,"used_tokens":3,)"
       R"("request_id":"q","trace_id":"t"})"},
      {"an item that is not an object", kUsageRecordPage, R"({"items":[1]})", "",
       "expected struct UsageRecord"},
      {"a page without total or token", kUsageRecordPage, R"({"items":[]})",
       R"({"items":[],"continuation_token":null})"},
  });
}

// Setting daily adds bucket_width=1d. The group_by values are de-duplicated and sorted, so model,
// member, model gives member then model. Unset fields add no pair.
TEST(UsageQueries, ReportAndRecordsPairs) {
  UsageReportQuery report{"2026-01-01", "2026-01-31", true, {"model", "member", "model"}};
  EXPECT_EQ(usage_report_query_pairs(report),
            (QueryPairs{{"start_date", "2026-01-01"},
                        {"end_date", "2026-01-31"},
                        {"bucket_width", "1d"},
                        {"group_by", "member"},
                        {"group_by", "model"}}));
  // A default query has no dates, daily false and no grouping, so it yields no pairs at all.
  EXPECT_EQ(usage_report_query_pairs({}), QueryPairs{});

  // Unlike group_by, models and principal_ids are sent exactly as given, keeping order, duplicates
  // and even an empty model. Pairs follow field order: page size, token, times, models, kind,
  // members, request id.
  UsageRecordsQuery records{100,  "tok", 1, 2, {"b", "a", "b", ""}, "platform_task",
                            {"m2", "m1"}, "req"};
  EXPECT_EQ(usage_records_query_pairs(records),
            (QueryPairs{{"page_size", "100"},
                        {"continuation_token", "tok"},
                        {"start_time", "1"},
                        {"end_time", "2"},
                        {"model", "b"},
                        {"model", "a"},
                        {"model", "b"},
                        {"model", ""},
                        {"kind", "platform_task"},
                        {"principal_id", "m2"},
                        {"principal_id", "m1"},
                        {"request_id", "req"}}));
}

// The day count includes both ends. February 2026 has 28 days, so 2026-02-01 to 2026-05-03 is
// 28+31+30+3 = 92 days and passes, while one more day is refused. A one-day window passes, a start
// after the end gets its own message, and an open end on either side passes. The leap-year rows
// follow the Gregorian rules, including year 0000 as a leap year.
TEST(UsageChecks, ReportWindowCountsBothEnds) {
  struct Case {
    std::optional<std::string> start, end;
    std::string error;  // empty: passes
  };
  const std::string too_long = " spans more than 92 days; report on several periods";
  const Case cases[] = {
      {"2026-02-01", "2026-05-03", ""},
      {"2026-02-01", "2026-05-04", "--start-date 2026-02-01 to --end-date 2026-05-04" + too_long},
      {"2026-03-10", "2026-03-10", ""},
      {"2026-03-11", "2026-03-10", "--start-date 2026-03-11 is after --end-date 2026-03-10"},
      // Leap years: 2024, 2000 and 0000 have 29 days in February, 2023 and 1900 do not. From
      // the first of December, 92 days end on the first of March in a leap year and on the
      // second otherwise.
      {"2023-12-01", "2024-03-01", ""},
      {"2023-12-01", "2024-03-02", "--start-date 2023-12-01 to --end-date 2024-03-02" + too_long},
      {"2022-12-01", "2023-03-02", ""},
      {"2022-12-01", "2023-03-03", "--start-date 2022-12-01 to --end-date 2023-03-03" + too_long},
      {"1899-12-01", "1900-03-02", ""},
      {"1899-12-01", "1900-03-03", "--start-date 1899-12-01 to --end-date 1900-03-03" + too_long},
      {"1999-12-01", "2000-03-01", ""},
      {"1999-12-01", "2000-03-02", "--start-date 1999-12-01 to --end-date 2000-03-02" + too_long},
      {"0000-01-01", "0000-04-01", ""},
      {"0000-01-01", "0000-04-02", "--start-date 0000-01-01 to --end-date 0000-04-02" + too_long},
      {"2020-01-01", std::nullopt, ""},
      {std::nullopt, "2020-01-01", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.value_or("-") + " " + c.end.value_or("-"));
    // Only the dates matter to this check, so daily and group_by are left empty.
    const auto got = check_usage_report_window(UsageReportQuery{c.start, c.end, false, {}});
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message();
    } else {
      ASSERT_FALSE(got.has_value());
      // chain() must hold exactly one message, so the check adds no wrapping context.
      EXPECT_EQ(got.error().chain(), std::vector<std::string>{c.error});
    }
  }
}

// The limit in seconds is 92 × 86,400 = 7,948,800. Start 1 with end 7,948,801 is exactly that span
// and passes; one more second is refused. Start must be strictly before end, so equal times fail.
// A missing end on either side passes.
TEST(UsageChecks, TimeWindowOfAtMost92Days) {
  struct Case {
    std::optional<std::int64_t> start, end;
    std::string error;
  };
  const std::string too_long =
      "--start-time and --end-time are more than 92 days apart; list the records in several "
      "windows";
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {100, 100, "--start-time (100) must be before --end-time (100)"},
      {200, 100, "--start-time (200) must be before --end-time (100)"},
      {1, 7948801, ""},
      {1, 7948802, too_long},
      {kMin, kMax, too_long},  // the span does not overflow
      {1, std::nullopt, ""},
      {std::nullopt, 1, ""},
  };
  for (const auto& c : cases) {
    // The result is read through the same expected-or-error shape as the report check, with a
    // single-message chain on refusal.
    const auto got = check_time_window(c.start, c.end, "records");
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message();
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().chain(), std::vector<std::string>{c.error});
    }
  }
}

// Bare "usage" is the report form, with no subcommand and default report options. --group-by
// splits on commas and repeated flags append, keeping duplicates. De-duplication happens only when
// the query pairs are built.
TEST(UsageCommandValue, ReportOrSubcommand) {
  const auto bare = command_value<UsageArgs>({"usage"});
  EXPECT_FALSE(bare.command.has_value());
  EXPECT_FALSE(bare.report.daily);
  EXPECT_TRUE(bare.report.group_by.empty());

  const auto report = command_value<UsageArgs>(
      {"usage", "--group-by", "member,model", "--group-by", "model", "--daily", "--start-date",
       "2024-02-29"});
  EXPECT_FALSE(report.command.has_value());
  EXPECT_EQ(report.report.group_by, (std::vector<std::string>{"member", "model", "model"}));
  EXPECT_TRUE(report.report.daily);
  // The start date is stored as the text given; it is checked later by check_usage_report_window,
  // not here.
  EXPECT_EQ(report.report.start_date, "2024-02-29");

  const auto summary = command_value<UsageArgs>({"usage", "summary"});
  ASSERT_TRUE(summary.command.has_value());
  EXPECT_TRUE(std::holds_alternative<UsageArgs::Summary>(*summary.command));

  // --model "a,,b" keeps the empty middle item. Flags not given, such as --end-time, stay unset.
  const auto records = command_value<UsageArgs>(
      {"usage", "records", "--model", "a,,b", "--member", "m1", "--kind", "model_call",
       "--start-time", "1", "--page-size", "100"});
  ASSERT_TRUE(records.command.has_value());
  const auto& q = std::get<UsageArgs::Records>(*records.command).query;
  EXPECT_EQ(q.models, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(q.principal_ids, std::vector<std::string>{"m1"});
  EXPECT_EQ(q.kind, "model_call");
  EXPECT_EQ(q.start_time, 1);
  EXPECT_EQ(q.end_time, std::nullopt);
  EXPECT_EQ(q.page_size, 100u);
}

}  // namespace
