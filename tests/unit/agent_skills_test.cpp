// The skill bundle, skill digests and descriptions, marker files, the walk and classification of
// installed skill directories, and the `agent-skills` command values.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/agent_skills/agent_skills_command.hpp"
#include "commands/agent_skills/installed_skills.hpp"
#include "commands/agent_skills/skill_bundle.hpp"
#include "tests/unit/command_line.hpp"

namespace tessavorin {
namespace {

namespace fs = std::filesystem;

// ---- digest ----

TEST(SkillDigest, KnownVectors) {
  // Each case pairs a file list with the sixteen-hex-digit digest it must give.
  struct Case {
    const char* name;
    std::vector<BundleFile> files;
    const char* digest;
  };
  const Case cases[] = {
      {"no files: the offset basis", {}, "cbf29ce484222325"},
      {"one file", {{"SKILL.md", "abc"}}, "b52fe585b6e9e750"},
      // An empty file still feeds its path, the 0x00 byte and eight zero length bytes.
      {"empty file", {{"a.md", ""}}, "7b90ec6a3d4c795d"},
      {"two files", {{"SKILL.md", "abc"}, {"a.md", ""}}, "274261917da01e5a"},
      {"two files swapped", {{"a.md", ""}, {"SKILL.md", "abc"}}, "9704c99488494788"},
  };
  // The two-file cases differ only in file order, so the digest depends on the order of the list.
  for (const auto& c : cases) EXPECT_EQ(skill_digest(c.files), c.digest) << c.name;
}

TEST(SkillDigest, PathAndContentAreSeparated) {
  // Moving bytes between path and content must change the digest.
  const BundleFile a[] = {{"ab", "c"}};
  // Both lists concatenate to the same bytes, so only the separation between path and content
  // keeps their digests apart.
  const BundleFile b[] = {{"a", "bc"}};
  EXPECT_NE(skill_digest(a), skill_digest(b));
}

// ---- bundle table ----

TEST(SkillBundle, TableIsOrderedAndPlain) {
  // The built-in table has 14 entries, with paths strictly ascending, so there are no duplicates.
  // Each path is relative, uses only forward slashes, has no "." or ".." parts, and has non-empty
  // content.
  const auto table = skill_bundle_table();
  ASSERT_EQ(table.size(), 14u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view path = table[i].path;
    if (i > 0) {
      EXPECT_LT(table[i - 1].path, path) << "bundle table not strictly ascending";
    }
    EXPECT_FALSE(path.starts_with('/') || path.starts_with('\\')) << path;
    EXPECT_EQ(path.find('\\'), std::string_view::npos) << path;
    // Iterating an fs::path yields its components one by one.
    for (const auto& part : fs::path(std::string(path))) {
      EXPECT_NE(part, "..") << path;
      EXPECT_NE(part, ".") << path;
    }
    EXPECT_FALSE(table[i].content.empty()) << path;
  }
}

// bundle_skills groups the table by the first path component into a map ordered by skill name, and
// stores each file's path relative to its skill directory.
TEST(SkillBundle, GroupsIntoThreeSkills) {
  const auto skills = bundle_skills();
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const auto& [name, files] : skills) shape.emplace_back(std::string(name), files.size());
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"tessavorin-cli", 1}, {"tessavorin-cli-access", 6}, {"tessavorin-cli-memory", 6}};
  EXPECT_EQ(shape, expected);
  for (const auto& [name, files] : skills) {
    // "SKILL.md" sorts before every path under "references/".
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().path, "SKILL.md") << name;
    for (std::size_t i = 1; i < files.size(); ++i) {
      EXPECT_TRUE(files[i].path.starts_with("references/")) << files[i].path;
    }
  }
}

