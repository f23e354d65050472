#pragma once
// The program's version.

#include <string_view>

namespace tessavorin {

// Shown by `--version`, printed by `version` and recorded with the skills `agent-skills`
// installs.
inline constexpr std::string_view kCliVersion = "v20261015";

}  // namespace tessavorin
