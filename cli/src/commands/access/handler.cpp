// `run_access_command`: the workspace rule, the client, the workspace of a binding target, then
// one request about the instance and its output.

#include <optional>
#include <string>
#include <utility>

#include "api/access/access.hpp"
#include "commands/access/access_command.hpp"
#include "commands/access/target.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

const Target& target_of(const AccessCommand& command) {
  // Every alternative of the variant has a `target` member, so one generic lambda serves all five.
  return std::visit([](const auto& sub) -> const Target& { return sub.target; }, command.command);
}

// The member when `--member` was given, the access group otherwise.
AccessPrincipal principal_of(const SubjectArgs& subject) {
  // When both are present the member wins. When neither is present, the result is an access group
  // with an empty id.
  if (subject.member) return {AccessPrincipal::Kind::Member, *subject.member};
  return {AccessPrincipal::Kind::AccessGroup, subject.group.value_or(std::string())};
}

// A project's `--workspace` travels as `workspace_id` in the bodies of the writes; no other
// kind sends one, and none is ever filled in from the profile.
std::optional<std::string> body_workspace(const Target& target) {
  // Example: project with `--workspace w1` gives "w1"; a workspace-actor target gives nothing,
  // even though its path uses a workspace.
  if (target.kind != ResourceKind::Project) return std::nullopt;
  return target.workspace;
}

}  // namespace

Result<void> run_access_command(AccessCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url) {
  // The workspace rule runs before the client is set up, so a refused `--workspace` fails before
  // the profile is read.
  TRY(check_workspace_rule(target_of(command)));
  const auto setup =
      TRY(client_and_credentials_from_profile(std::move(profile), std::move(base_url)));
  const ApiClient& client = setup.client;

  // A copy, because a binding target may get its workspace filled in, while the command's own
  // target stays as parsed.
  Target target = target_of(command);
  if (is_binding_kind(target.kind) && !target.workspace) {
    // Only binding kinds get the remembered workspace; a project without `--workspace` stays
    // without one.
    target.workspace = TRY(setup.workspace(std::nullopt));
  }
  // Built after the fill-in, since a binding path embeds the workspace.
  const std::string resource = access_resource_path(target);

  return std::visit(
      Overloaded{
          [&](AccessCommand::Show&) -> Result<void> {
            return print_result(show_access(client, resource), "show who can access it");
          },
          [&](AccessCommand::Levels& levels) -> Result<void> {
            return print_result(get_permission_level_options(client, resource, levels.member),
                                "get permission level options");
          },
          [&](AccessCommand::SetLevel& set) -> Result<void> {
            // Moving out of `set` is fine: the command was taken by value and is not used again.
            const AccessWrite write{std::move(set.reason), std::move(set.idempotency_key),
                                    body_workspace(target)};
            return print_result(
                set_permission_level(client, resource, set.member, set.level, write),
                "set permission level");
          },
          [&](AccessCommand::Grant& grant) -> Result<void> {
            const AccessWrite write{std::move(grant.reason), std::move(grant.idempotency_key),
                                    body_workspace(target)};
            return print_result(grant_access(client, resource, principal_of(grant.subject), write),
                                "grant access");
          },
          [&](AccessCommand::Revoke& revoke) -> Result<void> {
            // Unlike set-level and grant, revoke never sends a body workspace, not even for a
            // project.
            const AccessWrite write{std::move(revoke.reason), std::move(revoke.idempotency_key),
                                    std::nullopt};
            return print_result(
                revoke_access(client, resource, principal_of(revoke.subject), write),
                "revoke access");
          },
      },
      command.command);
}

}  // namespace tessavorin
