/*
 * Routes a parsed top-level command to the handler of its group. `dispatch` visits the
 * `CliCommand` variant with a chain of compile-time type tests, so each alternative resolves to
 * exactly one call. The global `--profile` and `--base-url` values are moved into that handler,
 * except for `version` and `agent-skills`, which use neither. The datasource group goes through
 * its prepare-then-run entry point instead of a plain handler. The error of the chosen handler is
 * returned unchanged.
 */
#include "commands/dispatch.hpp"

#include <cstdio>
#include <type_traits>

#include "commands/access/access_command.hpp"
#include "commands/access_group/access_group_command.hpp"
#include "commands/actor/actor_command.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent_skills/agent_skills_command.hpp"
#include "commands/api_key/api_key_command.hpp"
#include "commands/audit_log/audit_log_command.hpp"
#include "commands/auth/auth_command.hpp"
#include "commands/billing/billing_command.hpp"
#include "commands/boundary/boundary_command.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "commands/datasource/datasource_command.hpp"
#include "commands/db_connection/db_connection_command.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/integration/integration_command.hpp"
#include "commands/invitation/invitation_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/member/member_command.hpp"
#include "commands/opendata/opendata_command.hpp"
#include "commands/permission/permission_command.hpp"
#include "commands/project/project_command.hpp"
#include "commands/role/role_command.hpp"
#include "commands/router/router_command.hpp"
#include "commands/search/search_command.hpp"
#include "commands/skill/skill_command.hpp"
#include "commands/team/team_command.hpp"
#include "commands/usage/usage_command.hpp"
#include "commands/workspace/workspace_command.hpp"
#include "tree/version.hpp"

namespace tessavorin {

namespace {

// Writes the version text and a newline straight to standard output with no formatting, and always
// reports success.
Result<void> print_version() {
  // A failed write (closed pipe) is noticed by cli_main when it flushes standard output.
  std::fwrite(kCliVersion.data(), 1, kCliVersion.size(), stdout);
  std::fputc('\n', stdout);
  return {};
}

}  // namespace

// Takes the command by value and moves it into the visit, so each handler owns its arguments.
// Profile and base URL are captured by reference and moved out only in the one branch that runs.
Result<void> dispatch(CliCommand command, std::optional<std::string> profile,
                      std::optional<std::string> base_url) {
  // The generic lambda gets each alternative as a forwarding reference; `std::decay_t` strips
  // reference and const, so the comparisons below are against the plain alternative types.
  return std::visit(
      [&](auto&& value) -> Result<void> {
        using T = std::decay_t<decltype(value)>;
        // Only the branch whose type matches is instantiated, so the handlers of the other types
        // are never compiled for this alternative.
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
        } else if constexpr (std::is_same_v<T, ProjectCommand>) {
          return run_project_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, DbConnectionCommand>) {
          return run_db_connection_command(std::move(value), std::move(profile),
                                           std::move(base_url));
        } else if constexpr (std::is_same_v<T, DatasourceCommand>) {
          // Unlike the other groups, datasource first runs the checks that need no service and
          // only then builds its client, through the preparation entry point.
          return prepare_and_run_datasource_command(std::move(value), std::move(profile),
                                                    std::move(base_url));
        } else if constexpr (std::is_same_v<T, ConversationCommand>) {
          return run_conversation_command(std::move(value), std::move(profile),
                                          std::move(base_url));
        } else if constexpr (std::is_same_v<T, FactCommand>) {
          return run_fact_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, SearchArgs>) {
          // Search and usage are dispatched on their argument types, `SearchArgs` and `UsageArgs`,
          // not on a command group value like the others.
          return run_search_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, MemberCommand>) {
          return run_member_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, InvitationCommand>) {
          return run_invitation_command(std::move(value), std::move(profile),
                                        std::move(base_url));
        } else if constexpr (std::is_same_v<T, RoleCommand>) {
          return run_role_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, AccessGroupCommand>) {
          return run_access_group_command(std::move(value), std::move(profile),
                                          std::move(base_url));
        } else if constexpr (std::is_same_v<T, PermissionCommand>) {
          return run_permission_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, AccessCommand>) {
          return run_access_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, TeamCommand>) {
          return run_team_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, ApiKeyCommand>) {
          return run_api_key_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, AgentCommand>) {
          return run_agent_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, LibraryCommand>) {
          return run_library_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, SkillCommand>) {
          return run_skill_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, AgentSkillsCommand>) {
          // Local directories only: no profile, configuration or credentials.
          return run_agent_skills_command(std::move(value));
        } else if constexpr (std::is_same_v<T, UsageArgs>) {
          // Usage receives the profile and base URL like the service-backed groups above.
          return run_usage_command(std::move(value), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, IntegrationCommand>) {
          return run_integration_command(std::move(value), std::move(profile),
                                         std::move(base_url));
        } else if constexpr (std::is_same_v<T, BillingCommand>) {
          return run_billing_command(std::move(value), std::move(profile), std::move(base_url));
        } else {
          // The condition depends on `T`, so it only fails when an alternative reaches this
          // branch. A new `CliCommand` alternative without its own branch is therefore a compile
          // error, not a silent fall-through.
          static_assert(sizeof(T) == 0, "every top-level command has its handler");
        }
      },
      std::move(command));
}

}  // namespace tessavorin
