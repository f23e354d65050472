#pragma once
// The `usage` command: the bare report (its options sit on `usage` itself), `summary` and
// `records`; its definitions, its command value with the conversion from the parsed command
// line, and its handler.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/usage/usage.hpp"
#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// A real calendar date written exactly YYYY-MM-DD; yields the text unchanged.
std::expected<std::string, std::string> parse_date_arg(std::string_view text);

// The value of `usage`: either the report options or a subcommand, never both (the parser
// refuses a command line that gives a report option together with a subcommand).
struct UsageArgs {
  struct Summary {};
  struct Records {
    UsageRecordsQuery query;
  };
  std::optional<std::variant<Summary, Records>> command;  // none: the bare report
  UsageReportQuery report;
};

// The report options and the subcommands of `usage`, for the root command's entry.
const args::Command& build_usage_commands();

// The `usage` level of a parse result.
args::Converted<UsageArgs> usage_args_from_arg_matches(const args::Matches& level);

// The report's window, when both dates are given: the end not before the start and at most 92
// days counting both ends. A plain message without context.
Result<void> check_usage_report_window(const UsageReportQuery& report);

// Runs `usage` with the global `--profile` and `--base-url` values: the window checks, the
// client, one GET and the reply printed as pretty JSON.
Result<void> run_usage_command(UsageArgs args, std::optional<std::string> profile,
                               std::optional<std::string> base_url);

}  // namespace tessavorin
