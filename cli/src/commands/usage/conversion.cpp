/*
 * Turns the `usage` level of a parse result into UsageArgs. The report options are always copied
 * from the level itself, even when a subcommand follows. No subcommand leaves `command` empty,
 * which means the bare report. `summary` carries no values, `records` copies each of its options
 * into a UsageRecordsQuery, and any other name is an unrecognized-subcommand error.
 */
#include <cstdint>
#include <string>

#include "commands/usage/usage_command.hpp"

namespace tessavorin {

args::Converted<UsageArgs> usage_args_from_arg_matches(const args::Matches& level) {
  UsageArgs out;
  out.report.start_date = level.get<std::string>("start_date");
  out.report.end_date = level.get<std::string>("end_date");
  out.report.daily = level.flag("daily");
  out.report.group_by = level.get_all<std::string>("group_by");
  const auto sub = level.subcommand();
  if (!sub) return out;
  if (sub->name == "summary") {
    out.command = UsageArgs::Summary{};
    return out;
  }
  if (sub->name != "records") return std::unexpected(args::unrecognized_subcommand(sub->name));
  const args::Matches& m = sub->matches;
  UsageRecordsQuery q;
  q.page_size = m.get<std::uint32_t>("page_size");
  q.continuation_token = m.get<std::string>("continuation_token");
  q.start_time = m.get<std::int64_t>("start_time");
  q.end_time = m.get<std::int64_t>("end_time");
  q.models = m.get_all<std::string>("models");
  q.kind = m.get<std::string>("kind");
  q.principal_ids = m.get_all<std::string>("principal_ids");
  q.request_id = m.get<std::string>("request_id");
  out.command = UsageArgs::Records{std::move(q)};
  return out;
}

}  // namespace tessavorin
