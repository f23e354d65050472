#pragma once
// config.toml and credentials.toml: their records, reading and whole-file writing.
//
// Callers read a file, change the record in memory and write the whole record back; nothing is
// cached between calls.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/paths.hpp"
#include "support/error.hpp"

namespace tessavorin {

// One profile of config.toml.
struct ProfileConfig {
  std::optional<std::string> base_url;
  std::optional<std::string> workspace;
  bool operator==(const ProfileConfig&) const = default;
};

// The content of config.toml. Profiles are ordered by name, byte by byte.
struct FileConfig {
  std::optional<std::string> active_profile;
  std::map<std::string, ProfileConfig> profiles;
  bool operator==(const FileConfig&) const = default;
};

// One profile of credentials.toml.
struct ProfileCredentials {
  std::string api_key;
  std::string login_method;
  bool operator==(const ProfileCredentials&) const = default;
};

// The content of credentials.toml.
struct CredentialsFile {
  std::map<std::string, ProfileCredentials> profiles;
  bool operator==(const CredentialsFile&) const = default;
};

// A missing file (or a missing directory on its way) reads as the empty record; any other
// failure to read is an error, so that a following write cannot drop profiles that were merely
// unreadable.
CoreResult<FileConfig> load_file_config(const std::filesystem::path& config_file);
CoreResult<CredentialsFile> load_credentials_file(const std::filesystem::path& credentials_file);

// Creates the directory when needed and replaces the file whole: the text goes to a temporary
// file beside it, is flushed to disk and renamed into place. An existing config.toml keeps its
// permissions; credentials.toml is created with mode 0600 and left with mode 0600. Each write
// first removes the file's temporary files that writers which no longer run left behind.
CoreResult<void> save_file_config(const ConfigPaths& paths, const FileConfig& config);
CoreResult<void> save_credentials_file(const ConfigPaths& paths, const CredentialsFile& credentials);

// A file's text as it is on disk (checked to be UTF-8), nullopt when it does not exist; and
// credentials.toml put back to such a text, written as save_credentials_file writes, or
// removed when there was none.
CoreResult<std::optional<std::string>> read_config_text(const std::filesystem::path& file);
CoreResult<void> restore_credentials_file(const ConfigPaths& paths,
                                          const std::optional<std::string>& text);

// The TOML text of each file, in the fixed shape the program writes. Fails (with the reason)
// only for text that is not valid UTF-8, which TOML cannot hold.
std::expected<std::string, std::string> render_file_config(const FileConfig& config);
std::expected<std::string, std::string> render_credentials_file(const CredentialsFile& credentials);

// A TOML basic string (in double quotes). Quotes, backslashes and control characters are
// escaped, so no value can end its line early or open a new table. Fails for text that is not
// valid UTF-8.
std::expected<std::string, std::string> toml_string(std::string_view value);

// Decodes a document's text; `path` only names the file in errors.
CoreResult<FileConfig> parse_file_config(std::string_view text, const std::filesystem::path& path);
CoreResult<CredentialsFile> parse_credentials_file(std::string_view text,
                                                   const std::filesystem::path& path);

}  // namespace tessavorin
