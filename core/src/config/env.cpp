/*
 * Reads an environment setting, treating unset, blank and non-UTF-8 values alike as absent.
 */
#include "config/env.hpp"

#include <cstdlib>

#include "support/text.hpp"

namespace tessavorin {

std::optional<std::string> env_setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !text::is_valid_utf8(value) || text::is_blank(value)) return std::nullopt;
  return std::string(text::trim(value));
}

}  // namespace tessavorin
