#pragma once

#include "support/error.hpp"

namespace tessavorin {

// Parses the command line, installs logging and runs the command. Returns the exit status for
// displays and usage errors (0 or 2) and for success (0); a command failure is an error.
Result<int> cli_main(int argc, char** argv);

}  // namespace tessavorin
