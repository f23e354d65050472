/*
 * Turns the `audit-log` level of a parse result into an AuditLogCommand. Only `list` is accepted,
 * and each filter is copied into the query as the parser left it: absent options become empty
 * optionals and repeated options become vectors. No limits are checked here; check_audit_log_query
 * does that later.
 */
#include <cstdint>
#include <string>

#include "commands/audit_log/audit_log_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

args::Converted<AuditLogCommand> audit_log_command_from_arg_matches(const args::Matches& level) {
  const auto sub = TRY(level.required_subcommand());
  if (sub.name != "list") return std::unexpected(args::unrecognized_subcommand(sub.name));
  const args::Matches& m = sub.matches;
  AuditLogCommand out;
  AuditLogQuery& q = out.list;
  q.category = m.get<std::string>("category");
  q.actions = m.get_all<std::string>("actions");
  q.actor_ids = m.get_all<std::string>("actor_ids");
  q.target_type = m.get<std::string>("target_type");
  q.target_id = m.get<std::string>("target_id");
  q.result = m.get<std::string>("result");
  q.start_time = m.get<std::int64_t>("start_time");
  q.end_time = m.get<std::int64_t>("end_time");
  q.page_size = m.get<std::uint32_t>("page_size");
  q.continuation_token = m.get<std::string>("continuation_token");
  return out;
}

}  // namespace tessavorin
