// `agent-skills`: the bundled skills listed, installed into the skill directories of coding
// agents, checked and removed. Every run has a broken configuration file and no service: the
// command must need neither.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/preload/fail_rename.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace tessavorin::testing {
namespace {

namespace fs = std::filesystem;

// Exercises the `agent-skills` command end to end, byte for byte, by rebuilding its expected JSON
// on standard output and its outcome lines on standard error from the same outcome lists. The
// helpers `tree`, `digest_of` and `marker_text` model an installed skill: its files plus a marker
// recording skill, version and a digest of those files. `plant_installed` uses the same model to
// fake earlier installs, and `expect_installed` checks real ones against it. Each fixture run
// starts from a configuration file and a credentials file that do not parse, so any command that
// read them would fail.
constexpr const char* kVersion = "v20261015";
// Listed in the order the command reports bundled skills, so index 0, 1 and 2 in outcome and
// status vectors below mean these three names.
const std::vector<std::string> kSkills = {"tessavorin-cli", "tessavorin-cli-access",
                                          "tessavorin-cli-memory"};
// File name of the marker inside each installed skill directory; `expect_installed` strips it
// before comparing with the source skill.
constexpr const char* kMarker = ".tessavorin-skill.toml";
// First line of every marker, so `marker_text` must reproduce it exactly for the marker comparison
// to pass.
constexpr const char* kMarkerComment =
    "# Written by `tessavorin agent-skills install`; `tessavorin agent-skills uninstall` removes "
    "it.";

using Files = std::map<std::string, std::string>;

// Every regular file below `dir` by relative path, links not followed (a link shows as
// "-> target").
Files tree(const fs::path& dir) {
  // A missing directory yields an empty map, which lets tests assert that a directory is gone by
  // comparing with `Files{}`.
  Files files;
  // `symlink_status` keeps a link named `dir` from being followed here, so a dangling link still
  // counts as existing.
  if (!fs::exists(fs::symlink_status(dir))) return files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const auto relative = it->path().lexically_relative(dir).string();
    // Checked before `is_regular_file`, which follows links, so a link to a file is recorded as
    // its target and not as the target's content.
    if (it->is_symlink()) {
      files[relative] = "-> " + fs::read_symlink(it->path()).string();
      // Stops descent through a link to a directory, so files outside the tree are never listed
      // under it.
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      files[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

// The skill's documents as the repository holds them.
Files source_skill(const std::string& name) { return tree(fs::path(TESSAVORIN_SKILLS_DIR) / name); }

// 64-bit FNV-1a over each file's path, 0x00, its length (8 bytes, little-endian) and content.
std::string digest_of(const Files& files) {
  // FNV-1a's 64-bit offset basis; the multiplier below is its prime.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto feed = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
  };
  // `Files` is a `std::map`, so files are fed in sorted path order and the digest does not depend
  // on directory iteration order.
  for (const auto& [path, content] : files) {
    feed(path);
    // The zero byte and the length prefix keep path and content boundaries apart. For path "a" and
    // content "x" the bytes fed are 'a', 0x00, 0x01 followed by seven 0x00, then 'x'.
    feed(std::string_view("\0", 1));
    std::uint64_t n = content.size();
    // Feeds the length low byte first, one byte per round, shifting right by 8 each time.
    for (int i = 0; i < 8; ++i, n >>= 8) feed(std::string(1, static_cast<char>(n & 0xFF)));
    feed(content);
  }
  return fmt::format("{:016x}", h);
}

// Rebuilds the marker text byte for byte: the comment line, then `skill`, `version` and `digest`
// as TOML string assignments, each ending in a newline.
std::string marker_text(const std::string& skill, const std::string& version,
                        const std::string& digest) {
  return fmt::format("{}\nskill = \"{}\"\nversion = \"{}\"\ndigest = \"{}\"\n", kMarkerComment,
                     skill, version, digest);
}

// Serializing a single JSON string gives the quoted, escaped literal, so paths and texts with
// quotes or odd bytes embed the way the command prints them.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// One entry of the install or uninstall report; `reason` stays empty unless the action needs an
// explanation.
struct Outcome {
  std::string action;
  fs::path path;
  std::string skill;
  std::string target;
  std::string reason = {};
};

// The `results` document of install and uninstall.
std::string results_json(const std::vector<Outcome>& outcomes) {
  // An empty list is written as `[]` on one line, unlike the multi-line form used for non-empty
  // arrays.
  if (outcomes.empty()) return fmt::format("{{\n  \"results\": [],\n  \"version\": \"{}\"\n}}\n", kVersion);
  std::string items;
  for (const auto& o : outcomes) {
    if (!items.empty()) items += ",\n";
    items += fmt::format("    {{\n      \"action\": \"{}\",\n      \"path\": {},\n", o.action,
                         quoted(o.path.string()));
    // Keys go in alphabetical order, so `reason` falls between `path` and `skill` and is left out
    // entirely when empty.
    if (!o.reason.empty()) items += fmt::format("      \"reason\": {},\n", quoted(o.reason));
    items += fmt::format("      \"skill\": \"{}\",\n      \"target\": \"{}\"\n    }}", o.skill,
                         o.target);
  }
  return fmt::format("{{\n  \"results\": [\n{}\n  ],\n  \"version\": \"{}\"\n}}\n", items,
                     kVersion);
}

// The outcome lines on standard error.
std::string outcome_lines(const std::vector<Outcome>& outcomes) {
  std::string out;
  for (const auto& o : outcomes) {
    // "unchanged" is printed as "up to date", while every other action prints as its own word.
    if (o.action == "unchanged") {
      out += fmt::format("up to date {}\n", o.path.string());
    } else if (!o.reason.empty()) {
      // Skips and other outcomes with a reason read "<action> <path>: <reason>".
      out += fmt::format("{} {}: {}\n", o.action, o.path.string(), o.reason);
    } else {
      out += fmt::format("{} {}\n", o.action, o.path.string());
    }
  }
  return out;
}

// One row of `status`; `installed_version` is null in the JSON when no marker could be read
// (missing or foreign).
struct StatusEntry {
  std::optional<std::string> installed_version;
  fs::path path;
  std::string skill;
  std::string state;
  std::string target;
};

// Same layout as `results_json`, with `skills` in place of `results`; keys are again alphabetical.
std::string status_json(const std::vector<StatusEntry>& entries) {
  std::string items;
  for (const auto& e : entries) {
    if (!items.empty()) items += ",\n";
    items += fmt::format(
        "    {{\n      \"installed_version\": {},\n      \"path\": {},\n      \"skill\": "
        "\"{}\",\n      \"state\": \"{}\",\n      \"target\": \"{}\"\n    }}",
        e.installed_version ? quoted(*e.installed_version) : "null", quoted(e.path.string()),
        e.skill, e.state, e.target);
  }
  return fmt::format("{{\n  \"skills\": [\n{}\n  ],\n  \"version\": \"{}\"\n}}\n", items, kVersion);
}

// Expected reason texts, compared exactly with the command's output in both the JSON and the
// standard error lines.
const std::string kForeignReason = "not installed by tessavorin, so it is left alone";
const std::string kEditedReason = "edited since it was installed; --force replaces it";
const std::string kEditedRemoveReason = "edited since it was installed; --force removes it";
const std::string kRetiredEditedReason =
    "no longer bundled, but edited since it was installed; --force removes it";

class AgentSkillsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A configuration that cannot be read: agent-skills must not look at it.
    cli.write_file(cli.config_file(), "this is [ not TOML");
    // The credentials file is garbage as well, so neither file can satisfy a command that tried to
    // read it.
    cli.write_file(cli.credentials_file(), "[[[", static_cast<fs::perms>(0600));
  }

  // Every run gets a 20 second timeout; `env` carries extra environment changes such as
  // `TESSAVORIN_AGENT_SKILLS_HOME`.
  RunResult run(std::vector<std::string> args, std::vector<EnvChange> env = {}) const {
    RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    options.timeout = Ms(20000);
    return cli.run_with(options);
  }

  fs::path home() const { return cli.home(); }
  // Default per-user skill directories for the two targets, under the sandbox home.
  fs::path claude() const { return home() / ".claude/skills"; }
  fs::path agents() const { return home() / ".agents/skills"; }

  // Outcomes for every bundled skill under `skills_dir` with the same action.
  static std::vector<Outcome> all(const std::string& action, const fs::path& skills_dir,
                                  const std::string& target) {
    std::vector<Outcome> out;
    // For example `all("installed", claude(), "claude")` gives three outcomes, one for each
    // `<claude()>/<skill>`, in `kSkills` order.
    for (const auto& s : kSkills) out.push_back({action, skills_dir / s, s, target});
    return out;
  }

  void expect_run(const std::vector<std::string>& args, const std::vector<Outcome>& outcomes,
                  std::vector<EnvChange> env = {}) const {
    const auto got = run(args, std::move(env));
    // Exit status 0 with exactly the JSON document and outcome lines is required; any extra output
    // fails.
    EXPECT_EQ(got, (RunResult{0, results_json(outcomes), outcome_lines(outcomes)}));
  }

  // Checks that `dir` holds exactly the skill's documents and a marker over them, written by
  // this version.
  void expect_installed(const fs::path& dir, const std::string& skill) const {
    Files files = tree(dir);
    // ASSERT stops here, because indexing the map below would otherwise insert an empty marker and
    // let a missing marker go unreported.
    ASSERT_TRUE(files.contains(kMarker)) << dir;
    const std::string marker = files[kMarker];
    files.erase(kMarker);
    const Files source = source_skill(skill);
    // Exact equality: an extra, missing or changed file in the installed copy fails, links
    // included because `tree` records them.
    EXPECT_EQ(files, source) << dir;
    // The digest is taken over the source files without the marker, matching how `plant_installed`
    // computes it.
    EXPECT_EQ(marker, marker_text(skill, kVersion, digest_of(source))) << dir;
  }

  // A marked skill directory as an install by `version` would leave it, over `files`.
  void plant_installed(const fs::path& dir, const std::string& skill, const Files& files,
                       const std::string& version = kVersion) const {
    // Writes the given files and a matching marker, so the copy looks unedited since an install by
    // `version`.
    for (const auto& [path, content] : files) cli.write_file(dir / path, content);
    cli.write_file(dir / kMarker, marker_text(skill, version, digest_of(files)));
  }

  Cli cli;
};

// Runs `list`, which reports the skills with their descriptions and both targets with a detected
// flag and path.
TEST_F(AgentSkillsTest, ListShowsSkillsAndTargets) {
  auto description = [](const std::string& skill) {
    const Files files = source_skill(skill);
    const std::string& text = files.at("SKILL.md");
    // 14 is the length of "\ndescription: ". From "name: x\ndescription: Does y\n" this yields
    // "Does y".
    const auto at = text.find("\ndescription: ") + 14;
    return text.substr(at, text.find('\n', at) - at);
  };
  auto expected = [&](bool claude_detected, bool agents_detected, const fs::path& base) {
    std::string skills;
    for (const auto& s : kSkills) {
      if (!skills.empty()) skills += ",\n";
      skills += fmt::format("    {{\n      \"description\": {},\n      \"name\": \"{}\"\n    }}",
                            quoted(description(s)), s);
    }
    return fmt::format(
        "{{\n  \"skills\": [\n{}\n  ],\n  \"targets\": [\n    {{\n      \"detected\": {},\n      "
        "\"path\": {},\n      \"read_by\": [\n        \"Claude Code\",\n        \"opencode\"\n      "
        "],\n      \"target\": \"claude\"\n    }},\n    {{\n      \"detected\": {},\n      \"path\": "
        "{},\n      \"read_by\": [\n        \"Codex\",\n        \"Gemini CLI\",\n        "
        "\"opencode\"\n      ],\n      \"target\": \"agents\"\n    }}\n  ],\n  \"version\": "
        "\"v20261015\"\n}}\n",
        skills, claude_detected, quoted((base / ".claude/skills").string()), agents_detected,
        quoted((base / ".agents/skills").string()));
  };
  // With no agent directory under the home, both targets report detected false.
  EXPECT_EQ(run({"agent-skills", "list"}), (RunResult{0, expected(false, false, home()), ""}));

  // Detection follows links; the skills directories themselves need not exist.
  fs::create_directories(cli.root() / "real-codex");
  // `.codex` exists only as a link to a directory, and the agents target is reported as detected,
  // so detection goes through links.
  fs::create_directory_symlink(cli.root() / "real-codex", home() / ".codex");
  EXPECT_EQ(run({"agent-skills", "list"}), (RunResult{0, expected(false, true, home()), ""}));

  // TESSAVORIN_AGENT_SKILLS_HOME replaces the home directory, unchanged (even relative).
  fs::create_directories(cli.work_dir() / "alt/.claude");
  // A relative value is printed as "alt/.claude/skills" without being made absolute, and it
  // resolves against the working directory where `alt/.claude` was made.
  EXPECT_EQ(run({"agent-skills", "list"}, {{"TESSAVORIN_AGENT_SKILLS_HOME", "alt"}}),
            (RunResult{0, expected(true, false, "alt"), ""}));
  // `list` creates nothing under the real home.
  EXPECT_FALSE(fs::exists(home() / ".claude"));
}

TEST_F(AgentSkillsTest, InstallDetectsAgentsPerDirectory) {
  struct Case {
    std::vector<std::string> agent_dirs;
    std::vector<std::string> targets;  // resolved, in order
  };
  // Each case pairs agent directories to create with the targets install is expected to pick;
  // claude always comes before agents in the report.
  const std::vector<Case> cases = {
      {{".gemini"}, {"agents"}},
      {{".claude"}, {"claude"}},
      {{".config/opencode"}, {"agents"}},
      {{".codex", ".claude"}, {"claude", "agents"}},
      {{".agents"}, {"agents"}},
  };
  for (const auto& c : cases) {
    // A fresh sandbox for each case keeps directories from earlier cases out of detection.
    Cli sandbox;
    for (const auto& d : c.agent_dirs) fs::create_directories(sandbox.home() / d);
    std::vector<Outcome> outcomes;
    for (const auto& t : c.targets) {
      // Skills directories are `.<target>/skills` under the home, for example `.agents/skills`.
      const auto more = all("installed", sandbox.home() / ("." + t) / "skills", t);
      outcomes.insert(outcomes.end(), more.begin(), more.end());
    }
    const auto got = sandbox.run({"agent-skills", "install"});
    EXPECT_EQ(got, (RunResult{0, results_json(outcomes), outcome_lines(outcomes)}))
        << c.agent_dirs[0];
    // Only the chosen targets' skills directories may exist after install.
    for (const auto& t : {"claude", "agents"}) {
      const bool chosen = std::ranges::find(c.targets, t) != c.targets.end();
      EXPECT_EQ(fs::exists(sandbox.home() / fmt::format(".{}/skills", t)), chosen) << t;
    }
  }
}

TEST_F(AgentSkillsTest, InstallWithoutAnyAgentOnlyNotes) {
  // With no agent detected and no `--target`, install still exits 0 with empty results.
  const auto got = run({"agent-skills", "install"});
  EXPECT_EQ(got, (RunResult{0, results_json({}),
                            fmt::format("no coding agent found under {}; pass --target claude, "
                                        "--target agents or --target all to install anyway\n",
                                        home().string())}));
  // Nothing at all is written under the home.
  EXPECT_EQ(tree(home()), Files{});
}

TEST_F(AgentSkillsTest, ProjectInstallsIntoBothTargetsOfTheCurrentDirectory) {
  const fs::path work = cli.work_dir();
  // `--project` installs into both targets under the current directory, whatever is detected,
  // claude outcomes first.
  auto outcomes = all("installed", work / ".claude/skills", "claude");
  const auto agents_outcomes = all("installed", work / ".agents/skills", "agents");
  outcomes.insert(outcomes.end(), agents_outcomes.begin(), agents_outcomes.end());
  expect_run({"agent-skills", "install", "--project"}, outcomes);
  for (const auto& s : kSkills) {
    expect_installed(work / ".claude/skills" / s, s);
    expect_installed(work / ".agents/skills" / s, s);
  }
  // The home is left alone under `--project`.
  EXPECT_FALSE(fs::exists(home() / ".claude"));
  // Nothing is left beside the skills directories.
  for (const auto& entry : fs::directory_iterator(work / ".claude")) {
    EXPECT_EQ(entry.path().filename(), "skills");
  }
}

// Repeated targets are collapsed and the report runs claude then agents, whatever order the flags
// use.
TEST_F(AgentSkillsTest, NamedTargetsActOnceEachInFixedOrder) {
  auto outcomes = all("installed", claude(), "claude");
  const auto more = all("installed", agents(), "agents");
  outcomes.insert(outcomes.end(), more.begin(), more.end());
  expect_run({"agent-skills", "install", "--target", "agents", "--target", "claude", "--target",
              "agents"},
             outcomes);
  // `all` together with `claude` still acts on each target once; the second install finds
  // everything unchanged.
  auto unchanged = all("unchanged", claude(), "claude");
  const auto more_unchanged = all("unchanged", agents(), "agents");
  unchanged.insert(unchanged.end(), more_unchanged.begin(), more_unchanged.end());
  expect_run({"agent-skills", "install", "--target", "all", "--target", "claude"}, unchanged);
}

// Walks install, re-install, local edit, status, forced update, outdated copy and uninstall on the
// claude target.
TEST_F(AgentSkillsTest, Lifecycle) {
  // Install, then again: nothing to do.
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  for (const auto& s : kSkills) expect_installed(claude() / s, s);
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("unchanged", claude(), "claude"));

