#pragma once
// The `team` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `team`. Every text holds the trimmed value.
struct TeamCommand {
  struct Get {};
  struct Rename {
    std::string name;
    std::optional<std::string> idempotency_key;
  };
  struct Create {
    std::string name;
    bool issue_api_key = false;
    std::optional<std::string> api_key_name;  // only together with issue_api_key
    std::optional<std::string> idempotency_key;
  };
  struct Delete {
    std::string confirm;
  };
  struct TransferOwnership {
    std::string new_owner_principal_id;
    std::string confirm;
    std::optional<std::string> idempotency_key;
  };
  std::variant<Get, Rename, Create, Delete, TransferOwnership> command;
};

// The subcommands of `team` with their arguments, for the root command's `team` entry.
const args::Command& build_team_commands();

// The `team` level of a parse result.
args::Converted<TeamCommand> team_command_from_arg_matches(const args::Matches& team);

// The guard of `team delete` and `team transfer-ownership`: reads the calling key's team and
// succeeds only when `confirm` equals its id byte for byte and it is an "org" team. `action` is
// "delete" or "transfer". Nothing is written to the service.
Result<void> confirm_team_target(const ApiClient& client, std::string_view confirm,
                                 std::string_view action);

// Runs one `team` command with the global `--profile` and `--base-url` values.
Result<void> run_team_command(TeamCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

}  // namespace tessavorin