// A file with no directory part, README.md here, belongs to no skill and is skipped. Within a
// skill the files keep table order and lose the skill prefix.
TEST(SkillBundle, GroupingSkipsTopLevelFilesAndKeepsTableOrder) {
  const BundleFile table[] = {
      {"README.md", "r"}, {"x-a/SKILL.md", "1"}, {"x-a/references/b.md", "2"}, {"x/SKILL.md", "3"}};
  const auto skills = bundle_skills(table);
  ASSERT_EQ(skills.size(), 2u);
  EXPECT_EQ(skills.begin()->first, "x");  // a name that prefixes another sorts first
  const auto& xa = skills.at("x-a");
  ASSERT_EQ(xa.size(), 2u);
  EXPECT_EQ(xa[0].path, "SKILL.md");
  EXPECT_EQ(xa[1].path, "references/b.md");
  EXPECT_EQ(xa[1].content, "2");
}

// ---- description ----

TEST(SkillDescription, FrontMatterCases) {
  // skill_description reads the front matter of SKILL.md. The first line must be exactly "---",
  // trailing blanks allowed, and the description key must start a line in exact case, with its
  // value trimmed and quotes kept. A closing "---" line, trailing blanks allowed, ends the search,
  // but no closing line is needed if the key comes first. Invalid UTF-8 becomes U+FFFD.
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> description;
  };
  const std::vector<Case> cases = {
      {"plain", "---\nname: x\ndescription: Use it when X.\n---\nbody\n", "Use it when X."},
      {"trimmed both sides", "---\ndescription:   a b \t\n---\n", "a b"},
      {"first line with trailing blank", "--- \ndescription: d\n---\n", "d"},
      {"CRLF line ends", "---\r\ndescription: d\r\n---\r\n", "d"},
      {"quotes kept verbatim", "---\ndescription: \"q\"\n", "\"q\""},
      {"empty value", "---\ndescription:\n---\n", ""},
      {"last line without a line break", "---\ndescription: tail", "tail"},
      {"leading blank before the delimiter", " ---\ndescription: d\n---\n", std::nullopt},
      {"description after the front matter", "---\nname: x\n---\ndescription: d\n",
       std::nullopt},
      {"closing delimiter with trailing blanks", "---\nname: x\n---  \ndescription: d\n",
       std::nullopt},
      {"key not at line start", "---\n description: d\n---\n", std::nullopt},
      {"key case differs", "---\nDescription: d\n---\n", std::nullopt},
      {"no line break after the first line", "---", std::nullopt},
      {"text ends first", "---\nname: x\n", std::nullopt},
      {"invalid UTF-8 replaced", "---\ndescription: a\xff" "b\n", "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    // Each content is tried as the only file, named SKILL.md.
    const BundleFile files[] = {{"SKILL.md", c.content}};
    EXPECT_EQ(skill_description(files), c.description) << c.name;
  }
  // Only a file whose whole path is SKILL.md is read; one under references/ is ignored.
  const BundleFile other[] = {{"references/SKILL.md", "---\ndescription: d\n"}};
  EXPECT_EQ(skill_description(other), std::nullopt);
}

// Every built-in skill must yield a non-empty description.
TEST(SkillDescription, EveryBundledSkillHasOne) {
  for (const auto& [name, files] : bundle_skills()) {
    const auto description = skill_description(files);
    ASSERT_TRUE(description.has_value()) << name;
    EXPECT_FALSE(description->empty()) << name;
  }
}

// ---- marker ----

