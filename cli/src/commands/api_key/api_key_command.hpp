#pragma once
// The `api-key` command group: its definitions, its command value with the conversion from the
// parsed command line, its local checks and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The value of `api-key`. Trimmed-text fields hold the trimmed value, the others the value as
// typed (an empty `group` is kept: it clears the group).
struct ApiKeyCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
    std::optional<std::string> status;
    std::optional<std::string> owner_principal_id;
  };
  struct Get {
    std::string id;
  };
  struct Create {
    std::string name;
    std::optional<std::string> member_principal_id;
    std::optional<std::int64_t> expires_at;
    std::vector<std::string> allowed_ips;  // empty: no restriction
    std::optional<std::string> group;
    std::optional<std::string> backup_group;
    std::optional<std::string> idempotency_key;
  };
  struct Update {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> status;
    std::optional<std::int64_t> expires_at;
    std::vector<std::string> allowed_ips;  // empty: the restriction does not change
    bool no_ip_restriction = false;
    std::optional<std::string> group;
    std::optional<std::string> backup_group;
  };
  struct Rotate {
    std::string id;
    std::optional<std::string> idempotency_key;
  };
  struct Revoke {
    std::string id;
    std::optional<std::string> idempotency_key;
  };
  std::variant<List, Get, Create, Update, Rotate, Revoke> command;
};

// The subcommands of `api-key` with their arguments, for the root command's `api-key` entry.
const args::Command& build_api_key_commands();

// The `api-key` level of a parse result.
args::Converted<ApiKeyCommand> api_key_command_from_arg_matches(const args::Matches& api_key);

// The expiry check of `api-key create`, given the current Unix second: 0 (never expires) and
// any later second pass; the current second and earlier ones fail with a message naming both.
Result<void> check_expires_in_future(std::int64_t expires_at, std::int64_t now);

// The current Unix second of the system clock (a clock before the epoch reads as 0).
std::int64_t current_unix_second();

// Runs one `api-key` command with the global `--profile` and `--base-url` values.
Result<void> run_api_key_command(ApiKeyCommand command, std::optional<std::string> profile,
                                 std::optional<std::string> base_url);

}  // namespace tessavorin
