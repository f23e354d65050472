/*
 * Converts the `opendata` level: `list` is the only accepted subcommand and carries no values, and
 * any other name is reported as unrecognized.
 */
#include "commands/opendata/opendata_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

args::Converted<OpendataCommand> opendata_command_from_arg_matches(const args::Matches& level) {
  const auto sub = TRY(level.required_subcommand());
  if (sub.name != "list") return std::unexpected(args::unrecognized_subcommand(sub.name));
  return OpendataCommand{OpendataCommand::List{}};
}

}  // namespace tessavorin
