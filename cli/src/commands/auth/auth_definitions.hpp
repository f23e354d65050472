#pragma once
// The `auth` group: its five subcommands and their arguments.

#include "args/model.hpp"

namespace tessavorin {

// The subcommands `login`, `logout`, `refresh`, `status` and `switch`. The group's name, about
// and settings are those of its entry in the root table.
const args::Command& build_auth_commands();

}  // namespace tessavorin
