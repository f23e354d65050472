/*
 * Reads, renders and writes the TOML configuration and credentials files. Rendering quotes values
 * and profile names through toml_string and toml_key. Parsing uses toml++ and decodes each profile
 * in table or array form, with type errors that name the value and its position. Loading reads the
 * whole file as UTF-8 text, and a missing file gives an empty structure. Saving creates the
 * directory, renders the text and replaces the file through a temporary file beside the target,
 * after following symbolic links. Credentials are written with mode 0600 and set to 0600 again
 * after the rename.
 */
#include "config/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include <toml++/toml.h>

#include "support/stale_temps.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Writing TOML text

std::expected<std::string, std::string> toml_string(std::string_view value) {
  // Invalid UTF-8 is refused up front. The loop below then copies multi-byte sequences byte by
  // byte, unchanged.
  if (!text::is_valid_utf8(value)) return std::unexpected("text is not valid UTF-8");
  std::string out = "\"";
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

namespace {

bool is_bare_key(std::string_view key) {
  // An empty key is not bare, so it is written quoted as "".
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::expected<std::string, std::string> toml_key(std::string_view key) {
  if (is_bare_key(key)) return std::string(key);
  return toml_string(key);
}

// Appends `KEY = "VALUE"\n`.
std::expected<void, std::string> append_pair(std::string& out, std::string_view key,
                                             std::string_view value) {
  auto quoted = toml_string(value);
  if (!quoted) return std::unexpected(quoted.error());
  // `key` is inserted unquoted, so callers pass fixed bare names.
  out += fmt::format("{} = {}\n", key, *quoted);
  return {};
}

// Appends the table header of one profile, after an empty line unless it opens the file.
std::expected<void, std::string> append_profile_header(std::string& out, std::string_view name) {
  auto key = toml_key(name);
  if (!key) return std::unexpected(key.error());
  // For example, a profile named "my team" gives [profiles."my team"], and "work" gives
  // [profiles.work].
  if (!out.empty()) out += '\n';
  out += fmt::format("[profiles.{}]\n", *key);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Decoding TOML documents

std::string at(const toml::node& node) {
  const auto& begin = node.source().begin;
  // A zero begin line means the node carries no source position, so no location suffix is added.
  if (begin.line == 0) return {};
  return fmt::format(" at line {}, column {}", begin.line, begin.column);
}

// What a node holds, in the words of a type error.
std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: {
      // The string is shown as TOML would quote it, for example string "abc".
      auto quoted = toml_string(node.as_string()->get());
      return "string " + (quoted ? *quoted : std::string("(invalid UTF-8)"));
    }
    case toml::node_type::integer:
      return fmt::format("integer `{}`", node.as_integer()->get());
    case toml::node_type::floating_point:
      return fmt::format("floating point `{}`", node.as_floating_point()->get());
    case toml::node_type::boolean:
      return fmt::format("boolean `{}`", node.as_boolean()->get());
    case toml::node_type::array: return "sequence";
    case toml::node_type::table: return "map";
    // Any other node type is described as a datetime.
    default: return "datetime";
  }
}

std::string type_error(const toml::node& node, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}{}", describe(node), expected, at(node));
}

using Decoded = std::expected<void, std::string>;

Decoded decode_string(const toml::node& node, std::string& out) {
  if (const auto* s = node.as_string()) {
    out = s->get();
    return {};
  }
  return std::unexpected(type_error(node, "a string"));
}

Decoded decode_optional_string(const toml::node* node, std::optional<std::string>& out) {
  // An absent node leaves `out` untouched, so it keeps whatever it held.
  if (node == nullptr) return {};
  std::string value;
  if (auto r = decode_string(*node, value); !r) return r;
  // `out` is assigned only after the value has decoded, so a type error leaves it as it was.
  out = std::move(value);
  return {};
}

Decoded decode_profile_config(const toml::node& node, ProfileConfig& out) {
  if (const auto* table = node.as_table()) {
    if (auto r = decode_optional_string(table->get("base_url"), out.base_url); !r) return r;
    return decode_optional_string(table->get("workspace"), out.workspace);
  }
  if (const auto* array = node.as_array()) {
    // Array form: base URL, then workspace; missing trailing values are absent.
    if (auto r = decode_optional_string(array->get(0), out.base_url); !r) return r;
    return decode_optional_string(array->get(1), out.workspace);
  }
  return std::unexpected(type_error(node, "struct ProfileConfig"));
}

Decoded decode_profile_credentials(const toml::node& node, ProfileCredentials& out) {
  if (const auto* table = node.as_table()) {
    const toml::node* api_key = table->get("api_key");
    // Both fields are checked for presence before either is decoded. So a missing login_method is
    // reported even when api_key has the wrong type.
    if (api_key == nullptr) return std::unexpected("missing field `api_key`" + at(node));
    const toml::node* login_method = table->get("login_method");
    if (login_method == nullptr) return std::unexpected("missing field `login_method`" + at(node));
    if (auto r = decode_string(*api_key, out.api_key); !r) return r;
    return decode_string(*login_method, out.login_method);
  }
  if (const auto* array = node.as_array()) {
    // Array form: API key, then login method; further values are ignored.
    if (array->size() < 2) {
      return std::unexpected(fmt::format(
          "invalid length {}, expected struct ProfileCredentials with 2 elements{}",
          array->size(), at(node)));
    }
    if (auto r = decode_string(*array->get(0), out.api_key); !r) return r;
    return decode_string(*array->get(1), out.login_method);
  }
  return std::unexpected(type_error(node, "struct ProfileCredentials"));
}

template <class Entry, class DecodeEntry>
Decoded decode_profiles(const toml::table& top, std::map<std::string, Entry>& out,
                        DecodeEntry decode_entry) {
  const toml::node* node = top.get("profiles");
  if (node == nullptr) return {};
  const auto* table = node->as_table();
  // A "profiles" key that is not a table is a type error. A missing one leaves the map empty.
  if (table == nullptr) return std::unexpected(type_error(*node, "a map"));
  for (const auto& [key, value] : *table) {
    Entry entry;
    // Entries are decoded in the table's order. The first entry that fails stops the decode and
    // returns its error.
    if (auto r = decode_entry(value, entry); !r) return r;
    out.emplace(std::string(key.str()), std::move(entry));
  }
  return {};
}

// Parses TOML text; `path` only names the file in errors.
CoreResult<toml::table> parse_toml(std::string_view text, const fs::path& path) {
  try {
    return toml::parse(text, path.string());
  } catch (const toml::parse_error& e) {
    // The toml++ parse error becomes a Toml error for `path`, with the position of the error
    // appended.
    const auto& begin = e.source().begin;
    return std::unexpected(CoreError(core_error::Toml{
        path, fmt::format("{} at line {}, column {}", e.description(), begin.line, begin.column)}));
  }
}

CoreError toml_error(const fs::path& path, std::string message) {
  return core_error::Toml{path, std::move(message)};
}

CoreError io_error(std::string action, const fs::path& path, int err) {
  return core_error::Io{std::move(action), path, OsError::from_errno(err)};
}

// ---------------------------------------------------------------------------------------------
// Files

// The whole file as text; nullopt when it (or a directory on its way) does not exist.
CoreResult<std::optional<std::string>> read_text_file(const fs::path& path) {
  struct stat status {};
  // stat runs first, so a missing file, or a missing directory on its path, gives nullopt instead
  // of an error.
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return std::unexpected(io_error("read", path, errno));
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error("read", path, errno));
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close can overwrite it.
      int err = errno;
      ::close(fd);
      return std::unexpected(io_error("read", path, err));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The content is checked once it is read in full. Invalid UTF-8 is an Io error with EILSEQ
  // rather than a TOML error.
  if (!text::is_valid_utf8(content)) {
    return std::unexpected(CoreError(core_error::Io{
        "read", path, OsError{EILSEQ, "stream did not contain valid UTF-8"}}));
  }
  return std::optional<std::string>(std::move(content));
}

