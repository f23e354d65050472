#pragma once

#include "support/error.hpp"

namespace tessavorin {

// Parses the command line, installs logging and runs the command. Returns the exit status for
// displays and usage errors (0 or 2), for success (0), and 1 when standard output could not be
// written; a command failure is returned as an error.
Result<int> cli_main(int argc, char** argv);

}  // namespace tessavorin
