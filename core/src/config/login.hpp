#pragma once
// The stored login of a profile and the workspace remembered for it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/paths.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Records a verified login: the profile's key with the method "api_key", its base URL (the
// given one, validated; else the stored one; else the built-in default) and the profile as the
// active one. The remembered workspace is kept. credentials.toml is written first, then
// config.toml; when the second write fails, credentials.toml is put back as it was and the
// error says so (or says that putting it back failed too). Nothing is written when reading
// either file or validating the URL fails.
Result<void> store_login(const ConfigPaths& paths, std::string_view profile,
                         std::string_view api_key, const std::optional<std::string>& base_url);

// Forgets the workspace remembered for a profile; a profile config.toml does not know is left
// alone (the file is not written).
CoreResult<void> clear_profile_workspace(const ConfigPaths& paths, std::string_view profile);

// Where a command's workspace came from.
enum class WorkspaceSource { Cli, Profile, Env };
// "cli", "profile" or "env".
std::string_view to_string(WorkspaceSource source);

struct ResolvedWorkspace {
  std::string id;  // trimmed
  WorkspaceSource source;
};

// A non-blank `--workspace`, else the profile's non-blank remembered workspace, else a non-blank
// TESSAVORIN_WORKSPACE, else nothing. config.toml is read only when `--workspace` does not
// decide. The profile is used as given.
CoreResult<std::optional<ResolvedWorkspace>> resolve_workspace(
    const std::filesystem::path& config_file, std::string_view profile,
    const std::optional<std::string>& workspace);

}  // namespace tessavorin
