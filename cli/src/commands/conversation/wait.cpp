/*
 * Polls a conversation's cook status in a loop with growing sleeps, until it reports finished, a
 * poll fails, or the timeout passes. The `Clock` supplies both the elapsed time and the sleeps, so
 * the loop can be driven without real waiting.
 */
#include "commands/conversation/wait.hpp"

#include <fmt/format.h>

#include "api/conversations/conversations.hpp"
#include "support/record.hpp"

namespace tessavorin {

Result<void> wait_for_conversation_memory(const ApiClient& client, std::string_view workspace,
                                          std::string_view conversation, std::uint64_t timeout_secs,
                                          Clock& clock) {
  // The start is taken before the first request, so time spent in requests counts toward the
  // timeout as well as time spent asleep.
  const auto start = clock.now();
  auto delay = kFirstPollDelay;
  for (;;) {
    const auto status =
        TRY(with_context(get_cook_status(client, workspace, conversation),
                         fmt::format("poll cook status of conversation `{}`", conversation)));
    // A status without `cook_finished` counts as unfinished, so the loop keeps polling.
    if (record::get_bool(status, "cook_finished").value_or(false)) return {};
    // The limit is compared in whole seconds. After 2.9 seconds with `timeout_secs` of 3, the loop
    // sleeps again.
    if (elapsed_whole_seconds(clock, start) >= timeout_secs) {
      return failf(
          "conversation `{}` was still building its memory when --timeout elapsed ({}s); the "
          "message was appended and processing continues on the server",
          conversation, timeout_secs);
    }
    clock.sleep_for(delay);
    // The delay grows only after it has been slept, so the first sleep is always
    // `kFirstPollDelay`.
    delay = next_poll_delay(delay);
  }
}

}  // namespace tessavorin
