#pragma once
// Skill directories on disk: reading an installed skill's files, its marker file, its state
// against the bundle, the marked directories of a skills directory, and replacing or removing a
// skill directory without ever following a symbolic link into something else.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tessavorin {

// The marker file directly inside every installed skill directory.
inline constexpr std::string_view kSkillMarkerFile = ".tessavorin-skill.toml";
// Its first line.
inline constexpr std::string_view kSkillMarkerComment =
    "# Written by `tessavorin agent-skills install`; `tessavorin agent-skills uninstall` removes "
    "it.";

// One file read from a skill directory: its path relative to the skill's directory ("/" as
// separator, invalid UTF-8 replaced by U+FFFD) and its bytes.
struct WalkedFile {
  std::string path;
  std::string content;
};

// Appends every regular file below `dir` (links followed) to `out`, in directory-listing order,
// with paths relative to `root`. ".DS_Store" and "Thumbs.db" are skipped at any depth, the marker
// file at the top level of `root`. Anything that is not a directory or a regular file (a FIFO,
// a socket, a device, a dangling link) and a directory link back into its own ancestors fail with
// "read {path}", as does any listing or read failure.
Result<void> walk_skill_dir(const std::filesystem::path& root, const std::filesystem::path& dir,
                            std::vector<WalkedFile>& out);

struct SkillMarker {
  std::string skill;
  std::string version;
  std::string digest;
  bool operator==(const SkillMarker&) const = default;
};

// Writes `dir`/.tessavorin-skill.toml: the comment line, then `skill`, `version` (the program's
// version) and `digest` in this order. Fails with "encode skill marker" or "write {}".
Result<void> write_skill_marker(const std::filesystem::path& dir, std::string_view skill,
                                std::string_view digest);
// A marker's text: any TOML whose top-level table has the three keys as strings.
std::optional<SkillMarker> read_skill_manifest(std::string_view toml_text);

enum class SkillState { Missing, Foreign, Current, Outdated, Modified };
std::string_view skill_state_word(SkillState state);

struct InstalledSkill {
  SkillState state = SkillState::Missing;
  std::optional<SkillMarker> marker;  // for current, outdated and modified
};

// The state of the skill directory `dir` against the digest of the bundle's copy of the skill
// (none: the program carries no skill of that name). Fails only when the files of a marked
// directory cannot be read.
Result<InstalledSkill> classify_installed_skill(const std::filesystem::path& dir,
                                                std::optional<std::string_view> bundle_digest);

// A sub-directory of a skills directory that holds a marker file.
struct InstalledName {
  std::string name;                 // the directory's name, invalid UTF-8 replaced by U+FFFD
  std::filesystem::path file_name;  // the name as it is on disk
};
// The marked sub-directories of `skills_dir`, in ascending byte order of their names; empty when
// `skills_dir` is not a directory. Fails with "read {}" when it cannot be listed.
Result<std::vector<InstalledName>> list_installed_skills(const std::filesystem::path& skills_dir);

// Writes `content` to `path`, creating or truncating the file (mode 0666 less the umask).
// Fails with "write {}".
Result<void> write_skill_file(const std::filesystem::path& path, std::string_view content);

// Removes whatever is at `path` with everything in it. A symbolic link there, or anywhere below,
// is removed as the link itself, never followed. Fails with "remove {}".
Result<void> remove_skill_path(const std::filesystem::path& path);

// Puts the complete skill directory `staged` in place of `dir`. An existing `dir` is first moved
// aside to `aside` and removed only once the new copy is in place; when the move fails it is put
// back, so a failed replacement never leaves the skill missing. Fails with "remove {}" or
// "move {} to {}".
Result<void> replace_skill_dir(const std::filesystem::path& staged,
                               const std::filesystem::path& dir,
                               const std::filesystem::path& aside);

}  // namespace tessavorin
