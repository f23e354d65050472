#pragma once
// Where the program keeps its two configuration files.

#include <filesystem>

#include "support/error.hpp"

namespace tessavorin {

struct ConfigPaths {
  std::filesystem::path dir;
  std::filesystem::path config_file;       // dir / "config.toml"
  std::filesystem::path credentials_file;  // dir / "credentials.toml"
};

// The user's home directory: HOME when set and not empty, else the user database entry of the
// current user; empty when there is none.
std::filesystem::path home_dir();

// TESSAVORIN_CONFIG_DIR when set and not empty (used unchanged), else ".tessavorin" under the
// home directory. Touches no file.
CoreResult<ConfigPaths> config_paths();

// The paths for a given configuration directory.
ConfigPaths config_paths_in(std::filesystem::path dir);

}  // namespace tessavorin
