#pragma once
// The shared start of every command that talks to the service.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// The workspace a command acts on: a non-blank `--workspace`, else the one remembered for the
// profile, else TESSAVORIN_WORKSPACE; without any, an error that says how to name one.
Result<std::string> require_workspace(const std::filesystem::path& config_file,
                                      std::string_view profile,
                                      const std::optional<std::string>& workspace);

}  // namespace tessavorin
