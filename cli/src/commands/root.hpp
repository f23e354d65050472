#pragma once
// The root command of the program and its table of top-level commands.

#include "args/model.hpp"

namespace tessavorin {

// The root command definition: the three global options and the 29 top-level commands in
// dispatch order. Static data; calling it costs nothing.
const args::Command& build_cli_command();

}  // namespace tessavorin
