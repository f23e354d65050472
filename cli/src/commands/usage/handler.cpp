// `run_usage_command`: the window checks, then one GET of the report, the summary or a page of
// records, printed whole.

#include <cstdint>
#include <utility>

#include "commands/usage/usage_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"
#include "tree/time_window.hpp"

namespace tessavorin {

namespace {

// The longest report the service answers, both ends counted.
constexpr std::int64_t kMaxReportDays = 92;

}  // namespace

Result<void> check_usage_report_window(const UsageReportQuery& report) {
  if (!report.start_date || !report.end_date) return {};
  const auto start = parse_calendar_date(*report.start_date);
  const auto end = parse_calendar_date(*report.end_date);
  // The parser has accepted both; a text that is no date is left to the service.
  if (!start || !end) return {};
  if (*end < *start) {
    return failf("--start-date {} is after --end-date {}", *report.start_date, *report.end_date);
  }
  if (*end - *start + 1 > kMaxReportDays) {
    return failf("--start-date {} to --end-date {} spans more than {} days; report on several "
                 "periods",
                 *report.start_date, *report.end_date, kMaxReportDays);
  }
  return {};
}

Result<void> run_usage_command(UsageArgs args, std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  // Before the configuration is read: the checks fail the same way logged in or not.
  if (!args.command) {
    TRY(check_usage_report_window(args.report));
  } else if (const auto* records = std::get_if<UsageArgs::Records>(&*args.command)) {
    TRY(check_time_window(records->query.start_time, records->query.end_time, "records"));
  }
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  if (!args.command) {
    return print_result(get_usage(client, args.report), "get usage");
  }
  return std::visit(
      Overloaded{
          [&](const UsageArgs::Summary&) -> Result<void> {
            return print_result(get_usage_summary(client), "get usage summary");
          },
          [&](const UsageArgs::Records& records) -> Result<void> {
            return print_result(list_usage_records(client, records.query), "list usage records");
          },
      },
      *args.command);
}

}  // namespace tessavorin