// The file a write to `path` lands in: symbolic links are followed, so that a configuration
// file linked from elsewhere is updated where it lives instead of being replaced by a copy.
fs::path write_target(const fs::path& path) {
  fs::path target = path;
  // At most 32 links are followed, so a loop of links still ends, and the path reached by then is
  // returned.
  for (int hops = 0; hops < 32; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    fs::path link = fs::read_symlink(target, ec);
    // If a link cannot be read, the link's own path is taken as the target.
    if (ec) return target;
    // A relative link is resolved from the link's own directory. For example, dir/config.toml
    // pointing to ../shared/config.toml gives dir/../shared/config.toml.
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of zero bytes would loop forever, so it is reported as EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A temporary file of `target` is named ".NAME.PID.RANDOM.tmp", after the process writing it.
std::string temp_prefix(const fs::path& target) {
  // For example, the target credentials.toml gives the prefix ".credentials.toml.".
  return fmt::format(".{}.", target.filename().string());
}

// The writer's process id in the name of a temporary file of the file called `prefix`, or
// nothing when `name` is no such name.
std::optional<pid_t> temp_writer(std::string_view name, std::string_view prefix) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view middle = name.substr(prefix.size());
  middle.remove_suffix(kSuffix.size());
  auto dot = middle.find('.');
  // The middle part must be PID.RANDOM, with something after the first dot. For example,
  // ".config.toml.4242.0a1b2c3d.tmp" gives the middle "4242.0a1b2c3d", and "4242" goes to
  // parse_pid.
  if (dot == std::string_view::npos || dot + 1 == middle.size()) return std::nullopt;
  auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // The random part must be hex digits only. Any other name in the directory is left alone.
  if (!std::ranges::all_of(middle.substr(dot + 1), is_hex)) return std::nullopt;
  return parse_pid(middle.substr(0, dot));
}

// Removes the temporary files of `target` whose writer is gone (one of credentials.toml holds a
// key).
void remove_stale_config_temps(const fs::path& target) {
  // A target given as a bare file name lives in the current directory.
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = temp_prefix(target);
  remove_stale_temps(dir, [&](std::string_view name) { return temp_writer(name, prefix); });
}

// Opens a new, uniquely named file beside `target` with `mode` (before the umask).
int create_temp_beside(const fs::path& target, mode_t mode, fs::path& temp) {
  std::random_device random;
  // Up to 16 names are tried. Only EEXIST leads to another attempt; any other open error is
  // returned at once with errno set.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The random value is printed as at least eight hex digits, a form that temp_writer accepts.
    temp = target.parent_path() /
           fmt::format("{}{}.{:08x}.tmp", temp_prefix(target), ::getpid(), random());
    // O_EXCL fails with EEXIST when the name already exists, so an existing file is never opened
    // and written over.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Replaces `path` whole with `content`. The text is written to a temporary file in the same
// directory, flushed to disk and renamed over the target, so an interrupted write leaves either
// the old or the new file. `mode` is the permission of a new file (before the umask); an
// existing file keeps its own unless `force_mode` is set. Stale temporary files of the target
// are removed first.
CoreResult<void> replace_file(const fs::path& path, std::string_view content, mode_t mode,
                              bool force_mode) {
  // Links are resolved first, so the temporary file and the rename sit in the real file's
  // directory and the file is replaced where it lives.
  fs::path target = write_target(path);
  remove_stale_config_temps(target);
  struct stat existing {};
  // Only an existing regular file lends its permission bits. A new file, or anything that is not a
  // regular file, gets `mode`.
  bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  fs::path temp;
  int fd = create_temp_beside(target, mode, temp);
  if (fd < 0) return std::unexpected(io_error("write", path, errno));
  // Each failure after the temporary file exists closes and removes it before returning.
  auto fail_with = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(io_error("write", path, err));
  };
  if (force_mode) {
    // fchmod ignores the umask, so with force_mode the file gets exactly `mode`.
    if (::fchmod(fd, mode) != 0) return fail_with(errno);
  } else if (exists) {
    // The mask 07777 keeps the old file's permission bits, including the setuid, setgid and sticky
    // bits.
    if (::fchmod(fd, existing.st_mode & 07777) != 0) return fail_with(errno);
  }
  if (!write_all(fd, content)) return fail_with(errno);
  // fsync runs before the rename, so the new content is on disk before the name points at it.
  if (::fsync(fd) != 0) return fail_with(errno);
  // close is checked too. On failure only the temporary file is removed, because fd is already
  // released.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(io_error("write", path, err));
  }
  // rename swaps in the new file in one step. The old file stays in place if the rename fails.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(io_error("write", path, err));
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  if (int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                       O_RDONLY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // Success is reported even when the directory could not be opened or synced.
  return {};
}

CoreResult<void> create_config_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(io_error("create", dir, ec.value()));
  return {};
}

}  // namespace

