#pragma once
// Where `agent-skills` puts skills: the base directory (home, TESSAVORIN_AGENT_SKILLS_HOME or,
// with `--project`, the current directory) and the two target skill directories below it.

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "commands/agent_skills/agent_skills_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// One resolved target and its fixed data.
struct SkillTargetDir {
  std::string_view name;        // "claude" or "agents"
  std::string_view skills_dir;  // below the base directory, e.g. ".claude/skills"
  std::span<const std::string_view> agent_dirs;  // probed for detection, below the base
  std::span<const std::string_view> read_by;     // the coding agents that read it
};

// Both targets, `claude` then `agents`.
std::span<const SkillTargetDir> skill_target_dirs();

struct ResolvedSkillTargets {
  std::filesystem::path base;
  std::vector<const SkillTargetDir*> targets;  // ascending, no repeats; may be empty
};

// The base directory: with `project` the current directory, else TESSAVORIN_AGENT_SKILLS_HOME
// when set and not empty (unchanged), else the home directory.
Result<std::filesystem::path> skills_base_dir(bool project);

// Whether any of the target's agent directories below `base` is a directory (links followed).
bool target_detected(const std::filesystem::path& base, const SkillTargetDir& target);

// The base directory and the targets named by `args`; without `--target`, both targets when
// `both_by_default` or `--project` is given, else the targets whose agent is detected.
Result<ResolvedSkillTargets> resolve_skill_targets(const TargetArgs& args, bool both_by_default);

}  // namespace tessavorin
