#pragma once
// Request paths: ids become single percent-encoded path segments, and every path is checked
// before it is joined to the base URL, so that no id can make a request address a different
// resource than the one its command names.

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// Percent-encodes `id` as exactly one path segment: control bytes, the bytes 0x80 to 0xFF
// (each byte of a UTF-8 sequence on its own), space and " # % / < > ? [ \ ] ^ ` { | } become
// "%" and two upper-case hex digits; every other byte is kept. Dots are kept, so "." and ".."
// still reach the path guard and are refused there.
std::string encode_path_segment(std::string_view id);

// The path guard. Puts "/" in front of a path that lacks one, then refuses the path when a
// segment of its part before the first "?" is empty, or is "." or ".." once its ASCII letters
// are lower-cased and every "%2e" is read as "." (so "%2E%2e" is refused). Returns
// `base_url` (trailing "/" already removed by the caller) followed by the completed path with
// its query, or `InvalidPathSegment` carrying the completed path.
CoreResult<std::string> validate_request_path(std::string_view base_url, std::string_view path);

}  // namespace tessavorin
