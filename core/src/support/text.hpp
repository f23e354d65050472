#pragma once
// Text helpers shared by the value parsers, configuration and records.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessavorin::text {

// The characters with the Unicode White_Space property.
bool is_whitespace(char32_t c);
// Removes White_Space characters at both ends. The input must be valid UTF-8.
std::string_view trim(std::string_view s);
// Empty after trimming.
bool is_blank(std::string_view s);
bool is_valid_utf8(std::string_view s);
// Unicode scalar values of valid UTF-8 text: the bytes that are not continuation bytes.
std::size_t char_count(std::string_view s);
// The longest prefix of `s` of at most `max_bytes` bytes that ends on a character boundary.
std::string_view truncate_utf8(std::string_view s, std::size_t max_bytes);

}  // namespace tessavorin::text
