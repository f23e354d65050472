#pragma once
// Text helpers shared by the value parsers, configuration and records.

#include <cstddef>
#include <cstdint>
#include <optional>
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
// Length in bytes of the valid UTF-8 character that starts at `i`, or 0 when the bytes there are
// not one; then `invalid_length`, when given, receives the length of the maximal invalid
// sequence, which is replaced by one U+FFFD.
std::size_t utf8_char_length(std::string_view s, std::size_t i,
                             std::size_t* invalid_length = nullptr);
// `s` with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);
// Unicode scalar values of valid UTF-8 text: the bytes that are not continuation bytes.
std::size_t char_count(std::string_view s);
// The longest prefix of `s` of at most `max_bytes` bytes that ends on a character boundary.
std::string_view truncate_utf8(std::string_view s, std::size_t max_bytes);
// ASCII letters compared without regard to case; every other byte must be equal.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
// Every byte is a TAB or printable ASCII (0x20 to 0x7E): a header value that can be shown on a
// terminal, and typed back, as it stands. The empty text counts.
bool is_printable_ascii(std::string_view s);

}  // namespace tessavorin::text

namespace tessavorin {

// Reads a date written exactly as YYYY-MM-DD (ASCII digits, proleptic Gregorian calendar, years
// 0000 to 9999) into its day number counted from 1970-01-01 (day 0, earlier days negative).
// Anything else, surrounding blanks included, is no date.
std::optional<std::int64_t> parse_calendar_date(std::string_view text);

}  // namespace tessavorin
