// `run_agent_skills_command`: lists, installs, checks and removes the bundled skills in the skill
// directories of coding agents. Local file work only: no configuration, no request.

#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/agent_skills/agent_skills_command.hpp"
#include "commands/agent_skills/installed_skills.hpp"
#include "commands/agent_skills/skill_bundle.hpp"
#include "commands/agent_skills/skill_targets.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"
#include "support/record.hpp"
#include "support/text.hpp"
#include "tree/version.hpp"

namespace tessavorin {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Names the directory install_skill builds a skill in. It sits in the parent of the resolved
// skills directory, not inside it, so list_installed_skills never reports a staging copy, even
// once its marker is written.
constexpr std::string_view kStagingPrefix = ".tessavorin-skill-staging-";
// Where the copy being replaced waits until the new one is in place.
constexpr std::string_view kPreviousPrefix = ".tessavorin-skill-previous-";

// A path as JSON text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const fs::path& path) { return text::utf8_lossy(path.native()); }

// Prints an untyped document: members sorted by key at every depth, the version added.
Result<void> print_document(Json document) {
  // Any "version" member the caller set is overwritten; sorting comes after, so "version" takes
  // its sorted place too.
  document["version"] = std::string(kCliVersion);
  record::sort_keys(document);
  return print_json_value(document);
}

// Looks up the raw on-disk name, not its lossy text, so a directory name only counts as bundled
// when its bytes equal a bundled skill's name exactly.
bool is_bundled(const BundleSkills& skills, const fs::path& file_name) {
  return skills.contains(std::string_view(file_name.native()));
}

// The install and uninstall report: one line on standard error per outcome as it happens, and
// the `results` document at the end.
class SkillOutcomes {
 public:
  // "unchanged" prints as "up to date"; otherwise the reason, when given, follows a colon, e.g.
  // "skipped /h/.claude/skills/x: edited since it was installed; --force replaces it".
  Result<void> record(const SkillTargetDir& target, std::string_view skill, const fs::path& path,
                      std::string_view action, std::optional<std::string_view> reason = {}) {
    std::string line;
    if (action == "unchanged") {
      line = fmt::format("up to date {}\n", path.string());
    } else if (reason) {
      line = fmt::format("{} {}: {}\n", action, path.string(), *reason);
    } else {
      line = fmt::format("{} {}\n", action, path.string());
    }
    // The line is written before the outcome is stored; a failed write returns early, so that
    // outcome never reaches `results` and the command fails.
    TRY(write_stderr(line));
    Json outcome = {{"action", action},
                    {"path", path_text(path)},
                    {"skill", std::string(skill)},
                    {"target", target.name}};
    if (reason) outcome["reason"] = *reason;
    results_.push_back(std::move(outcome));
    return {};
  }

  // Moves the results out, so call it once, at the end.
  Result<void> print() { return print_document(Json{{"results", std::move(results_)}}); }

 private:
  Json results_ = Json::array();
};

// create_directories reports no error when the directory already exists, so repeated installs pass
// through.
Result<void> create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(Error(ec.message()).context(fmt::format("create {}", dir.string())));
  return {};
}

// Builds the skill complete, marker included, in a staging directory beside the skills
// directory (on the file system it resolves to, so the final rename never crosses file
// systems), then puts it in place of `dir`.
Result<void> install_skill(const fs::path& skills_dir, std::string_view name,
                           std::span<const BundleFile> files, std::string_view digest) {
  // The skills directory must exist first: fs::canonical fails on a missing path.
  TRY(create_dirs(skills_dir));
  std::error_code ec;
  // canonical resolves links, so when ~/.claude/skills links to /data/skills the staging copy goes
  // to /data, on the same file system as the real directory.
  const fs::path resolved = fs::canonical(skills_dir, ec);
  if (ec) {
    return std::unexpected(
        Error(ec.message()).context(fmt::format("resolve {}", skills_dir.string())));
  }
  const fs::path parent = resolved.parent_path();
  const fs::path staging = parent / fmt::format("{}{}", kStagingPrefix, name);
  // A staging copy left by an interrupted run is removed first; symlink_status makes a link found
  // there count as present, and it is removed as a link.
  if (fs::exists(fs::symlink_status(staging, ec))) TRY(remove_skill_path(staging));
  TRY(create_dirs(staging));
  // Bundle paths may hold sub-directories ("references/change.md"), so each file's parent is
  // created before the file is written.
  for (const BundleFile& file : files) {
    const fs::path path = staging / file.path;
    TRY(create_dirs(path.parent_path()));
    TRY(write_skill_file(path, file.content));
  }
  // The marker, carrying the bundle digest, is written last, once every file is in place; a later
  // classification recomputes the digest from these same files and finds it equal.
  TRY(write_skill_marker(staging, name, digest));
  return replace_skill_dir(staging, skills_dir / name,
                           parent / fmt::format("{}{}", kPreviousPrefix, name));
}

