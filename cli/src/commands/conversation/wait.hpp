#pragma once
// `conversation message append --wait`: polling a conversation's cook status until its memory
// is built or the time limit passes.

#include <cstdint>
#include <string_view>

#include "client/api_client.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Polls at once, then after sleeps of 1, 2, 4, 8 and then 15 seconds, until the cook status
// reports `cook_finished`. After each unfinished poll, gives up once the whole seconds since
// the start reach `timeout_secs` (so a timeout of 0 polls once); a sleep is never shortened to
// meet the limit. A failed poll ends the wait at once. Giving up cancels nothing on the server.
Result<void> wait_for_conversation_memory(const ApiClient& client, std::string_view workspace,
                                          std::string_view conversation, std::uint64_t timeout_secs,
                                          Clock& clock);

}  // namespace tessavorin
