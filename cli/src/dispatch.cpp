#include "dispatch.hpp"

#include <cstdio>
#include <type_traits>

#include "commands/actor/actor_command.hpp"
#include "commands/audit_log/audit_log_command.hpp"
#include "commands/auth/auth_command.hpp"
#include "commands/boundary/boundary_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/opendata/opendata_command.hpp"
#include "commands/router/router_command.hpp"
#include "commands/workspace/workspace_command.hpp"
#include "tree/root.hpp"

namespace tessavorin {

namespace {

Result<void> print_version() {
  // A failed write (closed pipe) is noticed by cli_main when it flushes standard output.
  std::fwrite(kCliVersion.data(), 1, kCliVersion.size(), stdout);
  std::fputc('\n', stdout);
  return {};
}

// A top-level command whose group is not built yet. Only commands that run without a
// subcommand (`search`, `usage`) can get here.
Result<void> not_available(std::size_t index) {
  const auto name = build_cli_command().declared_subcommands()[index].name();
  return failf("`{}` is not available in this build", name);
}

}  // namespace

Result<void> dispatch(CliCommand command, std::optional<std::string> profile,
                      std::optional<std::string> base_url) {
  const std::size_t index = command.index();
  return std::visit(
      [&](auto&& value) -> Result<void> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, VersionCommand>) {
          return print_version();
        } else if constexpr (std::is_same_v<T, AuthCommand>) {
          return run_auth_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, WorkspaceCommand>) {
          return run_workspace_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, OpendataCommand>) {
          return run_opendata_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, AuditLogCommand>) {
          return run_audit_log_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, RouterCommand>) {
          return run_router_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, ActorCommand>) {
          return run_actor_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, BoundaryCommand>) {
          return run_boundary_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, LibraryCommand>) {
          return run_library_command(std::move(value), std::move(profile), std::move(base_url));
        } else {
          // Handlers are plugged in here as their groups are built, e.g.
          // `if constexpr (std::is_same_v<T, ActorCommand>) return run_actor_command(
          //      std::move(value), std::move(profile), std::move(base_url));`
          (void)profile;
          (void)base_url;
          return not_available(index);
        }
      },
      std::move(command));
}

}  // namespace tessavorin