// List always looks under the home base (project false) and never reads target arguments; a skill
// without a description gets a JSON null.
Result<void> run_list(const BundleSkills& skills) {
  const fs::path base = TRY(skills_base_dir(false));
  Json listed = Json::array();
  for (const auto& [name, files] : skills) {
    const auto description = skill_description(files);
    listed.push_back({{"description", description ? Json(*description) : Json()},
                      {"name", std::string(name)}});
  }
  Json targets = Json::array();
  for (const SkillTargetDir& target : skill_target_dirs()) {
    Json read_by = Json::array();
    for (std::string_view reader : target.read_by) read_by.push_back(reader);
    targets.push_back({{"detected", target_detected(base, target)},
                       {"path", path_text(base / target.skills_dir)},
                       {"read_by", std::move(read_by)},
                       {"target", target.name}});
  }
  return print_document(Json{{"skills", std::move(listed)}, {"targets", std::move(targets)}});
}

// both_by_default is true, so without --target both targets are reported even when no agent
// directory is detected.
Result<void> run_status(const BundleSkills& skills, const TargetArgs& args) {
  const auto resolved = TRY(resolve_skill_targets(args, true));
  Json entries = Json::array();
  auto add = [&](const SkillTargetDir& target, std::string_view skill, const fs::path& dir,
                 std::string_view state, const InstalledSkill& installed) {
    entries.push_back(
        {{"installed_version", installed.marker ? Json(installed.marker->version) : Json()},
         {"path", path_text(dir)},
         {"skill", std::string(skill)},
         {"state", state},
         {"target", target.name}});
  };
  // Each bundled skill gets one entry per target, missing or foreign ones included; then every
  // marked directory the bundle no longer carries is reported as "retired".
  for (const SkillTargetDir* target : resolved.targets) {
    const fs::path skills_dir = resolved.base / target->skills_dir;
    for (const auto& [name, files] : skills) {
      const fs::path dir = skills_dir / name;
      const auto installed = TRY(classify_installed_skill(dir, skill_digest(files)));
      add(*target, name, dir, skill_state_word(installed.state), installed);
    }
    for (const InstalledName& found : TRY(list_installed_skills(skills_dir))) {
      if (is_bundled(skills, found.file_name)) continue;
      const fs::path dir = skills_dir / found.file_name;
      // Without a bundle digest the classification is never Current; only the marker's version
      // reaches the entry, and the state word is fixed.
      add(*target, found.name, dir, "retired", TRY(classify_installed_skill(dir, std::nullopt)));
    }
  }
  return print_document(Json{{"skills", std::move(entries)}});
}

// Removes the marked directories of `skills_dir` that `selected` picks, keeping edited ones
// unless `force`: the clean-up of install and all of uninstall.
template <class Select>
Result<void> remove_installed(SkillOutcomes& outcomes, const SkillTargetDir& target,
                              const fs::path& skills_dir, bool force, std::string_view kept_reason,
                              Select selected) {
  // Only marked directories are listed, so an unmarked directory in the skills directory is never
  // touched here.
  for (const InstalledName& found : TRY(list_installed_skills(skills_dir))) {
    if (!selected(found)) continue;
    const fs::path dir = skills_dir / found.file_name;
    // No bundle digest is passed: only the Modified check matters for removal, and every other
    // state is removed.
    const auto installed = TRY(classify_installed_skill(dir, std::nullopt));
    if (installed.state == SkillState::Modified && !force) {
      TRY(outcomes.record(target, found.name, dir, "skipped", kept_reason));
      continue;
    }
    TRY(remove_skill_path(dir));
    TRY(outcomes.record(target, found.name, dir, "removed"));
  }
  return {};
}