  // An edit is kept unless --force.
  const fs::path edited = claude() / "tessavorin-cli-memory/references/read.md";
  // Any change to an installed file counts as an edit against the marker's digest.
  cli.write_file(edited, "my own notes\n");
  auto outcomes = all("unchanged", claude(), "claude");
  // Index 2 is `tessavorin-cli-memory`, the skill that was edited.
  outcomes[2] = {"skipped", claude() / "tessavorin-cli-memory", "tessavorin-cli-memory", "claude",
                 kEditedReason};
  expect_run({"agent-skills", "install", "--target", "claude"}, outcomes);
  // Without `--force` the edited file is left as is.
  EXPECT_EQ(cli.read_file(edited), "my own notes\n");

  std::vector<StatusEntry> status;
  // Status with no `--target` lists claude entries first, then agents; the agents skills were
  // never installed, so they are missing with a null version.
  for (const auto& s : kSkills) status.push_back({kVersion, claude() / s, s, "current", "claude"});
  status[2].state = "modified";
  for (const auto& s : kSkills) status.push_back({std::nullopt, agents() / s, s, "missing", "agents"});
  EXPECT_EQ(run({"agent-skills", "status"}), (RunResult{0, status_json(status), ""}));

  outcomes[2] = {"updated", claude() / "tessavorin-cli-memory", "tessavorin-cli-memory", "claude"};
  // `--force` rewrites the edited copy and reports it as "updated".
  expect_run({"agent-skills", "install", "--target", "claude", "--force"}, outcomes);
  expect_installed(claude() / "tessavorin-cli-memory", "tessavorin-cli-memory");