// -------------------------------------------------------------------------------------------------

std::expected<std::string, std::string> render_file_config(const FileConfig& config) {
  std::string out;
  if (config.active_profile) {
    if (auto r = append_pair(out, "active_profile", *config.active_profile); !r) {
      return std::unexpected(r.error());
    }
  }
  // Profiles come out in the map's key order. Each header is followed only by the values that are
  // set.
  for (const auto& [name, profile] : config.profiles) {
    if (auto r = append_profile_header(out, name); !r) return std::unexpected(r.error());
    if (profile.base_url) {
      if (auto r = append_pair(out, "base_url", *profile.base_url); !r) {
        return std::unexpected(r.error());
      }
    }
    if (profile.workspace) {
      if (auto r = append_pair(out, "workspace", *profile.workspace); !r) {
        return std::unexpected(r.error());
      }
    }
  }
  // An empty profile map still writes an empty [profiles] table, after a blank line when
  // active_profile was written.
  if (config.profiles.empty()) {
    if (!out.empty()) out += '\n';
    out += "[profiles]\n";
  }
  return out;
}

std::expected<std::string, std::string> render_credentials_file(const CredentialsFile& credentials) {
  std::string out;
  for (const auto& [name, entry] : credentials.profiles) {
    if (auto r = append_profile_header(out, name); !r) return std::unexpected(r.error());
    // Both credential values are always written, even when empty.
    if (auto r = append_pair(out, "api_key", entry.api_key); !r) return std::unexpected(r.error());
    if (auto r = append_pair(out, "login_method", entry.login_method); !r) {
      return std::unexpected(r.error());
    }
  }
  // With no profiles, the file holds only an empty [profiles] table.
  if (credentials.profiles.empty()) out += "[profiles]\n";
  return out;
}

