#pragma once
// The `auth` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler, which stores a login only after the service accepted
// the key, removes a profile, shows the active one, switches to another and proves a profile's
// credentials.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `auth`: the five subcommands with the texts as typed (no trimming; empty texts
// kept), for the handler to judge.
struct AuthCommand {
  struct Login {
    std::optional<std::string> api_key;
    std::optional<std::string> profile;
    std::optional<std::string> base_url;
  };
  struct Logout {
    std::optional<std::string> profile;
  };
  struct Refresh {
    std::optional<std::string> profile;
  };
  struct Status {};
  struct Switch {
    std::string profile;
  };
  std::variant<Login, Logout, Refresh, Status, Switch> command;
};

// The subcommands `login`, `logout`, `refresh`, `status` and `switch` with their arguments, for
// the root command's `auth` entry.
const args::Command& build_auth_commands();

// The `auth` level of a parse result.
args::Converted<AuthCommand> auth_command_from_arg_matches(const args::Matches& level);

// Runs one `auth` subcommand with main's global `--profile` and `--base-url` values. Prints
// plain text lines on standard output.
Result<void> run_auth_command(AuthCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

// Proves that the client's key works: one listing of workspaces with a page size of 1, whose
// content is dropped. The request's failure is returned unchanged.
CoreResult<void> verify_credentials(const ApiClient& client);

// The error of a login whose key could not be proved against `base_url`.
Error api_key_verification_error(std::string_view base_url, CoreError error);

}  // namespace tessavorin