  // A copy written by another version over other files, unchanged since: outdated, updated.
  plant_installed(claude() / "tessavorin-cli", "tessavorin-cli", {{"SKILL.md", "old text\n"}},
                  "v20250101");
  // `--target claude` restricts status to the first three rows.
  status.resize(3);
  status[0] = {"v20250101", claude() / "tessavorin-cli", "tessavorin-cli", "outdated", "claude"};
  status[2].state = "current";
  EXPECT_EQ(run({"agent-skills", "status", "--target", "claude"}),
            (RunResult{0, status_json(status), ""}));
  outcomes = all("unchanged", claude(), "claude");
  outcomes[0].action = "updated";
  // An outdated, unedited copy is updated without `--force`.
  expect_run({"agent-skills", "install", "--target", "claude"}, outcomes);
  expect_installed(claude() / "tessavorin-cli", "tessavorin-cli");

  // Uninstall removes them all.
  expect_run({"agent-skills", "uninstall"}, all("removed", claude(), "claude"));
  // Every skill directory is gone, and no staging or marker file remains.
  EXPECT_EQ(tree(claude()), Files{});
}

TEST_F(AgentSkillsTest, ForeignDirectoriesAreNeverTouched) {
  const Files own = {{"SKILL.md", "mine\n"}};
  // A bundled name without a marker is foreign: even `--force` skips it, and its files stay
  // exactly as written.
  for (const auto& [path, content] : own) cli.write_file(agents() / "tessavorin-cli" / path, content);
  auto outcomes = all("installed", agents(), "agents");
  outcomes[0] = {"skipped", agents() / "tessavorin-cli", "tessavorin-cli", "agents",
                 kForeignReason};
  expect_run({"agent-skills", "install", "--target", "agents", "--force"}, outcomes);
  EXPECT_EQ(tree(agents() / "tessavorin-cli"), own);

  // A marker that does not parse makes a bundled name foreign for install and status.
  cli.write_file(agents() / "tessavorin-cli-access" / kMarker, "skill = [\n");
  // `tessavorin-cli-memory` was installed by the previous run and is unchanged now.
  outcomes = all("unchanged", agents(), "agents");
  outcomes[0] = {"skipped", agents() / "tessavorin-cli", "tessavorin-cli", "agents",
                 kForeignReason};
  outcomes[1] = {"skipped", agents() / "tessavorin-cli-access", "tessavorin-cli-access", "agents",
                 kForeignReason};
  expect_run({"agent-skills", "install", "--target", "agents"}, outcomes);
  std::vector<StatusEntry> status = {
      {std::nullopt, agents() / "tessavorin-cli", "tessavorin-cli", "foreign", "agents"},
      {std::nullopt, agents() / "tessavorin-cli-access", "tessavorin-cli-access", "foreign",
       "agents"},
      {kVersion, agents() / "tessavorin-cli-memory", "tessavorin-cli-memory", "current", "agents"}};
  // Foreign rows carry a null version; status still reports the remaining skill as current.
  EXPECT_EQ(run({"agent-skills", "status", "--target", "agents"}),
            (RunResult{0, status_json(status), ""}));

  // Uninstall removes every marked directory, the unparseable one too, and never reports or
  // touches the unmarked one.
  expect_run({"agent-skills", "uninstall", "--target", "agents"},
             {{"removed", agents() / "tessavorin-cli-access", "tessavorin-cli-access", "agents"},
              {"removed", agents() / "tessavorin-cli-memory", "tessavorin-cli-memory", "agents"}});
  // Only the unmarked directory survives.
  EXPECT_EQ(tree(agents()), (Files{{"tessavorin-cli/SKILL.md", "mine\n"}}));
}