// both_by_default is false: without --target only detected targets (or both, with --project) are
// installed into.
Result<void> run_install(const BundleSkills& skills, const AgentSkillsCommand::Install& install) {
  const auto resolved = TRY(resolve_skill_targets(install.target_args, false));
  SkillOutcomes outcomes;
  // No target found is not a failure: a hint goes to standard error and an empty `results`
  // document is still printed.
  if (resolved.targets.empty()) {
    TRY(write_stderr(fmt::format("no coding agent found under {}; pass --target claude, --target "
                                 "agents or --target all to install anyway\n",
                                 resolved.base.string())));
    return outcomes.print();
  }
  for (const SkillTargetDir* target : resolved.targets) {
    const fs::path skills_dir = resolved.base / target->skills_dir;
    for (const auto& [name, files] : skills) {
      const fs::path dir = skills_dir / name;
      const std::string digest = skill_digest(files);
      const auto installed = TRY(classify_installed_skill(dir, digest));
      // Foreign directories are left alone even with --force; Modified ones are replaced only with
      // it; Missing and Outdated ones are always installed.
      switch (installed.state) {
        case SkillState::Foreign:
          TRY(outcomes.record(*target, name, dir, "skipped",
                              "not installed by tessavorin, so it is left alone"));
          continue;
        case SkillState::Current:
          TRY(outcomes.record(*target, name, dir, "unchanged"));
          continue;
        case SkillState::Modified:
          if (!install.force) {
            TRY(outcomes.record(*target, name, dir, "skipped",
                                "edited since it was installed; --force replaces it"));
            continue;
          }
          break;
        case SkillState::Missing:
        case SkillState::Outdated:
          break;
      }
      TRY(install_skill(skills_dir, name, files, digest));
      // A Modified skill replaced under --force is reported as "updated", like an Outdated one.
      TRY(outcomes.record(*target, name, dir,
                          installed.state == SkillState::Missing ? "installed" : "updated"));
    }
    // After the bundled skills, marked skills the bundle no longer carries are removed from the
    // same target, keeping edited ones unless --force.
    TRY(remove_installed(outcomes, *target, skills_dir, install.force,
                         "no longer bundled, but edited since it was installed; --force removes it",
                         [&](const InstalledName& found) {
                           return !is_bundled(skills, found.file_name);
                         }));
  }
  return outcomes.print();
}

// Uninstall selects every marked directory, bundled or not, in each resolved target; without
// --target both targets are used.
Result<void> run_uninstall(const AgentSkillsCommand::Uninstall& uninstall) {
  const auto resolved = TRY(resolve_skill_targets(uninstall.target_args, true));
  SkillOutcomes outcomes;
  for (const SkillTargetDir* target : resolved.targets) {
    TRY(remove_installed(outcomes, *target, resolved.base / target->skills_dir, uninstall.force,
                         "edited since it was installed; --force removes it",
                         [](const InstalledName&) { return true; }));
  }
  return outcomes.print();
}

}  // namespace

// The bundle is grouped once and shared by whichever sub-command the variant holds.
Result<void> run_agent_skills_command(AgentSkillsCommand command) {
  const BundleSkills skills = bundle_skills();
  return std::visit(
      Overloaded{
          [&](const AgentSkillsCommand::List&) { return run_list(skills); },
          [&](const AgentSkillsCommand::Install& install) { return run_install(skills, install); },
          [&](const AgentSkillsCommand::Status& status) {
            return run_status(skills, status.target_args);
          },
          [&](const AgentSkillsCommand::Uninstall& uninstall) { return run_uninstall(uninstall); },
      },
      command.command);
}

}  // namespace tessavorin
