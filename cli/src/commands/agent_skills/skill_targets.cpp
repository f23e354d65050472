/*
 * Chooses where agent skills go and for which agents. skills_base_dir picks the base: the current
 * directory for project work, otherwise the directory named by an environment variable, otherwise
 * the home directory. Each of the two targets names a skills directory under that base and the
 * agent directories whose presence marks it detected. resolve_skill_targets combines the base, the
 * --target arguments and detection into the list of targets a command acts on.
 */
#include "commands/agent_skills/skill_targets.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "config/paths.hpp"

namespace tessavorin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSkillsHomeVariable = "TESSAVORIN_AGENT_SKILLS_HOME";

// Any one of these existing as a directory under the base marks the target as detected.
constexpr std::string_view kClaudeAgentDirs[] = {".claude"};
constexpr std::string_view kClaudeReaders[] = {"Claude Code", "opencode"};
constexpr std::string_view kAgentsAgentDirs[] = {".agents", ".codex", ".gemini",
                                                 ".config/opencode"};
constexpr std::string_view kAgentsReaders[] = {"Codex", "Gemini CLI", "opencode"};

// Indexed by the resolved SkillTarget (Claude, Agents).
constexpr SkillTargetDir kTargets[] = {
    {"claude", ".claude/skills", kClaudeAgentDirs, kClaudeReaders},
    {"agents", ".agents/skills", kAgentsAgentDirs, kAgentsReaders},
};

// stat follows links, so a link to a directory counts as a directory.
bool is_directory_following(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::span<const SkillTargetDir> skill_target_dirs() { return kTargets; }

Result<fs::path> skills_base_dir(bool project) {
  if (project) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return std::unexpected(Error(ec.message()).context("resolve the current directory"));
    return cwd;
  }
  // An empty variable counts as unset and falls through to the home directory.
  if (const char* home = std::getenv(kSkillsHomeVariable.data()); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  fs::path home = home_dir();
  // An empty home path fails with a message naming the override variable.
  if (home.empty()) return failf("cannot find the home directory; set {}", kSkillsHomeVariable);
  return home;
}

bool target_detected(const fs::path& base, const SkillTargetDir& target) {
  return std::ranges::any_of(target.agent_dirs, [&](std::string_view dir) {
    return is_directory_following(base / dir);
  });
}

// Without --target, both targets are chosen when both_by_default or --project holds, otherwise
// only detected ones. With --target, "all" picks both and otherwise only the targets named. Claude
// always comes before Agents, each at most once even if named twice.
Result<ResolvedSkillTargets> resolve_skill_targets(const TargetArgs& args, bool both_by_default) {
  ResolvedSkillTargets resolved{TRY(skills_base_dir(args.project)), {}};
  const bool named_all = std::ranges::find(args.targets, SkillTarget::All) != args.targets.end();
  for (const SkillTarget target : {SkillTarget::Claude, SkillTarget::Agents}) {
    // The cast relies on Claude and Agents being 0 and 1, the order of kTargets.
    const SkillTargetDir& dir = kTargets[static_cast<std::size_t>(target)];
    bool chosen = false;
    if (args.targets.empty()) {
      chosen = both_by_default || args.project || target_detected(resolved.base, dir);
    } else {
      chosen = named_all || std::ranges::find(args.targets, target) != args.targets.end();
    }
    if (chosen) resolved.targets.push_back(&dir);
  }
  return resolved;
}

}  // namespace tessavorin
