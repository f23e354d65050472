// The definitions of the `agent-skills` subcommands.

#include "commands/agent_skills/agent_skills_command.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The `TargetArgs` options, first on install, status and uninstall.
constexpr Arg kTargetArg =
    Arg::option("targets")
        .long_name("target")
        .value_name("TARGETS")
        .append()
        .parser(value_enum_parser<SkillTarget>())
        .help("`claude` (`.claude/skills`: Claude Code, opencode), `agents` (`.agents/skills`: "
              "Codex, Gemini CLI, opencode, and other agents that follow the Agent Skills "
              "standard), or `all`. Repeatable");
// Shared by install, status and uninstall, so all three parse `project` identically.
constexpr Arg kProjectArg = Arg::flag("project").help(
    "Use the current directory's `.claude/skills` and `.agents/skills` instead of the home "
    "directory's, for skills committed with a repository");

// Install, status and uninstall reuse the same kTargetArg and kProjectArg objects.
// target_args_from_arg_matches therefore finds `targets` and `project` under the same ids in each.
constexpr Arg kInstallArgs[] = {
    kTargetArg,
    kProjectArg,
    Arg::flag("force").help("Replace installed skills even if they were edited since"),
};
// Status only reads, so it takes no `force` flag.
constexpr Arg kStatusArgs[] = {kTargetArg, kProjectArg};
constexpr Arg kUninstallArgs[] = {
    kTargetArg,
    kProjectArg,
    Arg::flag("force").help("Remove installed skills even if they were edited since"),
};

// These subcommand names are the strings agent_skills_command_from_arg_matches compares against.
// Renaming one here without changing it there makes that subcommand unrecognized.
constexpr Command kSubcommands[] = {
    Command("list").about(
        "List the skills bundled with this binary and where each target directory is"),
    Command("install")
        .about("Install the bundled skills, or bring installed ones up to date")
        .long_about(
            "Install the bundled skills, or bring installed ones up to date.\n\nWithout "
            "`--target`, installs into every target whose agent is found on this machine. A skill "
            "directory that was not installed by this command is left alone, and one edited since "
            "it was installed is kept unless `--force` is passed. Skills a newer binary no longer "
            "bundles are removed.")
        .args(kInstallArgs),
    Command("status")
        .about("Show, per target, whether each bundled skill is installed and current")
        .args(kStatusArgs),
    Command("uninstall")
        .about("Remove the skills this command installed")
        .long_about("Remove the skills this command installed.\n\nWithout `--target`, removes "
                    "them from every target. A skill edited since it was installed is kept unless "
                    "`--force` is passed.")
        .args(kUninstallArgs),
};

// The whole tree is built at compile time as one static object.
constexpr Command kAgentSkills = Command("agent-skills").subcommands(kSubcommands);

}  // namespace

// Returns a reference to that static object, so every call gets the same command tree without
// building it again.
const args::Command& build_agent_skills_commands() { return kAgentSkills; }

}  // namespace tessavorin
