#include "tree/text_parsers.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kMustNotBeEmpty = "must not be empty";
constexpr std::string_view kMustNotBeBlank = "must not be blank";
constexpr std::size_t kNameMaxChars = 255;
constexpr std::size_t kDescriptionMaxChars = 2000;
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

std::expected<std::string, std::string> parse_boundary_name(std::string_view text) {
  return parse_bounded_text(text, kNameMaxChars);
}

std::expected<std::string, std::string> parse_display_name(std::string_view text) {
  const auto count = text::char_count(text);
  if (count < 1 || count > kNameMaxChars) {
    return std::unexpected(fmt::format("must be 1 to {} characters, got {}", kNameMaxChars, count));
  }
  return std::string(text);
}

std::expected<std::string, std::string> parse_description_text(std::string_view text) {
  const auto count = text::char_count(text);
  if (count > kDescriptionMaxChars) {
    return std::unexpected(
        fmt::format("must be at most {} characters, got {}", kDescriptionMaxChars, count));
  }
  return std::string(text);
}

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
  if (text.size() > kReasonMaxBytes) {
    return std::unexpected(fmt::format("must be at most 255 bytes, got {}", text.size()));
  }
  return std::string(text);
}

std::expected<std::string, std::string> parse_nonblank_text(std::string_view text) {
  if (text::is_blank(text)) return refuse(kMustNotBeBlank);
  return std::string(text);
}

std::expected<std::string, std::string> parse_clearable_id(std::string_view text) {
  auto trimmed = text::trim(text);
  if (trimmed.empty()) {
    return refuse("must not be empty; use the matching --clear-* flag to remove it");
  }
  return std::string(trimmed);
}

std::expected<std::string, std::string> parse_confirm_name(std::string_view text) {
  if (text::is_blank(text)) return refuse("must repeat the workspace's name");
  return std::string(text);
}

std::expected<std::string, std::string> parse_keep_fact_id(std::string_view text) {
  auto trimmed = text::trim(text);
  if (trimmed.empty()) return refuse(kMustNotBeBlank);
  return std::string(trimmed);
}

}  // namespace tessavorin
