#pragma once
// The `access` command group: who can reach one resource instance. Its definitions, its
// command value with the conversion from the parsed command line, and its handler.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The kinds of resource `access` works on: the first positional argument.
enum class ResourceKind : std::uint8_t {
  Workspace,
  Project,
  Actor,
  Agent,
  Boundary,
  DbConnection,
  DbDatasource,
  Skill,
  WorkspaceActor,
  WorkspaceAgent,
};
template <>
struct ValueEnumTable<ResourceKind> {
  static constexpr std::array<args::PossibleValue, 10> kValues{{
      {"workspace", "A workspace"},
      {"project", "A project"},
      {"actor", "An actor (team-wide)"},
      {"agent", "An agent (team-wide)"},
      {"boundary", "A memory boundary"},
      {"db-connection", "A database connection"},
      {"db-datasource", "A database datasource"},
      {"skill", "A skill"},
      {"workspace-actor", "An actor's binding in one workspace (needs --workspace)"},
      {"workspace-agent", "An agent's binding in one workspace (needs --workspace)"},
  }};
};

// The resource instance an `access` command is about. Ids arrive trimmed and not empty.
struct Target {
  ResourceKind kind = ResourceKind::Workspace;
  std::string id;  // for workspace-actor and workspace-agent, the actor's or agent's id
  std::optional<std::string> workspace;
};

// Who a scope grant is for: exactly one of the two is present.
struct SubjectArgs {
  std::optional<std::string> member;
  std::optional<std::string> group;
};

// The value of `access`. `reason` arrives exactly as typed; the level is one of "read",
// "write", "manage" and "none" (an ordinary level, sent like the others).
struct AccessCommand {
  struct Show {
    Target target;
  };
  struct Levels {
    Target target;
    std::string member;
  };
  struct SetLevel {
    Target target;
    std::string member;
    std::string level;
    std::string reason;
    std::optional<std::string> idempotency_key;
  };
  struct Grant {
    Target target;
    SubjectArgs subject;
    std::string reason;
    std::optional<std::string> idempotency_key;
  };
  struct Revoke {
    Target target;
    SubjectArgs subject;
    std::optional<std::string> reason;
    std::optional<std::string> idempotency_key;
  };
  std::variant<Show, Levels, SetLevel, Grant, Revoke> command;
};

// The subcommands of `access`, for the root command's `access` entry.
const args::Command& build_access_commands();

// The `access` level of a parse result.
args::Converted<AccessCommand> access_command_from_arg_matches(const args::Matches& access);
// The target of an `access` subcommand's level.
args::Converted<Target> target_from_arg_matches(const args::Matches& level);
// The subject of a `grant` or `revoke` level.
SubjectArgs subject_args_from_arg_matches(const args::Matches& level);

// Runs one `access` command with the global `--profile` and `--base-url` values.
Result<void> run_access_command(AccessCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url);

}  // namespace tessavorin
