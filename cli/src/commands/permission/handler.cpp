// `run_permission_command`: one request to the service per `permission` command, and its
// output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/permissions/permissions.hpp"
#include "commands/permission/permission_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

// The client is set up before the variant is looked at, so a bad profile or base URL fails before
// any request. Both values are moved into that setup.
Result<void> run_permission_command(PermissionCommand command, std::optional<std::string> profile,
                                    std::optional<std::string> base_url) {
  // The command line has checked everything there is to check locally.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  using Command = PermissionCommand;

  // Each lambda takes its alternative by non-const reference so it can move strings out of
  // `command`, which this function owns by value.
  return std::visit(
      Overloaded{
          [&](Command::Me&) -> Result<void> {
            return print_result(get_my_permissions(client), "get my permissions");
          },
          [&](Command::Catalog& catalog) -> Result<void> {
            return print_result(get_permission_catalog(client, catalog.access_group),
                                "get the permission catalog");
          },
          [&](Command::RuleList& list) -> Result<void> {
            // Strings are moved into the query; the page size is a plain integer and is copied.
            const PermissionRuleQuery query{std::move(list.subject_type),
                                            std::move(list.subject_id), list.page_size,
                                            std::move(list.continuation_token)};
            return print_result(list_permission_rules(client, query), "list permission rules");
          },
          [&](Command::RuleCreate& create) -> Result<void> {
            // The command line lets exactly one of the two through.
            const bool for_role = create.role.has_value();
            // Braces fill the fields in their declared order. With `--member p1` the subject type
            // is "member" and the id is "p1". `value_or` supplies an empty id only if neither
            // option was set.
            PermissionRuleCreate body{
                for_role ? "role" : "member",
                for_role ? std::move(*create.role) : create.member.value_or(std::string()),
                std::move(create.resource),
                std::move(create.actions),
                create.auto_grant_prerequisites,
                std::move(create.reason)};
            // The idempotency key goes beside the body, not in it.
            return print_result(create_permission_rules(client, body, create.idempotency_key),
                                "create permission rules");
          },
          [&](Command::RuleDelete& del) -> Result<void> {
            // A delete prints no response body. A failure is wrapped with the rule id, and success
            // writes a confirmation line to standard output instead.
            TRY(with_context(
                delete_permission_rule(client, del.rule_id, del.reason, del.idempotency_key),
                fmt::format("delete permission rule `{}`", del.rule_id)));
            return write_stdout(fmt::format("Deleted permission rule `{}`\n", del.rule_id));
          },
      },
      command.command);
}

}  // namespace tessavorin
