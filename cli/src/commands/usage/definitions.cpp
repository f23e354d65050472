// The options of the bare `usage` report and of `usage records`. Defaults named in the help
// texts are the service's: an option left out is not sent.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/usage/usage_command.hpp"
#include "support/text.hpp"
#include "tree/paging_args.hpp"

namespace tessavorin {

// Validates with parse_calendar_date but returns the text unchanged rather than the parsed date,
// so the query carries exactly what was typed. A rejected text becomes the parser's message
// quoting the input.
std::expected<std::string, std::string> parse_date_arg(std::string_view text) {
  if (!parse_calendar_date(text)) {
    return std::unexpected(fmt::format("expected a date as YYYY-MM-DD, got `{}`", text));
  }
  return std::string(text);
}

namespace {

using args::Arg;
using args::Command;

// The only values `--group-by` accepts. With append and the comma delimiter, both may be given.
constexpr args::PossibleValue kGroupBy[] = {{"member"}, {"model"}};
// The only values `--kind` accepts.
constexpr args::PossibleValue kKinds[] = {{"model_call"}, {"platform_task"}};

// The bare report's options sit on `usage` itself, not on a subcommand. Each date's format is
// checked here. Their order and the 92-day span are checked by check_usage_report_window before
// any configuration is read.
constexpr Arg kReportArgs[] = {
    Arg::option("start_date")
        .value_name("START_DATE")
        .parser(args::with<parse_date_arg>())
        .help("First day to include, YYYY-MM-DD. Defaults to six days before the end"),
    Arg::option("end_date")
        .value_name("END_DATE")
        .parser(args::with<parse_date_arg>())
        .help("Last day to include, YYYY-MM-DD. Defaults to today"),
    Arg::flag("daily").help("Also return a per-day series (`buckets`), idle days included"),
    Arg::option("group_by")
        .value_name("GROUP_BY")
        .append()
        .delimiter(',')
        .parser(args::one_of(kGroupBy))
        .help("Add a breakdown: `member` (per member; needs permission to view the whole team's "
              "usage) or `model` (per model inside each day of --daily; the per-model totals for "
              "the whole period are always returned, so without --daily it changes nothing). "
              "Repeat, or separate with commas, for both"),
};

// The page size and the continuation token come from the shared paging arguments, the token with
// its own help. Both times must be at least 1. `--model` and `--member` fill the ids `models` and
// `principal_ids` that the conversion reads.
constexpr Arg kRecordsArgs[] = {
    kPageSize100Arg,
    kContinuationTokenArg.help(
        "Continuation token from a previous response. Pass the same filters with it"),
    Arg::option("start_time")
        .value_name("START_TIME")
        .parser(args::at_least<std::int64_t>(1))
        .help("Earliest record time, Unix seconds (inclusive). Defaults to 7 days before "
              "--end-time"),
    Arg::option("end_time")
        .value_name("END_TIME")
        .parser(args::at_least<std::int64_t>(1))
        .help("Latest record time, Unix seconds (exclusive). Defaults to now. The window may "
              "span at most 92 days"),
    Arg::option("models")
        .long_name("model")
        .value_name("MODELS")
        .append()
        .delimiter(',')
        .help("Only this model or platform operation (files_process, memory_input, "
              "retrieval_call, search_call). Repeat, or separate with commas, for several"),
    Arg::option("kind")
        .value_name("KIND")
        .parser(args::one_of(kKinds))
        .help("Only model requests or only platform operations"),
    Arg::option("principal_ids")
        .long_name("member")
        .value_name("PRINCIPAL_ID")
        .append()
        .delimiter(',')
        .help("Only records of this member. Repeat, or separate with commas, for several. "
              "Callers limited to their own records may pass only their own id"),
    Arg::option("request_id")
        .value_name("REQUEST_ID")
        .help("Only the record of this request id"),
};

// `summary` takes no arguments, and `records` has its own set, so its filters are not accepted on
// the bare report.
constexpr Command kSubcommands[] = {
    Command("summary").about("Consumption today, over the trailing 7 days, and month to date"),
    Command("records")
        .about("List individual consumption records, newest first: one per billed model request "
               "or platform operation")
        .long_about("List individual consumption records, newest first: one per billed model "
                    "request or platform operation.\n\nRecords are near real-time; the `usage` "
                    "report reads aggregates refreshed every few minutes, so the two can briefly "
                    "disagree.")
        .args(kRecordsArgs),
};

}  // namespace

// Returns a function-local constexpr static, so every call yields the same tree with the report
// options and both subcommands.
const args::Command& build_usage_commands() {
  static constexpr Command kGroup = Command("usage").args(kReportArgs).subcommands(kSubcommands);
  return kGroup;
}

}  // namespace tessavorin