// Marked directories whose skill is no longer bundled are reported as retired after the bundled
// ones, ordered by name.
TEST_F(AgentSkillsTest, RetiredSkillsAreReportedAndCleanedUp) {
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  const Files old = {{"SKILL.md", "retired\n"}, {"references/x.md", "x\n"}};
  // Unedited, from an older version: install removes it without `--force`.
  plant_installed(claude() / "tessavorin-cli-old", "tessavorin-cli-old", old, "v20240101");
  plant_installed(claude() / "tessavorin-cli-edited", "tessavorin-cli-edited", old);
  // An edit after planting makes this retired copy count as edited.
  cli.write_file(claude() / "tessavorin-cli-edited/SKILL.md", "changed\n");

  std::vector<StatusEntry> status;
  for (const auto& s : kSkills) status.push_back({kVersion, claude() / s, s, "current", "claude"});
  // A retired row still reports the version from its marker.
  status.push_back({kVersion, claude() / "tessavorin-cli-edited", "tessavorin-cli-edited",
                    "retired", "claude"});
  status.push_back({"v20240101", claude() / "tessavorin-cli-old", "tessavorin-cli-old", "retired",
                    "claude"});
  EXPECT_EQ(run({"agent-skills", "status", "--target", "claude"}),
            (RunResult{0, status_json(status), ""}));

  auto outcomes = all("unchanged", claude(), "claude");
  outcomes.push_back({"skipped", claude() / "tessavorin-cli-edited", "tessavorin-cli-edited",
                      "claude", kRetiredEditedReason});
  outcomes.push_back({"removed", claude() / "tessavorin-cli-old", "tessavorin-cli-old", "claude"});
  // A plain install cleans up retired copies, but skips the edited one and gives a reason.
  expect_run({"agent-skills", "install", "--target", "claude"}, outcomes);
  EXPECT_FALSE(fs::exists(claude() / "tessavorin-cli-old"));
  EXPECT_TRUE(fs::exists(claude() / "tessavorin-cli-edited/SKILL.md"));

  outcomes = all("unchanged", claude(), "claude");
  outcomes.push_back(
      {"removed", claude() / "tessavorin-cli-edited", "tessavorin-cli-edited", "claude"});
  // With `--force` the edited retired copy is removed too; the bundled skills remain unchanged.
  expect_run({"agent-skills", "install", "--target", "claude", "--force"}, outcomes);
  EXPECT_FALSE(fs::exists(claude() / "tessavorin-cli-edited"));
}

