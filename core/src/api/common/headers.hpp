#pragma once
// Extra headers that writes send only when the user gave a value ("Idempotency-Key",
// "If-Match"). The value goes out as typed: the request builder refuses one holding a control
// character before anything is sent.
//
//   auto request = TRY(api_request(client, Method::Post, path,
//                                  idempotency_header(args.idempotency_key)));

#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"

namespace tessavorin {

inline constexpr std::string_view kIdempotencyKey = "Idempotency-Key";
inline constexpr std::string_view kIfMatch = "If-Match";

// The one header `name: value` when a value is given; no header otherwise.
inline HeaderList optional_header(std::string_view name, const std::optional<std::string>& value) {
  if (!value) return {};
  return {{std::string(name), *value}};
}

// {"Idempotency-Key": key} when a key is given: retrying with the same key makes the service
// replay its first result instead of acting twice.
inline HeaderList idempotency_header(const std::optional<std::string>& key) {
  return optional_header(kIdempotencyKey, key);
}

}  // namespace tessavorin
