#pragma once
// Settings read from the environment at the moment of use.

#include <optional>
#include <string>

namespace tessavorin {

// The trimmed value of an environment variable, or nothing when it is unset, not valid UTF-8 or
// blank.
std::optional<std::string> env_setting(const char* name);

}  // namespace tessavorin