TEST_F(AgentSkillsTest, UninstallKeepsEditedSkillsUnlessForced) {
  expect_run({"agent-skills", "install", "--target", "all"}, [&] {
    auto o = all("installed", claude(), "claude");
    const auto a = all("installed", agents(), "agents");
    o.insert(o.end(), a.begin(), a.end());
    return o;
  }());
  // An extra file, even an empty one, counts as an edit, so uninstall keeps this skill.
  cli.write_file(agents() / "tessavorin-cli/extra.md", "");
  auto outcomes = all("removed", claude(), "claude");
  auto agents_outcomes = all("removed", agents(), "agents");
  agents_outcomes[0] = {"skipped", agents() / "tessavorin-cli", "tessavorin-cli", "agents",
                        kEditedRemoveReason};
  outcomes.insert(outcomes.end(), agents_outcomes.begin(), agents_outcomes.end());
  // Uninstall with no target covers both targets, claude first.
  expect_run({"agent-skills", "uninstall"}, outcomes);
  EXPECT_TRUE(fs::exists(agents() / "tessavorin-cli/extra.md"));

  // `--force` removes the copy that was kept; the next uninstall finds nothing and reports empty
  // results.
  expect_run({"agent-skills", "uninstall", "--force"},
             {{"removed", agents() / "tessavorin-cli", "tessavorin-cli", "agents"}});
  expect_run({"agent-skills", "uninstall"}, {});
}

