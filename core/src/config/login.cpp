/*
 * Each function reads config.toml (and, for a login, credentials.toml) fresh, changes the record
 * in memory and writes the whole file back through files.hpp. store_login keeps the original
 * credentials text so it can undo its first write when the second one fails. resolve_workspace
 * only reads, choosing between the command line, the profile and the environment, and to_string
 * names the choice that was made.
 */
#include "config/login.hpp"

#include <fmt/format.h>

#include "config/base_url.hpp"
#include "config/env.hpp"
#include "config/files.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// A failure as one line: its message and causes.
std::string one_line(const CoreError& error) {
  std::string line = error.message();
  for (const std::string& cause : error.causes()) line += ": " + cause;
  return line;
}

}  // namespace

Result<void> store_login(const ConfigPaths& paths, std::string_view profile,
                         std::string_view api_key, const std::optional<std::string>& base_url) {
  auto config = TRY(load_file_config(paths.config_file));
  // The raw text is read, not just the parsed record, so that restore_credentials_file can later
  // put back exactly these bytes, or remove the file when this is nullopt.
  const auto credentials_text = TRY(read_config_text(paths.credentials_file));
  CredentialsFile credentials;
  // No file yet means an empty record, as on a first login.
  if (credentials_text) {
    credentials = TRY(parse_credentials_file(*credentials_text, paths.credentials_file));
  }
  std::string name(profile);

  // operator[] inserts an empty entry for a new profile, so the default base URL below applies to
  // it; an existing entry keeps its workspace.
  ProfileConfig& entry = config.profiles[name];
  if (base_url) {
    // A given URL replaces any stored one.
    entry.base_url = TRY(validate_base_url(*base_url));
  } else if (!entry.base_url) {
    entry.base_url = std::string(kDefaultBaseUrl);
  }
  // Replaces the whole entry, whatever login method it had before.
  credentials.profiles[name] = ProfileCredentials{std::string(api_key), "api_key"};
  config.active_profile = name;

  // The key is written first. A run stopped between the two writes then leaves at worst the
  // new key beside the profile's old base URL, never the old key beside a new host.
  TRY(save_credentials_file(paths, credentials));
  auto saved = save_file_config(paths, config);
  if (saved) return {};
  Error error(std::move(saved).error());
  // With a nullopt text the restore removes credentials.toml, so a first login that fails leaves
  // no file behind.
  if (auto restored = restore_credentials_file(paths, credentials_text); !restored) {
    return std::unexpected(std::move(error).context(
        fmt::format("the new API key stays in {}: putting the file back failed: {}",
                    paths.credentials_file.string(), one_line(restored.error()))));
  }
  return std::unexpected(std::move(error).context(fmt::format(
      "the login was not stored: {} was put back as it was", paths.credentials_file.string())));
}

CoreResult<void> clear_profile_workspace(const ConfigPaths& paths, std::string_view profile) {
  auto config = TRY(load_file_config(paths.config_file));
  auto entry = config.profiles.find(std::string(profile));
  // An unknown profile is success without a write, so no file is created just to clear a
  // workspace.
  if (entry == config.profiles.end()) return {};
  entry->second.workspace.reset();
  return save_file_config(paths, config);
}

std::string_view to_string(WorkspaceSource source) {
  switch (source) {
    case WorkspaceSource::Cli: return "cli";
    case WorkspaceSource::Profile: return "profile";
    case WorkspaceSource::Env: return "env";
  }
  // Reached only for a value that no case matches.
  return "cli";
}

CoreResult<std::optional<ResolvedWorkspace>> resolve_workspace(
    const std::filesystem::path& config_file, std::string_view profile,
    const std::optional<std::string>& workspace) {
  using Found = std::optional<ResolvedWorkspace>;
  // A blank flag falls through to the profile rather than failing.
  if (workspace && !text::is_blank(*workspace)) {
    return Found(ResolvedWorkspace{std::string(text::trim(*workspace)), WorkspaceSource::Cli});
  }
  auto config = TRY(load_file_config(config_file));
  if (auto entry = config.profiles.find(std::string(profile)); entry != config.profiles.end()) {
    const auto& remembered = entry->second.workspace;
    if (remembered && !text::is_blank(*remembered)) {
      return Found(ResolvedWorkspace{std::string(text::trim(*remembered)), WorkspaceSource::Profile});
    }
  }
  if (auto env = env_setting("TESSAVORIN_WORKSPACE")) {
    return Found(ResolvedWorkspace{std::move(*env), WorkspaceSource::Env});
  }
  return Found();
}

}  // namespace tessavorin
