#pragma once
// The `invitation` command group: its definitions, its command value with the conversion from
// the parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `invitation`. Addresses, roles, ids and idempotency keys arrive trimmed and not
// empty; the filters of `list` exactly as typed.
struct InvitationCommand {
  struct Create {
    std::string email;
    std::string role;
    std::optional<std::string> idempotency_key;
  };
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> status;  // one of the five states `--status` allows
    std::vector<std::string> emails;    // every --email split at commas, in command-line order
  };
  struct Get {
    std::string id;
  };
  struct Revoke {
    std::string id;
    std::optional<std::string> idempotency_key;
  };
  std::variant<Create, List, Get, Revoke> command;
};

// The subcommands of `invitation` with their arguments, for the root command's entry.
const args::Command& build_invitation_commands();

// The `invitation` level of a parse result.
args::Converted<InvitationCommand> invitation_command_from_arg_matches(
    const args::Matches& invitation);

// Runs one `invitation` command with the global `--profile` and `--base-url` values.
Result<void> run_invitation_command(InvitationCommand command, std::optional<std::string> profile,
                                    std::optional<std::string> base_url);

}  // namespace tessavorin
