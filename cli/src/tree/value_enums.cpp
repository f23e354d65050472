#include "tree/value_enums.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace tessavorin {

std::string join_value_names(std::span<const std::string_view> names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

std::expected<MemoryType, std::string> parse_memory_type(std::string_view entry) {
  if (auto type = value_from_name<MemoryType>(entry)) return *type;
  return std::unexpected(fmt::format("unknown memory type `{}`; expected one of {}", entry,
                                     join_value_names(value_names<MemoryType>())));
}

std::expected<VersionSelector, std::string> parse_version_selector(std::string_view text) {
  auto refuse = [&] {
    return std::unexpected(
        fmt::format("expected `latest` or a version number, found `{}`", text));
  };
  auto word = text::trim(text);
  if (text::equals_ignore_ascii_case(word, "latest")) return VersionSelector::latest();
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return refuse();
  std::uint64_t number = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return refuse();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (number > (UINT64_MAX - digit) / 10) return refuse();
    number = number * 10 + digit;
  }
  return VersionSelector::of(number);
}

std::vector<std::string> error_chain_texts(const Error& error) { return error.chain(); }

}  // namespace tessavorin
