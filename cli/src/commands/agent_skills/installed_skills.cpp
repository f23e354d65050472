/*
 * Reads, writes and replaces installed skill directories on disk. list_installed_skills finds the
 * sub-directories that hold a marker file. classify_installed_skill reads a directory's marker,
 * walks its files through walk_skill_dir, recomputes skill_digest over them and compares the
 * result with the marker's digest and the bundle's. The installer builds a copy with
 * write_skill_file and write_skill_marker, swaps it in with replace_skill_dir, and deletes
 * directories with remove_skill_path. Raw POSIX open and stat are used wherever following links
 * and refusing non-regular files must be controlled exactly.
 */
#include "commands/agent_skills/installed_skills.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <toml++/toml.h>

#include "commands/agent_skills/skill_bundle.hpp"
#include "config/files.hpp"
#include "support/text.hpp"
#include "tree/version.hpp"

namespace tessavorin {

namespace fs = std::filesystem;

namespace {

// An error "{action} {path}" over `cause`.
std::unexpected<Error> failed(std::string cause, std::string_view action, const fs::path& path) {
  return std::unexpected(Error(std::move(cause)).context(fmt::format("{} {}", action,
                                                                      path.string())));
}
// An error "move {from} to {to}" over `cause`.
std::unexpected<Error> move_failed(std::string cause, const fs::path& from, const fs::path& to) {
  return std::unexpected(Error(std::move(cause)).context(fmt::format("move {} to {}",
                                                                      from.string(), to.string())));
}

std::unexpected<Error> failed_errno(int err, std::string_view action, const fs::path& path) {
  return failed(OsError::from_errno(err).text, action, path);
}

// The whole content of a regular file (links followed). Anything else fails without being
// opened for long: a FIFO would never deliver an end of file, a device may act on being opened.
std::expected<std::string, int> read_regular_file(const fs::path& path) {
  // O_NONBLOCK keeps opening a FIFO with no writer from blocking; fstat then checks the type of
  // the file actually opened, not a path that could change in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // A file that is not regular is reported as EINVAL, which read_failure_text turns into "not a
    // regular file".
    const int err = S_ISREG(status.st_mode) ? errno : EINVAL;
    ::close(fd);
    return std::unexpected(err);
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    // Interrupted reads are retried; a zero-byte read is the end of file.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(err);
    }
  }
  ::close(fd);
  return content;
}

// The text of a read failure of `read_regular_file`: EINVAL there means "not a regular file".
std::string read_failure_text(int err) {
  return err == EINVAL ? std::string("not a regular file") : OsError::from_errno(err).text;
}

// The metadata of `path` following links; nullopt with errno set when it cannot be queried.
std::optional<struct stat> stat_following(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool exists_without_following(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Identifies a directory by device and inode, so the same directory reached through a link
// compares equal.
struct DirId {
  dev_t device;
  ino_t inode;
  bool operator==(const DirId&) const = default;
};

bool is_skipped_name(const fs::path& name) {
  return name == ".DS_Store" || name == "Thumbs.db";
}

// The relative path of `path` below `root`: its components as text, joined with "/".
std::string relative_text(const fs::path& root, const fs::path& path) {
  std::string out;
  for (const auto& part : path.lexically_relative(root)) {
    if (!out.empty()) out += '/';
    out += text::utf8_lossy(part.native());
  }
  return out;
}

Result<void> walk(const fs::path& root, const fs::path& dir, std::vector<DirId>& ancestors,
                  std::vector<WalkedFile>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return failed(ec.message(), "read", dir);
  // An error while advancing ends the loop and is reported after it, as a listing failure.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path name = it->path().filename();
    if (is_skipped_name(name)) continue;
    const fs::path path = dir / name;
    // stat follows links: a link to a file is read as that file, and a dangling link fails here
    // with errno from stat.
    const auto status = stat_following(path);
    if (!status) return failed_errno(errno, "read", path);
    if (S_ISDIR(status->st_mode)) {
      const DirId id{status->st_dev, status->st_ino};
      // A link back to a directory being walked would repeat forever.
      if (std::ranges::find(ancestors, id) != ancestors.end()) {
        return failed_errno(ELOOP, "read", path);
      }
      ancestors.push_back(id);
      TRY(walk(root, path, ancestors, out));
      ancestors.pop_back();
      continue;
    }
    std::string relative = relative_text(root, path);
    // The marker is skipped only at the top: in a sub-directory the relative text is
    // "sub/.tessavorin-skill.toml" and the file is read like any other.
    if (relative == kSkillMarkerFile) continue;
    if (!S_ISREG(status->st_mode)) return failed("not a regular file", "read", path);
    auto content = read_regular_file(path);
    if (!content) return failed(read_failure_text(content.error()), "read", path);
    out.push_back({std::move(relative), std::move(*content)});
  }
  if (ec) return failed(ec.message(), "read", dir);
  return {};
}

}  // namespace

