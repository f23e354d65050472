/*
 * Builds a command's API client from the profile: configuration paths first, then the profile's
 * credentials, then the client. Each step is wrapped with its own context, so a failure says which
 * step failed. client_from_profile keeps only the client. ClientSetup also keeps the paths and the
 * resolved profile name, so workspace can call require_workspace later.
 */
#include "config/client_setup.hpp"

#include <fmt/format.h>

#include "config/login.hpp"
#include "config/resolution.hpp"

namespace tessavorin {

Result<ClientSetup> client_and_credentials_from_profile(std::optional<std::string> profile,
                                                        std::optional<std::string> base_url) {
  auto paths = TRY(with_context(config_paths(), "resolve Tessavorin config paths"));
  // resolve_credentials receives the --profile and --base-url values. It gives back the base URL,
  // API key and profile name used below.
  auto credentials =
      TRY(with_context(resolve_credentials(paths, profile, base_url), "resolve API credentials"));
  // Each TRY stops at the first failing step, so a later step never runs without its input.
  auto client = TRY(with_context(build_api_client(credentials.base_url, credentials.api_key),
                                 "build API client"));
  return ClientSetup{std::move(paths), std::move(credentials.profile), std::move(client)};
}

Result<ApiClient> client_from_profile(std::optional<std::string> profile,
                                      std::optional<std::string> base_url) {
  auto setup = TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  return std::move(setup.client);
}

Result<std::string> require_workspace(const std::filesystem::path& config_file,
                                      std::string_view profile,
                                      const std::optional<std::string>& workspace) {
  auto found = TRY(resolve_workspace(config_file, profile, workspace));
  // A found workspace gives its id. A nullopt from resolve_workspace means no source named one.
  if (found) return std::move(found->id);
  return failf(
      "no workspace given and none remembered for profile `{}`\n"
      "pick one to reuse:  tessavorin workspace use\n"
      "or name it here:    --workspace <id>",
      profile);
}

// The error is passed through as it is, with no context added here.
Result<std::string> ClientSetup::workspace(const std::optional<std::string>& given) const {
  return require_workspace(paths.config_file, profile, given);
}

}  // namespace tessavorin
