#pragma once
// The waiting options of the commands that can wait for work the service does in the background
// (`conversation message append`, `project document import`, `integration create` and
// `update`). Their names, value and parser are the same everywhere; each command adds its own
// help texts, and `--timeout` its own default, declared beside it:
//
//   kWaitArg.help("Poll until ..."),
//   kTimeoutArg.default_value(kDefaultAppendTimeoutSecs).help("Seconds to keep polling. ..."),
//
// Neither option needs the other: `--timeout` is accepted, and defaulted, without `--wait`.
// A command that declares both reads them with `wait_args_from_arg_matches`.

#include <cstdint>

#include "args/matches.hpp"
#include "args/model.hpp"

namespace tessavorin {

// `--wait`: a flag, given at most once.
inline constexpr args::Arg kWaitArg = args::Arg::flag("wait");
// `--timeout <SECS>`: whole seconds as a plain decimal from 0 to 2^64-1, given at most once.
inline constexpr args::Arg kTimeoutArg =
    args::Arg::option("timeout").value_name("SECS").parser(args::integer<std::uint64_t>());

// The parsed waiting options of a command that declares both.
struct WaitArgs {
  bool wait = false;
  std::uint64_t timeout = 0;  // seconds; the command's default when not given
};

inline WaitArgs wait_args_from_arg_matches(const args::Matches& level) {
  return WaitArgs{level.flag("wait"), level.get<std::uint64_t>("timeout").value_or(0)};
}

}  // namespace tessavorin
