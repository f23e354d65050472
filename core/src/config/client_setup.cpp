#include "config/client_setup.hpp"

#include <fmt/format.h>

#include "config/login.hpp"

namespace tessavorin {

Result<std::string> require_workspace(const std::filesystem::path& config_file,
                                      std::string_view profile,
                                      const std::optional<std::string>& workspace) {
  auto found = TRY(resolve_workspace(config_file, profile, workspace));
  if (found) return std::move(found->id);
  return failf(
      "no workspace given and none remembered for profile `{}`\n"
      "pick one to reuse:  tessavorin workspace use\n"
      "or name it here:    --workspace <id>",
      profile);
}

}  // namespace tessavorin
