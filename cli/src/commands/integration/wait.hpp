#pragma once
// `integration create --wait` and `update --wait`: polling an integration every 2 seconds until
// its status leaves "pending", and how a wait ends.

#include <chrono>
#include <cstdint>

#include "client/api_client.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

inline constexpr std::chrono::seconds kIntegrationPollDelay{2};

// Notes "Waiting up to {timeout}s for integration `{id}` to connect…" on standard error, then
// polls while the status is exactly "pending": once `timeout_secs` whole seconds have passed
// it prints the integration and fails as still pending; otherwise it sleeps 2 seconds and
// reads the integration again (a failed read ends the wait under a context that names the id,
// printing nothing). Ends with `finish_integration_wait`. Giving up changes nothing on the
// server.
Result<void> wait_for_integration(const ApiClient& client, record::Json integration,
                                  std::uint64_t timeout_secs, Clock& clock);

// Prints the integration; its status "error" then fails with "integration `{}` failed to
// connect: {code or unknown} ({reason or no reason given})". Any other status succeeds.
Result<void> finish_integration_wait(const record::Json& integration);

}  // namespace tessavorin