TEST(SkillMarkerText, ReadCases) {
  // read_skill_manifest needs skill, version and digest as top-level strings. Comments, extra keys
  // and any key order are fine, while keys inside a table do not count. A missing key, a value
  // that is not a string or a syntax error gives nullopt.
  struct Case {
    const char* name;
    const char* text;
    std::optional<SkillMarker> marker;
  };
  const Case cases[] = {
      {"written form",
       "# comment\nskill = \"s\"\nversion = \"v1\"\ndigest = \"0123456789abcdef\"\n",
       SkillMarker{"s", "v1", "0123456789abcdef"}},
      {"extra key and other order", "digest = \"d\"\nextra = 5\nskill = \"s\"\nversion = \"v\"\n",
       SkillMarker{"s", "v", "d"}},
      {"missing version", "skill = \"s\"\ndigest = \"d\"\n", std::nullopt},
      {"not a string", "skill = \"s\"\nversion = 1\ndigest = \"d\"\n", std::nullopt},
      {"syntax error", "skill = \n", std::nullopt},
      {"keys inside a table", "[t]\nskill = \"s\"\nversion = \"v\"\ndigest = \"d\"\n",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_skill_manifest(c.text), c.marker) << c.name;
}

// ---- files on disk ----

class SkillDirTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place and creates the directory. A failed assert ends SetUp
  // before root_ is set.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessavorin-skills-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Access to skill/locked is given back first so remove_all can descend into it after the
  // permission test. Errors are collected in ec and ignored.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "skill" / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Creates any parent directories, and writes in binary mode so the bytes land exactly as given.
  void write(const fs::path& relative, std::string_view content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // The walk of `dir` sorted by path, or the error's chain joined by " / ".
  std::vector<std::pair<std::string, std::string>> walked(const fs::path& dir,
                                                          std::string* error = nullptr) const {
    // The walk appends to files. Its output is sorted below, so the tests do not depend on walk
    // order.
    std::vector<WalkedFile> files;
    auto result = walk_skill_dir(dir, dir, files);
    if (!result) {
      if (error) {
        // Each link of the chain is followed by " / ", which is why every expected chain ends with
        // that separator.
        for (const auto& link : result.error().chain()) *error += link + " / ";
      }
      return {};
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& f : files) out.emplace_back(f.path, f.content);
    std::ranges::sort(out);
    return out;
  }

  // A skill directory as install leaves it: its files and a marker over their digest.
  void install(const fs::path& relative, std::vector<BundleFile> files) const {
    // The marker's digest is computed over the same list that was written, so the directory starts
    // out matching it.
    for (const auto& file : files) write(relative / file.path, file.content);
    ASSERT_TRUE(write_skill_marker(root_ / relative, "s", skill_digest(files)));
  }

  fs::path root_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

// The walk skips .DS_Store at any depth, Thumbs.db even when it is a directory with files inside,
// and the marker only at the top level. A marker deeper down is read as an ordinary file, and a
// directory holding only skipped files adds nothing.
TEST_F(SkillDirTest, WalkSkipsSystemFilesAndTheTopMarker) {
  write("skill/SKILL.md", "s");
  write("skill/.DS_Store", "x");
  write("skill/.tessavorin-skill.toml", "m");
  write("skill/references/a.md", "a");
  write("skill/references/.DS_Store", "x");
  write("skill/references/.tessavorin-skill.toml", "deep");
  write("skill/Thumbs.db/inside.md", "hidden");
  write("skill/empty/.keep-nothing/.DS_Store", "x");
  const Files expected = {{"SKILL.md", "s"},
                          {"references/.tessavorin-skill.toml", "deep"},
                          {"references/a.md", "a"}};
  EXPECT_EQ(walked(root_ / "skill"), expected);
}

// Links are followed: a linked file is read for its target's content, and a linked directory's
// files are listed under the link's name.
TEST_F(SkillDirTest, WalkFollowsLinksToFilesAndDirectories) {
  write("elsewhere/dir/b.md", "b");
  write("elsewhere/file.md", "f");
  fs::create_directories(root_ / "skill");
  fs::create_directory_symlink(root_ / "elsewhere/dir", root_ / "skill/linked");
  fs::create_symlink(root_ / "elsewhere/file.md", root_ / "skill/file.md");
  const Files expected = {{"file.md", "f"}, {"linked/b.md", "b"}};
  EXPECT_EQ(walked(root_ / "skill"), expected);
}

// A file name with an invalid UTF-8 byte is reported with U+FFFD in its place.
TEST_F(SkillDirTest, WalkReportsInvalidUtf8NamesWithReplacement) {
  write("skill/a\xff.md", "x");
  const Files expected = {{"a\xEF\xBF\xBD.md", "x"}};
  EXPECT_EQ(walked(root_ / "skill"), expected);
}

// Each failure's chain starts with "read" and the offending path, then the system's reason. A FIFO
// is refused as not a regular file, and a directory link back to the skill ends the walk with the
// symbolic link loop error. The {} in each expected text stands for the skill path, filled in by
// fmt::format.
TEST_F(SkillDirTest, WalkFailuresNameThePath) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& skill)> plant;
    std::string expected;  // the chain, outermost first
  };
  const std::vector<Case> cases = {
      {"dangling link",
       [](const fs::path& s) { fs::create_symlink(s / "gone.md", s / "dangling.md"); },
       "read {}/dangling.md / No such file or directory / "},
      {"FIFO", [](const fs::path& s) { ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0); },
       "read {}/pipe / not a regular file / "},
      {"link cycle",
       [](const fs::path& s) {
         fs::create_directories(s / "sub");
         fs::create_directory_symlink(s, s / "sub/loop");
       },
       "read {}/sub/loop / Too many levels of symbolic links / "},
  };
  // The skill directory is rebuilt for each case so earlier plants do not carry over.
  for (const auto& c : cases) {
    const fs::path skill = root_ / "skill";
    fs::remove_all(skill);
    write("skill/SKILL.md", "s");
    c.plant(skill);
    std::string error;
    walked(skill, &error);
    EXPECT_EQ(error, fmt::format(fmt::runtime(c.expected), skill.string())) << c.name;
  }
}

