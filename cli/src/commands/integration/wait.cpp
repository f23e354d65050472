/*
 * Polls an integration until its status leaves "pending", then turns the final state into output
 * and a result. wait_for_integration loops on is_pending, sleeping and re-reading with
 * get_integration, and hands the last reply to finish_integration_wait. That function prints the
 * reply and fails only for status "error". text_member supplies fallbacks so the messages still
 * form when members are missing.
 */
#include "commands/integration/wait.hpp"

#include <string>

#include <fmt/format.h>

#include "api/integrations/integrations.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/core_error.hpp"

namespace tessavorin {

namespace {

std::string text_member(const record::Json& integration, std::string_view name,
                        std::string_view fallback) {
  // When get_string gives nothing, the fallback is used, so the messages below still form without
  // `id` or the error fields.
  return std::string(record::get_string(integration, name).value_or(fallback));
}

bool is_pending(const record::Json& integration) {
  return record::get_string(integration, "status") == "pending";
}

}  // namespace

Result<void> finish_integration_wait(const record::Json& integration) {
  TRY(print_json_value(integration));
  if (record::get_string(integration, "status") != "error") return {};
  return failf("integration `{}` failed to connect: {} ({})", text_member(integration, "id", ""),
               text_member(integration, "status_error_code", "unknown"),
               text_member(integration, "status_error", "no reason given"));
}

Result<void> wait_for_integration(const ApiClient& client, record::Json integration,
                                  std::uint64_t timeout_secs, Clock& clock) {
  const std::string id = text_member(integration, "id", "");
  TRY(write_stderr(fmt::format("Waiting up to {}s for integration `{}` to connect…\n",
                               timeout_secs, escape_controls(id))));
  const auto start = clock.now();
  while (is_pending(integration)) {
    // Checked before each sleep: with timeout 0 a pending reply fails at once, and with timeout 3
    // it is re-read at about 2 and 4 seconds and then fails on the check at 4.
    if (elapsed_whole_seconds(clock, start) >= timeout_secs) {
      TRY(print_json_value(integration));
      return failf(
          "integration `{}` is still pending after {} seconds; keep polling with `integration "
          "get {}`",
          id, timeout_secs, id);
    }
    clock.sleep_for(kIntegrationPollDelay);
    integration = TRY(with_context(
        get_integration(client, id),
        fmt::format("integration `{}` was saved, but reading its status failed; follow it with "
                    "`integration get {}`",
                    id, id)));
  }
  return finish_integration_wait(integration);
}

}  // namespace tessavorin
