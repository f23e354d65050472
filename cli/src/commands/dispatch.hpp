#pragma once
// Selection of what runs for the top-level command.

#include <optional>
#include <string>

#include "commands/cli_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Runs the handler of `command` with the global `--profile` and `--base-url` values. The
// handler's error is returned unchanged (no context is added here).
Result<void> dispatch(CliCommand command, std::optional<std::string> profile,
                      std::optional<std::string> base_url);

}  // namespace tessavorin