TEST_F(AgentSkillsTest, BaseDirectoryFromTheEnvironment) {
  const fs::path alt = cli.root() / "alt";
  // An absolute `TESSAVORIN_AGENT_SKILLS_HOME` takes the place of the home directory for the
  // target paths.
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", alt / ".claude/skills", "claude"),
             {{"TESSAVORIN_AGENT_SKILLS_HOME", alt.string()}});
  EXPECT_FALSE(fs::exists(home() / ".claude"));

  // Set but empty: the home directory.
  std::vector<StatusEntry> status;
  // Set to an empty string, the variable is ignored and the real home is used, where nothing is
  // installed.
  for (const auto& s : kSkills) status.push_back({std::nullopt, claude() / s, s, "missing", "claude"});
  EXPECT_EQ(run({"agent-skills", "status", "--target", "claude"},
                {{"TESSAVORIN_AGENT_SKILLS_HOME", ""}}),
            (RunResult{0, status_json(status), ""}));
}

TEST_F(AgentSkillsTest, BaseDirectoryThatIsNotUtf8) {
  // A path containing a byte that is not valid UTF-8.
  const fs::path base = cli.root() / "b\xff";
  // The form expected in the JSON, with that byte replaced by its UTF-8 replacement character.
  const std::string shown = (cli.root() / "b\xEF\xBF\xBD").string();
  const auto got = run({"agent-skills", "install", "--target", "claude"},
                       {{"TESSAVORIN_AGENT_SKILLS_HOME", base.string()}});
  EXPECT_EQ(got.status, 0) << got;
  // The JSON carries the converted path, while the standard error lines below use the raw bytes.
  EXPECT_NE(got.out.find(quoted(shown + "/.claude/skills/tessavorin-cli")), std::string::npos)
      << got.out;
  EXPECT_EQ(got.err, outcome_lines(all("installed", base / ".claude/skills", "claude")));
  // Files still land under the raw, unconverted path.
  for (const auto& s : kSkills) expect_installed(base / ".claude/skills" / s, s);

  const auto listed = run({"agent-skills", "list"}, {{"TESSAVORIN_AGENT_SKILLS_HOME", base.string()}});
  EXPECT_EQ(listed.status, 0) << listed;
  EXPECT_NE(listed.out.find(quoted(shown + "/.agents/skills")), std::string::npos) << listed.out;
}

// ---- links: nothing outside the skill directories is ever removed ----

