#pragma once
// The "Idempotency-Key" header that write calls send when the user gives a key: retrying with
// the same key makes the service replay its first result instead of acting twice.

#include <optional>
#include <string>

#include "client/api_client.hpp"

namespace tessavorin {

// {"Idempotency-Key": key} when a key is given, else no header. The request builder refuses a
// key that cannot be sent in a header (a line break, say), so such a request is never sent.
inline HeaderList idempotency_header(const std::optional<std::string>& key) {
  if (!key) return {};
  return {{"Idempotency-Key", *key}};
}

}  // namespace tessavorin