CoreResult<FileConfig> parse_file_config(std::string_view text, const fs::path& path) {
  auto top = TRY(parse_toml(text, path));
  FileConfig config;
  // Decode errors are wrapped as Toml errors naming the file. Syntax errors already come back as
  // Toml errors from parse_toml.
  if (auto r = decode_optional_string(top.get("active_profile"), config.active_profile); !r) {
    return std::unexpected(toml_error(path, r.error()));
  }
  if (auto r = decode_profiles(top, config.profiles, decode_profile_config); !r) {
    return std::unexpected(toml_error(path, r.error()));
  }
  return config;
}

CoreResult<CredentialsFile> parse_credentials_file(std::string_view text, const fs::path& path) {
  auto top = TRY(parse_toml(text, path));
  CredentialsFile credentials;
  if (auto r = decode_profiles(top, credentials.profiles, decode_profile_credentials); !r) {
    return std::unexpected(toml_error(path, r.error()));
  }
  return credentials;
}

CoreResult<FileConfig> load_file_config(const fs::path& config_file) {
  auto content = TRY(read_text_file(config_file));
  // A missing file reads as an empty config, not as an error.
  if (!content) return FileConfig{};
  return parse_file_config(*content, config_file);
}

CoreResult<CredentialsFile> load_credentials_file(const fs::path& credentials_file) {
  auto content = TRY(read_text_file(credentials_file));
  if (!content) return CredentialsFile{};
  return parse_credentials_file(*content, credentials_file);
}

CoreResult<void> save_file_config(const ConfigPaths& paths, const FileConfig& config) {
  TRY(create_config_dir(paths.dir));
  auto text = render_file_config(config);
  if (!text) return std::unexpected(toml_error(paths.config_file, text.error()));
  // A new config file gets 0666 before the umask, while an existing one keeps its own mode.
  return replace_file(paths.config_file, *text, 0666, /*force_mode=*/false);
}

namespace {

CoreResult<void> write_credentials_text(const ConfigPaths& paths, std::string_view text) {
  // The file is created with mode 0600 before any key is written into it.
  TRY(replace_file(paths.credentials_file, text, 0600, /*force_mode=*/true));
  // The mode is set once more by path after the rename, retrying on EINTR. A failure here is
  // reported even though the new text is already in place.
  while (::chmod(paths.credentials_file.c_str(), 0600) != 0) {
    if (errno != EINTR) return std::unexpected(io_error("chmod", paths.credentials_file, errno));
  }
  return {};
}

}  // namespace

CoreResult<void> save_credentials_file(const ConfigPaths& paths,
                                       const CredentialsFile& credentials) {
  TRY(create_config_dir(paths.dir));
  auto text = render_credentials_file(credentials);
  if (!text) return std::unexpected(toml_error(paths.credentials_file, text.error()));
  return write_credentials_text(paths, *text);
}

CoreResult<std::optional<std::string>> read_config_text(const fs::path& file) {
  return read_text_file(file);
}

CoreResult<void> restore_credentials_file(const ConfigPaths& paths,
                                          const std::optional<std::string>& text) {
  // Saved text is rewritten through the same 0600 path. Without text, the file is removed, and a
  // file already gone counts as done.
  if (text) return write_credentials_text(paths, *text);
  const fs::path target = write_target(paths.credentials_file);
  // The target reached through the links is removed, so a symbolic link named by the paths stays
  // in place.
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(io_error("remove", paths.credentials_file, errno));
  }
  return {};
}

}  // namespace tessavorin