TEST_F(SkillDirTest, WalkFailsOnAnUnreadableSubdirectory) {
  // A process running as root reads directories regardless of their permission bits, so the check
  // would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  write("skill/locked/a.md", "a");
  // With all permissions removed, listing the subdirectory fails.
  fs::permissions(root_ / "skill/locked", fs::perms::none);
  std::string error;
  walked(root_ / "skill", &error);
  EXPECT_EQ(error, "read " + (root_ / "skill/locked").string() + " / Permission denied / ");
}

// An absent path is Missing. A directory without a readable marker is Foreign, and so are a plain
// file, a marker lacking a key, a marker that is not UTF-8 and a marker that is a directory. With
// a valid marker, a marker digest different from the given bundle digest, or no bundle digest at
// all, is Outdated. Files whose digest no longer matches the marker are Modified.
TEST_F(SkillDirTest, ClassifiesByMarkerAndDigest) {
  const std::vector<BundleFile> files = {{"SKILL.md", "body\n"}, {"references/a.md", "a\n"}};
  const std::string bundle = skill_digest(files);
  // A failed classification is reported and treated as Missing, so the remaining expectations
  // still run.
  auto state_of = [&](const fs::path& relative, std::optional<std::string_view> digest) {
    auto installed = classify_installed_skill(root_ / relative, digest);
    EXPECT_TRUE(installed) << relative;
    return installed ? installed->state : SkillState::Missing;
  };

  EXPECT_EQ(state_of("absent", bundle), SkillState::Missing);
  write("unmarked/SKILL.md", "x");
  EXPECT_EQ(state_of("unmarked", bundle), SkillState::Foreign);
  write("a-file", "x");
  EXPECT_EQ(state_of("a-file", bundle), SkillState::Foreign);
  write("bad-marker/.tessavorin-skill.toml", "skill = \"s\"\ndigest = \"d\"\n");
  EXPECT_EQ(state_of("bad-marker", bundle), SkillState::Foreign);
  write("marker-not-utf8/.tessavorin-skill.toml",
        "skill = \"s\"\nversion = \"v\"\ndigest = \"d\"\n# \xff\n");
  EXPECT_EQ(state_of("marker-not-utf8", bundle), SkillState::Foreign);
  fs::create_directories(root_ / "marker-is-dir/.tessavorin-skill.toml");
  EXPECT_EQ(state_of("marker-is-dir", bundle), SkillState::Foreign);

  install("current", files);
  EXPECT_EQ(state_of("current", bundle), SkillState::Current);
  EXPECT_EQ(state_of("current", std::nullopt), SkillState::Outdated);
  EXPECT_EQ(state_of("current", "0000000000000000"), SkillState::Outdated);
  // The version read back is the one write_skill_marker writes itself, not one passed in by
  // install.
  auto marker = classify_installed_skill(root_ / "current", bundle)->marker;
  ASSERT_TRUE(marker);
  EXPECT_EQ(*marker, (SkillMarker{"s", "v20261015", bundle}));

  // System files anywhere do not count; any other added file does.
  write("current/references/.DS_Store", "x");
  write("current/Thumbs.db", "x");
  EXPECT_EQ(state_of("current", bundle), SkillState::Current);
  // Even an empty added file changes the digest and makes the copy Modified.
  write("current/references/empty.md", "");
  EXPECT_EQ(state_of("current", bundle), SkillState::Modified);

  // A link to an installed directory classifies like the directory.
  install("target", files);
  fs::create_directory_symlink(root_ / "target", root_ / "linked");
  EXPECT_EQ(state_of("linked", bundle), SkillState::Current);

  // An upper-case digest in the marker never equals the computed one.
  install("upper", files);
  std::string upper = bundle;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  write("upper/.tessavorin-skill.toml",
        "skill = \"s\"\nversion = \"v\"\ndigest = \"" + upper + "\"\n");
  // The upper-case text matches the bundle digest passed in, but the files' computed digest is
  // lower case and differs from the marker, so the state is Modified.
  EXPECT_EQ(state_of("upper", upper), SkillState::Modified);
}