TEST_F(AgentSkillsTest, LinksAreRemovedNeverFollowed) {
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  const fs::path outside = cli.root() / "outside";
  const Files precious = {{"keep.md", "keep\n"}, {"sub/deep.md", "deep\n"}};
  for (const auto& [path, content] : precious) cli.write_file(outside / path, content);

  // A link planted in a skill: the skill counts as edited, --force replaces it, the link's
  // target stays whole.
  fs::create_directory_symlink(outside, claude() / "tessavorin-cli/references-link");
  // One link to a directory and one link to a file, both pointing outside the skills, count as
  // edits to their skills.
  fs::create_symlink(outside / "keep.md", claude() / "tessavorin-cli-access/keep.md");
  auto outcomes = all("unchanged", claude(), "claude");
  outcomes[0] = {"updated", claude() / "tessavorin-cli", "tessavorin-cli", "claude"};
  outcomes[1] = {"updated", claude() / "tessavorin-cli-access", "tessavorin-cli-access", "claude"};
  expect_run({"agent-skills", "install", "--target", "claude", "--force"}, outcomes);
  // Replacing a skill removes the links without deleting anything they point to.
  EXPECT_EQ(tree(outside), precious);
  expect_installed(claude() / "tessavorin-cli", "tessavorin-cli");

  // A skill directory that is a link to an installed copy elsewhere: uninstall removes the link.
  const fs::path elsewhere = cli.root() / "elsewhere";
  // The installed copy moves elsewhere and a link takes its place in the skills directory.
  fs::rename(claude() / "tessavorin-cli-memory", elsewhere);
  fs::create_directory_symlink(elsewhere, claude() / "tessavorin-cli-memory");
  // A retired skill that is a link, and a link inside a skill pointing outside.
  plant_installed(cli.root() / "retired-target", "tessavorin-cli-gone", {{"SKILL.md", "g\n"}});
  fs::create_directory_symlink(cli.root() / "retired-target", claude() / "tessavorin-cli-gone");
  fs::create_directory_symlink(outside, claude() / "tessavorin-cli-access/link");
  // Snapshots taken now, so the link targets can be checked unchanged after uninstall.
  const Files elsewhere_before = tree(elsewhere);
  const Files retired_before = tree(cli.root() / "retired-target");

  // Removals are reported in name order, with the retired `tessavorin-cli-gone` placed between the
  // bundled names.
  expect_run(
      {"agent-skills", "uninstall", "--force"},
      {{"removed", claude() / "tessavorin-cli", "tessavorin-cli", "claude"},
       {"removed", claude() / "tessavorin-cli-access", "tessavorin-cli-access", "claude"},
       {"removed", claude() / "tessavorin-cli-gone", "tessavorin-cli-gone", "claude"},
       {"removed", claude() / "tessavorin-cli-memory", "tessavorin-cli-memory", "claude"}});
  // Only the links were removed; the assertions below show that every target kept its files.
  EXPECT_EQ(tree(claude()), Files{});
  EXPECT_EQ(tree(outside), precious);
  EXPECT_EQ(tree(elsewhere), elsewhere_before);
  EXPECT_EQ(tree(cli.root() / "retired-target"), retired_before);
}

TEST_F(AgentSkillsTest, StagingLinkIsRemovedNotFollowed) {
  const fs::path outside = cli.root() / "outside";
  cli.write_file(outside / "keep.md", "keep\n");
  fs::create_directories(home() / ".claude");
  // A leftover staging path that is a link to an outside directory.
  fs::create_directory_symlink(outside, home() / ".claude/.tessavorin-skill-staging-tessavorin-cli");
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  // Install removes the staging link rather than writing through it.
  EXPECT_EQ(tree(outside), (Files{{"keep.md", "keep\n"}}));
  // Only `skills` remains in `.claude` afterwards.
  for (const auto& entry : fs::directory_iterator(home() / ".claude")) {
    EXPECT_EQ(entry.path().filename(), "skills");
  }
}

// ---- failures ----

TEST_F(AgentSkillsTest, UnreadableFilesStopTheCommand) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& skill)> plant;
    std::string file;
    std::string cause;
  };
  // Each case plants one entry that cannot be read as a file, with the error cause expected for
  // it.
  const std::vector<Case> cases = {
      {"FIFO", [](const fs::path& s) { ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0); },
       "pipe", "not a regular file"},
      {"dangling link",
       [](const fs::path& s) { fs::create_symlink(s / "missing.md", s / "dangling.md"); },
       "dangling.md", "No such file or directory"},
      {"directory link cycle",
       [](const fs::path& s) { fs::create_directory_symlink(s, s / "references/loop"); },
       "references/loop", "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    // A fresh sandbox for each case, so entries planted by earlier cases do not affect this one.
    Cli sandbox;
    const fs::path skills = sandbox.home() / ".claude/skills";
    ASSERT_EQ(sandbox.run({"agent-skills", "install", "--target", "claude"}).status, 0);
    const fs::path access = skills / "tessavorin-cli-access";
    c.plant(access);
    // The expected error names the entry's full path, followed by its cause.
    const std::string error = fmt::format("Error: read {}\n\nCaused by:\n    {}\n",
                                          (access / c.file).string(), c.cause);
    RunOptions options;
    options.args = {"agent-skills", "status", "--target", "claude"};
    options.timeout = Ms(20000);
    // Status fails with exit code 1, prints no JSON, and shows only the error.
    EXPECT_EQ(sandbox.run_with(options), (RunResult{1, "", error})) << c.name;

    // Outcome lines already written stay; no document is printed.
    options.args = {"agent-skills", "uninstall"};
    // Uninstall has already removed `tessavorin-cli` before it reaches the bad entry; that line
    // stays and is followed by the error.
    EXPECT_EQ(sandbox.run_with(options),
              (RunResult{1, "", fmt::format("removed {}\n{}", (skills / "tessavorin-cli").string(),
                                            error)}))
        << c.name;
  }
}

