#pragma once
// The `opendata` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `opendata`: the choice of `list`, which has no values.
struct OpendataCommand {
  struct List {};
  std::variant<List> command;
};

// The subcommands of `opendata`, for the root command's entry.
const args::Command& build_opendata_commands();

// The `opendata` level of a parse result.
args::Converted<OpendataCommand> opendata_command_from_arg_matches(const args::Matches& level);

// Runs `opendata list` with the global `--profile` and `--base-url` values: the client, one GET
// and the list printed as a pretty JSON array.
Result<void> run_opendata_command(OpendataCommand command, std::optional<std::string> profile,
                                  std::optional<std::string> base_url);

}  // namespace tessavorin
