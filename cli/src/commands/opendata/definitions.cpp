/*
 * Defines the `opendata` group with its single `list` subcommand. The group is a function-local
 * static constexpr, so the reference it returns stays valid.
 */
#include "commands/opendata/opendata_command.hpp"

namespace tessavorin {

namespace {

constexpr args::Command kSubcommands[] = {
    args::Command("list").about(
        "List the opendata collections a project can draw on. The `id` is what `project "
        "create|update --opendata-ids` accepts"),
};

}  // namespace

const args::Command& build_opendata_commands() {
  static constexpr args::Command kGroup = args::Command("opendata").subcommands(kSubcommands);
  return kGroup;
}

}  // namespace tessavorin