// A move into place that fails (as across file systems) keeps the installed copy, and the
// staged copy is reused by the next install.
TEST_F(AgentSkillsTest, FailedReplacementKeepsTheInstalledSkill) {
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  const fs::path edited = claude() / "tessavorin-cli/SKILL.md";
  cli.write_file(edited, "edited\n");
  // Staging for a skill happens in a sibling of the skills directory named after the skill.
  const fs::path staging = home() / ".claude/.tessavorin-skill-staging-tessavorin-cli";

  const auto got = run({"agent-skills", "install", "--target", "claude", "--force"},
                       rename_fails_from(staging));
  EXPECT_EQ(got, (RunResult{1, "",
                            fmt::format("Error: move {} to {}\n\nCaused by:\n    Invalid "
                                        "cross-device link\n",
                                        staging.string(), (claude() / "tessavorin-cli").string())}));
  // The edited copy survives the failed move.
  EXPECT_EQ(cli.read_file(edited), "edited\n");
  // The staged copy is kept, marker included.
  EXPECT_TRUE(fs::exists(staging / kMarker));

  auto outcomes = all("unchanged", claude(), "claude");
  outcomes[0] = {"updated", claude() / "tessavorin-cli", "tessavorin-cli", "claude"};
  // The next forced install completes the update and leaves no staging directory behind.
  expect_run({"agent-skills", "install", "--target", "claude", "--force"}, outcomes);
  expect_installed(claude() / "tessavorin-cli", "tessavorin-cli");
  for (const auto& entry : fs::directory_iterator(home() / ".claude")) {
    EXPECT_EQ(entry.path().filename(), "skills");
  }
}

// A skills directory linked onto another file system: staging happens beside the directory the
// link resolves to, so the final move never crosses file systems.
TEST_F(AgentSkillsTest, SkillsDirectoryLinkedOntoAnotherFileSystem) {
  struct stat ours {}, shm {};
  // The test needs `/dev/shm` on a different device from the sandbox and writable; otherwise it is
  // skipped.
  if (::stat(cli.root().c_str(), &ours) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      ours.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  std::string pattern = "/dev/shm/tessavorin-skills-XXXXXX";
  // `mkdtemp` replaces the XXXXXX in place, so `pattern` then holds the created directory's name.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path other = pattern;
  fs::create_directories(other / "skills");
  fs::create_directories(home() / ".claude");
  // The claude skills directory becomes a link into the other file system.
  fs::create_directory_symlink(other / "skills", claude());

  expect_run({"agent-skills", "install", "--target", "claude"},
             all("installed", claude(), "claude"));
  expect_run({"agent-skills", "install", "--target", "claude"},
             all("unchanged", claude(), "claude"));
  cli.write_file(claude() / "tessavorin-cli/SKILL.md", "edited\n");
  auto outcomes = all("unchanged", claude(), "claude");
  outcomes[0].action = "updated";
  expect_run({"agent-skills", "install", "--target", "claude", "--force"}, outcomes);
  // Installed files live in the link's target.
  for (const auto& s : kSkills) expect_installed(other / "skills" / s, s);
  std::vector<std::string> beside;
  // Only `skills` remains in the other file system's directory, so staging there was cleaned up.
  for (const auto& entry : fs::directory_iterator(other)) beside.push_back(entry.path().filename());
  EXPECT_EQ(beside, (std::vector<std::string>{"skills"}));
  fs::remove_all(other);
}

TEST(AgentSkillsUsage, RefusedCommandLines) {
  // Each command line is refused, and its message must contain the given text.
  run_usage_cases({
      {{"agent-skills"}, "Usage: tessavorin agent-skills"},
      {{"agent-skills", "list", "--target", "claude"}, "--target"},
      {{"agent-skills", "list", "--project"}, "--project"},
      {{"agent-skills", "status", "--force"}, "--force"},
      {{"agent-skills", "install", "--target", "codex"}, "[possible values: claude, agents, all]"},
      {{"agent-skills", "install", "--force", "--force"}, "--force"},
      {{"agent-skills", "uninstall", "--project", "--project"}, "--project"},
  });
}

}  // namespace
}  // namespace tessavorin::testing
