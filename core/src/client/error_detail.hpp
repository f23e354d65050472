#pragma once
// The detail block that ends every reply-based error message, and the quoting of a body or frame
// it shares with every other message that quotes what a peer sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/secret_members.hpp"

namespace tessavorin {

// At most this many bytes of body text appear in a detail block (then "…").
inline constexpr std::size_t kDetailBodyLimit = 2048;

// A body or frame as a message quotes it: its pre-signed URL parameters, secret members
// (built-in and the call's `extra` names) and registered secret values (`register_secret_value`)
// redacted, and only then cut at the last character boundary within kDetailBodyLimit bytes and
// ended with "…", so that no secret is shown in part where the cut falls inside it. Invalid
// UTF-8 is shown with replacement characters. A text with no secret and within the limit is
// returned as it is.
std::string quoted_body(std::string_view body, SecretMembers extra = {});

// "HTTP {status} {reason}\n{body}": the body trimmed and quoted (`quoted_body`); "(empty body)"
// when nothing is left.
std::string http_error_detail(std::uint16_t status, std::string_view body,
                              SecretMembers extra = {});

}  // namespace tessavorin
