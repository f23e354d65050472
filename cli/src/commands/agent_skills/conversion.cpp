// The `agent-skills` level of a parse result as an AgentSkillsCommand.

#include "commands/agent_skills/agent_skills_command.hpp"

namespace tessavorin {

// The targets keep the order they were given. `project` is false unless the flag was passed.
args::Converted<TargetArgs> target_args_from_arg_matches(const args::Matches& m) {
  return TargetArgs{m.get_all<SkillTarget>("targets"), m.flag("project")};
}

args::Converted<AgentSkillsCommand> agent_skills_command_from_arg_matches(const args::Matches& m) {
  // Without a subcommand, parsing fails here.
  const auto sub = TRY(m.required_subcommand());
  const args::Matches& s = sub.matches;
  // The names compared below must match those declared in definitions.cpp.
  if (sub.name == "list") return AgentSkillsCommand{AgentSkillsCommand::List{}};
  if (sub.name == "install") {
    return AgentSkillsCommand{
        AgentSkillsCommand::Install{TRY(target_args_from_arg_matches(s)), s.flag("force")}};
  }
  if (sub.name == "status") {
    return AgentSkillsCommand{AgentSkillsCommand::Status{TRY(target_args_from_arg_matches(s))}};
  }
  if (sub.name == "uninstall") {
    return AgentSkillsCommand{
        AgentSkillsCommand::Uninstall{TRY(target_args_from_arg_matches(s)), s.flag("force")}};
  }
  // Reached only by a name that none of the branches above knows.
  return std::unexpected(args::unrecognized_subcommand(sub.name));
}

}  // namespace tessavorin
