/*
 * Joins names with ", ", so {"up", "down"} gives "up, down".
 */
#include "tree/value_enums.hpp"

#include <fmt/format.h>

namespace tessavorin {

std::string join_value_names(std::span<const std::string_view> names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

}  // namespace tessavorin
