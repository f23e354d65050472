#pragma once
// The `agent-skills` command group: its definitions, its command value with the conversion from
// the parsed command line, and its handler. It works on local directories only.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The coding agents whose skill directories `--target` names.
enum class SkillTarget : std::uint8_t { Claude, Agents, All };
template <>
struct ValueEnumTable<SkillTarget> {
  static constexpr std::array<args::PossibleValue, 3> kValues{{
      {"claude", ""},
      {"agents", ""},
      {"all", ""},
  }};
};

// `--target` (repeatable, in the order given) and `--project` of install, status and uninstall.
struct TargetArgs {
  std::vector<SkillTarget> targets;
  bool project = false;
};

struct AgentSkillsCommand {
  struct List {};
  struct Install {
    TargetArgs target_args;
    bool force = false;
  };
  struct Status {
    TargetArgs target_args;
  };
  struct Uninstall {
    TargetArgs target_args;
    bool force = false;
  };
  std::variant<List, Install, Status, Uninstall> command;
};

// The subcommands of `agent-skills` with their arguments, for the root command's entry.
const args::Command& build_agent_skills_commands();

// The `agent-skills` level of a parse result.
args::Converted<AgentSkillsCommand> agent_skills_command_from_arg_matches(const args::Matches& m);
// The `TargetArgs` options of install, status or uninstall.
args::Converted<TargetArgs> target_args_from_arg_matches(const args::Matches& m);

// Runs one `agent-skills` command. It reads no configuration and sends nothing.
Result<void> run_agent_skills_command(AgentSkillsCommand command);

}  // namespace tessavorin
