/*
 * Parses free text with one refusal for blank input, but each function applies its own length
 * limit. Lengths are counted in characters with text::char_count, except the reason, which is
 * measured in bytes. Every parser except parse_trimmed_text returns the text unchanged.
 */
#include "tree/text_parsers.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kMustNotBeEmpty = "must not be empty";
constexpr std::size_t kNameMaxChars = 255;
constexpr std::size_t kReasonMaxBytes = 255;
constexpr std::string_view kReservedPrefix = "_sys_";

std::unexpected<std::string> refuse(std::string_view message) {
  return std::unexpected(std::string(message));
}

}  // namespace

std::expected<std::string, std::string> parse_trimmed_text(std::string_view text) {
  auto trimmed = text::trim(text);
  if (trimmed.empty()) return refuse(kMustNotBeEmpty);
  return std::string(trimmed);
}

std::expected<std::string, std::string> parse_nonempty_text(std::string_view text) {
  if (text::is_blank(text)) return refuse(kMustNotBeEmpty);
  return std::string(text);
}

std::expected<std::string, std::string> parse_bounded_text(std::string_view text,
                                                           std::size_t max_chars) {
  if (text::is_blank(text)) return refuse(kMustNotBeEmpty);
  const auto count = text::char_count(text);
  if (count > max_chars) {
    return std::unexpected(fmt::format("must be at most {} characters, got {}", max_chars, count));
  }
  return std::string(text);
}

// There is no blank check, so "   " passes; only the empty text fails, with count 0 reported
// through the range message.
std::expected<std::string, std::string> parse_display_name(std::string_view text) {
  const auto count = text::char_count(text);
  if (count < 1 || count > kNameMaxChars) {
    return std::unexpected(fmt::format("must be 1 to {} characters, got {}", kNameMaxChars, count));
  }
  return std::string(text);
}

// The checks run in order: blank, then length, then prefix. The prefix is matched on the untrimmed
// text, so " _sys_x" passes.
std::expected<std::string, std::string> parse_custom_id(std::string_view text) {
  if (text::is_blank(text)) return refuse(kMustNotBeEmpty);
  if (text::char_count(text) > kNameMaxChars) {
    return std::unexpected(fmt::format("must be at most {} characters", kNameMaxChars));
  }
  // Ids with this prefix are the service's own; only the exact bytes at the very start count.
  if (text.starts_with(kReservedPrefix)) return refuse("the `_sys_` prefix is reserved");
  return std::string(text);
}

std::expected<std::string, std::string> parse_reason_text(std::string_view text) {
  if (text::is_blank(text)) return refuse(kMustNotBeEmpty);
  // The limit is in bytes: for example, 100 characters of three bytes each make 300 bytes and are
  // refused. The message's 255 is written out and matches kReasonMaxBytes.
  if (text.size() > kReasonMaxBytes) {
    return std::unexpected(fmt::format("must be at most 255 bytes, got {}", text.size()));
  }
  return std::string(text);
}

}  // namespace tessavorin
