#pragma once
// Value parsers for free-text arguments. Each takes the argument exactly as typed (valid UTF-8)
// and returns either the value handed to the command or a short refusal message, which the
// command-line engine shows as its invalid-value error. Whitespace means Unicode White_Space;
// lengths are counted in characters (Unicode scalar values) unless a message says bytes, and
// always on the text as typed, surrounding whitespace included.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace tessavorin {

// Not blank; yields the trimmed text.
std::expected<std::string, std::string> parse_trimmed_text(std::string_view text);
// Not blank; yields the text unchanged.
std::expected<std::string, std::string> parse_nonempty_text(std::string_view text);
// Not blank and at most `max_chars` characters; yields the text unchanged.
std::expected<std::string, std::string> parse_bounded_text(std::string_view text,
                                                           std::size_t max_chars);
// parse_bounded_text with its limit bound, for use as a one-argument value parser.
template <std::size_t N>
std::expected<std::string, std::string> parse_bounded_text_n(std::string_view text) {
  return parse_bounded_text(text, N);
}
// 1 to 255 characters, blank allowed; yields the text unchanged.
std::expected<std::string, std::string> parse_display_name(std::string_view text);
// Not blank, at most 255 characters, not starting with the reserved `_sys_`; yields the text
// unchanged.
std::expected<std::string, std::string> parse_custom_id(std::string_view text);
// Not blank and at most 255 bytes; yields the text unchanged.
std::expected<std::string, std::string> parse_reason_text(std::string_view text);

}  // namespace tessavorin
