#pragma once
// The `member` command group: its definitions, its command value with the conversion from the
// parsed command line, and its handler.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/scope_set.hpp"

namespace tessavorin {

// `member scope get` and `member scope set`.
struct MemberScopeCommand {
  struct Get {
    std::string principal_id;
  };
  struct Set {
    std::string principal_id;
    ScopeSetArgs scopes;
  };
  std::variant<Get, Set> command;
};

// The value of `member`. Principal ids, names, the roles of `create`, `update` and `set-role`
// and idempotency keys arrive trimmed and not empty; the filters of `list` exactly as typed.
struct MemberCommand {
  struct List {
    std::optional<std::uint32_t> page_size;
    std::optional<std::string> continuation_token;
    std::optional<std::string> name_fuzzy;
    std::optional<std::string> role;
    std::vector<std::string> emails;  // every --email split at commas, in command-line order
    std::optional<std::string> member_type;  // "human" or "virtual"
  };
  struct Get {
    std::string principal_id;
  };
  struct Create {
    std::string name;
    std::string role;
    std::optional<std::string> idempotency_key;
  };
  struct Update {
    std::string principal_id;
    std::optional<std::string> role;
    std::optional<std::int64_t> max_tokens;  // 0 removes the cap
    std::optional<std::string> idempotency_key;
  };
  struct SetRole {
    std::string principal_id;
    std::string role;
    std::optional<std::string> idempotency_key;
  };
  struct Remove {
    std::string principal_id;
    std::optional<std::string> idempotency_key;
  };
  struct Explain {
    std::string principal_id;
  };
  using Scope = MemberScopeCommand;
  std::variant<List, Get, Create, Update, SetRole, Remove, Explain, Scope> command;
};

// The subcommands of `member` with their arguments, for the root command's `member` entry.
const args::Command& build_member_commands();

// The `member` level of a parse result.
args::Converted<MemberCommand> member_command_from_arg_matches(const args::Matches& member);

// Runs one `member` command with the global `--profile` and `--base-url` values.
Result<void> run_member_command(MemberCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url);

}  // namespace tessavorin
