#pragma once
// The shared start of every command that talks to the service: configuration paths, then the
// profile's credentials, then the client, each step with its own context on failure.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "config/paths.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The client for a command run with the global `--profile` and `--base-url` values.
Result<ApiClient> client_from_profile(std::optional<std::string> profile,
                                      std::optional<std::string> base_url);

struct ClientSetup {
  ConfigPaths paths;
  std::string profile;  // the resolved profile name, for require_workspace
  ApiClient client;

  // require_workspace for this profile: resolved after the client, so a missing login is
  // reported before a missing workspace. Its error is returned as it is, with no context.
  Result<std::string> workspace(const std::optional<std::string>& given) const;
};

// Like client_from_profile, also keeping the paths and the resolved profile name.
Result<ClientSetup> client_and_credentials_from_profile(std::optional<std::string> profile,
                                                        std::optional<std::string> base_url);

// The workspace a command acts on: a non-blank `--workspace`, else the one remembered for the
// profile, else TESSAVORIN_WORKSPACE; without any, an error that says how to name one.
Result<std::string> require_workspace(const std::filesystem::path& config_file,
                                      std::string_view profile,
                                      const std::optional<std::string>& workspace);

}  // namespace tessavorin
