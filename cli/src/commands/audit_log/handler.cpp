// `audit-log list`: local checks, then one page of the team's audit events.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/audit_log/audit_log_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/text.hpp"
#include "tree/time_window.hpp"

namespace tessavorin {

namespace {

// The counts and lengths enforced here match the numbers in the option help texts. The parser
// accepts any count and length.
constexpr std::size_t kMaxActions = 50;
constexpr std::size_t kMaxActors = 100;
constexpr std::size_t kMaxTargetTypeChars = 32;
constexpr std::size_t kMaxTargetIdChars = 128;

// Measures with text::char_count rather than the string's size. An absent option always passes.
Result<void> check_length(std::string_view option, const std::optional<std::string>& value,
                          std::size_t max_chars) {
  if (value && text::char_count(*value) > max_chars) {
    return failf("{} is at most {} characters", option, max_chars);
  }
  return {};
}

}  // namespace

// The checks run in a fixed order and stop at the first failure. With 60 actions and 200 actors,
// only the action count is reported.
Result<void> check_audit_log_query(const AuditLogQuery& query) {
  TRY(check_time_window(query.start_time, query.end_time, "events"));
  if (query.actions.size() > kMaxActions) {
    return failf("at most {} --action values, got {}", kMaxActions, query.actions.size());
  }
  if (query.actor_ids.size() > kMaxActors) {
    return failf("at most {} --actor values, got {}", kMaxActors, query.actor_ids.size());
  }
  TRY(check_length("--target-type", query.target_type, kMaxTargetTypeChars));
  TRY(check_length("--target-id", query.target_id, kMaxTargetIdChars));
  return {};
}

Result<void> run_audit_log_command(AuditLogCommand command, std::optional<std::string> profile,
                                   std::optional<std::string> base_url) {
  // Before the configuration is read: the checks fail the same way logged in or not.
  TRY(check_audit_log_query(command.list));
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  return print_result(list_audit_logs(client, command.list), "list audit logs");
}

}  // namespace tessavorin
