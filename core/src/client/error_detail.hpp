#pragma once
// The detail block that ends every reply-based error message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/secret_members.hpp"

namespace tessavorin {

// At most this many bytes of body text appear in a detail block (then "…").
inline constexpr std::size_t kDetailBodyLimit = 2048;

// `body` as a detail block shows it, for a body or frame that a message quotes: whole when it
// holds at most kDetailBodyLimit bytes, else cut at the last character boundary within them
// and ended with "…".
std::string body_excerpt(std::string_view body);

// "HTTP {status} {reason}\n{body}": the body trimmed, its pre-signed URL parameters, secret
// members (built-in and the call's `extra` names) and registered secret values
// (`register_secret_value`) redacted, cut at the last character boundary
// within 2048 bytes and then ended with "…"; "(empty body)" when nothing is left.
std::string http_error_detail(std::uint16_t status, std::string_view body,
                              SecretMembers extra = {});

}  // namespace tessavorin
