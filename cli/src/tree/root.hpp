#pragma once
// The root command of the program and its table of top-level commands.

#include <string_view>

#include "args/model.hpp"

namespace tessavorin {

// The program's version, shown by `--version` and printed by `version`.
inline constexpr std::string_view kCliVersion = "v20261015";

// The root command definition: the three global options and the 29 top-level commands in
// dispatch order. Static data; calling it costs nothing.
const args::Command& build_cli_command();

}  // namespace tessavorin