// Once a marker is found the directory is walked, so a dangling link makes classification fail,
// and the outer message names the unreadable path.
TEST_F(SkillDirTest, ClassifyFailsWhenAMarkedDirectoryCannotBeRead) {
  install("skill", {{"SKILL.md", "x"}});
  fs::create_symlink(root_ / "nowhere", root_ / "skill/dangling");
  auto installed = classify_installed_skill(root_ / "skill", std::nullopt);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message(), "read " + (root_ / "skill/dangling").string());
}

// The marker text is a comment line, then skill, version and digest as quoted strings. Writing
// into a directory that does not exist fails with a message naming the marker path.
TEST_F(SkillDirTest, MarkerFileText) {
  fs::create_directories(root_ / "m");
  ASSERT_TRUE(write_skill_marker(root_ / "m", "tessavorin-cli", "00ff00ff00ff00ff"));
  std::ifstream in(root_ / "m/.tessavorin-skill.toml", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "# Written by `tessavorin agent-skills install`; `tessavorin agent-skills uninstall` "
            "removes it.\nskill = \"tessavorin-cli\"\nversion = \"v20261015\"\ndigest = "
            "\"00ff00ff00ff00ff\"\n");
  auto failed = write_skill_marker(root_ / "missing-dir", "s", "d");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "write " + (root_ / "missing-dir/.tessavorin-skill.toml").string());
}

// Only subdirectories holding a regular marker file are listed, whatever the marker says. A marker
// that is a directory, a directory without a marker and a plain file are skipped. Names are sorted
// by bytes, so "B" comes before "a". A root that does not exist gives an empty list, not an error.
TEST_F(SkillDirTest, ListsMarkedDirectoriesInByteOrder) {
  write("skills/b/.tessavorin-skill.toml", "x");
  write("skills/a/.tessavorin-skill.toml", "not even TOML");
  write("skills/c/SKILL.md", "x");
  fs::create_directories(root_ / "skills/d/.tessavorin-skill.toml");
  write("skills/B/.tessavorin-skill.toml", "x");
  write("skills/plain-file", "x");
  auto names = list_installed_skills(root_ / "skills");
  ASSERT_TRUE(names);
  std::vector<std::string> listed;
  for (const auto& n : *names) listed.push_back(n.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"B", "a", "b"}));

  auto none = list_installed_skills(root_ / "no-such-dir");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// A link given as the skill path is removed as a link, and removing a real skill directory removes
