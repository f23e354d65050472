/*
 * config_paths picks the directory, TESSAVORIN_CONFIG_DIR first and otherwise .tessavorin under
 * home_dir(). config_paths_in then derives both file paths from that directory.
 */
#include "config/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tessavorin {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the 16384-byte fallback. A buffer that
  // turns out too small makes getpwuid_r fail, which yields the empty path.
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

ConfigPaths config_paths_in(std::filesystem::path dir) {
  ConfigPaths paths;
  paths.config_file = dir / "config.toml";
  paths.credentials_file = dir / "credentials.toml";
  // Moved last because both file paths are built from dir first.
  paths.dir = std::move(dir);
  return paths;
}

CoreResult<ConfigPaths> config_paths() {
  if (const char* dir = std::getenv("TESSAVORIN_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
    return config_paths_in(dir);
  }
  std::filesystem::path home = home_dir();
  if (home.empty()) return std::unexpected(CoreError(core_error::HomeDir{}));
  return config_paths_in(home / ".tessavorin");
}

}  // namespace tessavorin
