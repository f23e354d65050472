#pragma once
// The `role` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/scope_set.hpp"

namespace tessavorin {

// The value of `role`. Keys, labels and idempotency keys arrive trimmed and not empty;
// descriptions and the base role exactly as typed.
struct RoleCommand {
  struct List {};
  struct Get {
    std::string key;
  };
  struct Create {
    std::string label;
    std::optional<std::string> description;
    std::optional<std::string> base_role_key;
    std::optional<std::string> idempotency_key;
  };
  struct Update {
    std::string key;
    std::optional<std::string> label;
    std::optional<std::string> description;  // present and empty clears the description
    std::optional<std::string> idempotency_key;
  };
  struct Delete {
    std::string key;
    std::optional<std::string> idempotency_key;
  };
  struct ScopeGet {
    std::string key;
  };
  struct ScopeSet {
    std::string key;
    ScopeSetArgs scopes;
  };
  std::variant<List, Get, Create, Update, Delete, ScopeGet, ScopeSet> command;
};

// The subcommands of `role` with their arguments, for the root command's `role` entry.
const args::Command& build_role_commands();

// The `role` level of a parse result.
args::Converted<RoleCommand> role_command_from_arg_matches(const args::Matches& role);

// Runs one `role` command with the global `--profile` and `--base-url` values.
Result<void> run_role_command(RoleCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

}  // namespace tessavorin