// the links inside it without touching their targets, so outside/keep.md survives.
TEST_F(SkillDirTest, RemovalNeverFollowsLinks) {
  write("outside/keep.md", "keep");
  install("skills/s", {{"SKILL.md", "x"}});
  fs::create_directory_symlink(root_ / "outside", root_ / "skills/s/into-outside");
  fs::create_symlink(root_ / "outside/keep.md", root_ / "skills/s/keep-link.md");
  fs::create_directory_symlink(root_ / "outside", root_ / "skills/link-skill");

  ASSERT_TRUE(remove_skill_path(root_ / "skills/link-skill"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "skills/link-skill")));
  ASSERT_TRUE(remove_skill_path(root_ / "skills/s"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "skills/s")));
  std::ifstream in(root_ / "outside/keep.md");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
}

// replace_skill_dir takes the staged copy, the destination and a place for the previous copy. When
// moving the staged copy in fails, the previous copy is put back at the destination and the
// previous path is left empty. On success the destination holds only the staged files, and both
// the staged and previous paths are gone.
TEST_F(SkillDirTest, ReplacementPutsThePreviousCopyBackWhenTheMoveFails) {
  install("skills/s", {{"SKILL.md", "old"}});
  // The staged copy does not exist, so the move into place fails.
  auto result =
      replace_skill_dir(root_ / "no-staging", root_ / "skills/s", root_ / ".previous-s");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), fmt::format("move {} to {}", (root_ / "no-staging").string(),
                                                  (root_ / "skills/s").string()));
  // Outdated here means the old marker is back in place, since no bundle digest was given.
  EXPECT_EQ(classify_installed_skill(root_ / "skills/s", std::nullopt)->state,
            SkillState::Outdated);
  EXPECT_FALSE(fs::exists(root_ / ".previous-s"));

  write("staged/SKILL.md", "new");
  ASSERT_TRUE(replace_skill_dir(root_ / "staged", root_ / "skills/s", root_ / ".previous-s"));
  EXPECT_TRUE(fs::exists(root_ / "skills/s/SKILL.md"));
  EXPECT_FALSE(fs::exists(root_ / "skills/s/.tessavorin-skill.toml"));
  EXPECT_FALSE(fs::exists(root_ / ".previous-s"));
  EXPECT_FALSE(fs::exists(root_ / "staged"));
}

// ---- command values ----

TEST(AgentSkillsCommandValue, Conversion) {
  using testing::command_value;
  auto install = std::get<AgentSkillsCommand::Install>(
      command_value<AgentSkillsCommand>({"agent-skills", "install"}).command);
  // Install with no flags has no targets, no project scope and no force.
  EXPECT_TRUE(install.target_args.targets.empty());
  EXPECT_FALSE(install.target_args.project);
  EXPECT_FALSE(install.force);

  auto repeated = std::get<AgentSkillsCommand::Install>(
      command_value<AgentSkillsCommand>({"agent-skills", "install", "--target", "claude",
                                         "--target", "claude", "--project", "--force"})
          .command);
  // A repeated target is kept twice, in the order given, rather than merged.
  EXPECT_EQ(repeated.target_args.targets,
            (std::vector<SkillTarget>{SkillTarget::Claude, SkillTarget::Claude}));
  EXPECT_TRUE(repeated.target_args.project);
  EXPECT_TRUE(repeated.force);

  auto status = std::get<AgentSkillsCommand::Status>(
      command_value<AgentSkillsCommand>(
          {"agent-skills", "status", "--target", "agents", "--target", "all"})
          .command);
  // "all" stays its own value beside the other targets instead of being expanded.
  EXPECT_EQ(status.target_args.targets,
            (std::vector<SkillTarget>{SkillTarget::Agents, SkillTarget::All}));

  // list carries no options of its own.
  EXPECT_TRUE(std::holds_alternative<AgentSkillsCommand::List>(
      command_value<AgentSkillsCommand>({"agent-skills", "list"}).command));
  auto uninstall = std::get<AgentSkillsCommand::Uninstall>(
      command_value<AgentSkillsCommand>({"agent-skills", "uninstall", "--force"}).command);
  EXPECT_TRUE(uninstall.force);
}

}  // namespace
}  // namespace tessavorin