// The starting directory's identity is seeded so that a link back to it is caught; when stat fails
// the seed is skipped and the listing in walk reports the failure.
Result<void> walk_skill_dir(const fs::path& root, const fs::path& dir,
                            std::vector<WalkedFile>& out) {
  std::vector<DirId> ancestors;
  if (const auto status = stat_following(dir)) ancestors.push_back({status->st_dev, status->st_ino});
  return walk(root, dir, ancestors, out);
}

Result<void> write_skill_marker(const fs::path& dir, std::string_view skill,
                                std::string_view digest) {
  // Each value goes through toml_string, giving lines such as `skill = "name"` in the order skill,
  // version, digest; an encoding failure stops before anything is written.
  std::string text(kSkillMarkerComment);
  text += '\n';
  for (const auto& [key, value] : {std::pair<std::string_view, std::string_view>{"skill", skill},
                                   {"version", kCliVersion},
                                   {"digest", digest}}) {
    auto quoted = toml_string(value);
    if (!quoted) return std::unexpected(Error(quoted.error()).context("encode skill marker"));
    text += fmt::format("{} = {}\n", key, *quoted);
  }
  const fs::path path = dir / kSkillMarkerFile;
  return write_skill_file(path, text);
}

// Parse errors give nullopt instead of an exception; extra keys are ignored.
std::optional<SkillMarker> read_skill_manifest(std::string_view toml_text) {
  toml::table table;
  try {
    table = toml::parse(toml_text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const auto skill = table["skill"].value<std::string>();
  const auto version = table["version"].value<std::string>();
  const auto digest = table["digest"].value<std::string>();
  // The string checks come after the lookups but before any dereference, so a missing or
  // non-string key gives nullopt.
  if (!table["skill"].is_string() || !table["version"].is_string() ||
      !table["digest"].is_string()) {
    return std::nullopt;
  }
  return SkillMarker{*skill, *version, *digest};
}

std::string_view skill_state_word(SkillState state) {
  switch (state) {
    case SkillState::Missing: return "missing";
    case SkillState::Foreign: return "foreign";
    case SkillState::Current: return "current";
    case SkillState::Outdated: return "outdated";
    case SkillState::Modified: return "modified";
  }
  // Reached only by a value outside the enumerators.
  return "missing";
}

Result<InstalledSkill> classify_installed_skill(const fs::path& dir,
                                                std::optional<std::string_view> bundle_digest) {
  // A failed stat (nothing there, or a dangling link) means Missing; a plain file at that path
  // passes stat, fails the marker read and becomes Foreign.
  if (!stat_following(dir)) return InstalledSkill{SkillState::Missing, std::nullopt};
  const auto text = read_regular_file(dir / kSkillMarkerFile);
  // A marker that cannot be read as a regular file, or is not valid UTF-8, makes the directory
  // Foreign, as does one that does not parse.
  if (!text || !text::is_valid_utf8(*text)) return InstalledSkill{SkillState::Foreign, {}};
  auto marker = read_skill_manifest(*text);
  if (!marker) return InstalledSkill{SkillState::Foreign, std::nullopt};

  std::vector<WalkedFile> files;
  TRY(walk_skill_dir(dir, dir, files));
  // Sorting by path recreates the bundle's order: the bundle table is in ascending byte order and
  // one skill's paths share their prefix, so the digest sees the files in the order used at
  // install time.
  std::ranges::sort(files, [](const WalkedFile& a, const WalkedFile& b) {
    return std::tie(a.path, a.content) < std::tie(b.path, b.content);
  });
  // The views borrow from `files`, which lives until the digest is computed.
  std::vector<BundleFile> views;
  views.reserve(files.size());
  for (const WalkedFile& file : files) views.push_back({file.path, file.content});

  // The disk digest is checked first: differing from the marker means Modified, even when the
  // bundle matches. Equal to the marker and the marker equal to the bundle means Current; anything
  // else, including no bundle digest, stays Outdated.
  SkillState state = SkillState::Outdated;
  if (skill_digest(views) != marker->digest) {
    state = SkillState::Modified;
  } else if (bundle_digest && *bundle_digest == marker->digest) {
    state = SkillState::Current;
  }
  return InstalledSkill{state, std::move(marker)};
}

// A missing skills directory, or one that is not a directory, gives an empty list rather than an
// error.
Result<std::vector<InstalledName>> list_installed_skills(const fs::path& skills_dir) {
  std::vector<InstalledName> names;
  const auto status = stat_following(skills_dir);
  if (!status || !S_ISDIR(status->st_mode)) return names;
  std::error_code ec;
  fs::directory_iterator it(skills_dir, ec);
  // The loop stops at the first iterator error, reported after it.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    const auto marker = stat_following(skills_dir / name / kSkillMarkerFile);
    // The marker must resolve to a regular file; a directory or FIFO of that name does not mark
    // the entry.
    if (marker && S_ISREG(marker->st_mode)) names.push_back({text::utf8_lossy(name.native()), name});
  }
  if (ec) return failed(ec.message(), "read", skills_dir);
  // The on-disk name breaks ties between two names whose lossy text is equal.
  std::ranges::sort(names, [](const InstalledName& a, const InstalledName& b) {
    return std::tie(a.name, a.file_name.native()) < std::tie(b.name, b.file_name.native());
  });
  return names;
}

Result<void> write_skill_file(const fs::path& path, std::string_view content) {
  // O_TRUNC lets a rewrite of an existing file replace its whole content.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failed_errno(errno, "write", path);
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    // Short writes are continued from where they stopped; interrupted writes are retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return failed_errno(err, "write", path);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  // A failing close is reported as a write failure too.
  if (::close(fd) != 0) return failed_errno(errno, "write", path);
  return {};
}

Result<void> remove_skill_path(const fs::path& path) {
  // remove_all looks at `path` and everything below without following links: a link is removed
  // as the link, never descended into.
  std::error_code ec;
  // Anything nested inside `path` goes with it; a missing path is not an error.
  fs::remove_all(path, ec);
  if (ec) return failed(ec.message(), "remove", path);
  return {};
}

Result<void> replace_skill_dir(const fs::path& staged, const fs::path& dir,
                               const fs::path& aside) {
  std::error_code ec;
  // symlink_status is used so that a link at `dir` counts as present and is moved aside itself.
  const bool had_previous = exists_without_following(dir);
  if (had_previous) {
    // A stale `aside` from an interrupted run is removed first, since renaming a directory onto a
    // non-empty directory fails.
    if (exists_without_following(aside)) TRY(remove_skill_path(aside));
    fs::rename(dir, aside, ec);
    if (ec) return move_failed(ec.message(), dir, aside);
  }
  fs::rename(staged, dir, ec);
  if (ec) {
    const std::string cause = ec.message();
    if (had_previous) {
      std::error_code restore;
      // The restore's own error is not reported; the failure of the move is.
      fs::rename(aside, dir, restore);
    }
    return move_failed(cause, staged, dir);
  }
  // A failure here is reported even though the new copy is already in place.
  if (had_previous) TRY(remove_skill_path(aside));
  return {};
}

}  // namespace tessavorin
