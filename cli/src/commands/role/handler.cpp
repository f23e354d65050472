// `run_role_command`: one request to the service per `role` command, and its output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/roles/roles.hpp"
#include "commands/role/role_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

// Takes the command by value, so each branch may move its fields into request bodies. The scope
// entries are read before the client is built and kept in scope_update. That value is dereferenced
// only in the ScopeSet branch, which runs exactly when it was filled.
Result<void> run_role_command(RoleCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  // Local checks first: nothing is read or sent for a command that cannot succeed.
  if (const auto* update = std::get_if<RoleCommand::Update>(&command.command)) {
    // An update with neither field fails here. An empty description still counts as present, since
    // it clears the text.
    if (!update->label && !update->description) {
      return fail("nothing to update; pass --label or --description");
    }
  }
  std::optional<AccessScopeUpdate> scope_update;
  if (const auto* set = std::get_if<RoleCommand::ScopeSet>(&command.command)) {
    scope_update = TRY(read_scope_entries(set->scopes));
  }

  // The client is built only after the local checks pass. A failing profile lookup returns before
  // any branch runs.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  return std::visit(
      Overloaded{
          [&](RoleCommand::List&) -> Result<void> {
            return print_result(list_roles(client), "list roles");
          },
          [&](RoleCommand::Get& get) -> Result<void> {
            return print_result(get_role(client, get.key), fmt::format("get role `{}`", get.key));
          },
          [&](RoleCommand::Create& create) -> Result<void> {
            const RoleCreate body{std::move(create.label), std::move(create.description),
                                  std::move(create.base_role_key)};
            return print_result(create_role(client, body, create.idempotency_key), "create role");
          },
          [&](RoleCommand::Update& update) -> Result<void> {
            const RoleUpdate body{std::move(update.label), std::move(update.description)};
            return print_result(update_role(client, update.key, body, update.idempotency_key),
                                fmt::format("update role `{}`", update.key));
          },
          [&](RoleCommand::Delete& del) -> Result<void> {
            // On success, delete prints a confirmation line instead of a JSON reply. On failure,
            // the error carries the role key as context.
            TRY(with_context(delete_role(client, del.key, del.idempotency_key),
                             fmt::format("delete role `{}`", del.key)));
            return write_stdout(fmt::format("Deleted role `{}`\n", del.key));
          },
          [&](RoleCommand::ScopeGet& get) -> Result<void> {
            auto read = TRY(with_context(get_role_access_scope(client, get.key),
                                         fmt::format("get the scope of role `{}`", get.key)));
            // The record is printed as JSON first, then the ETag note. The `scope get` help places
            // that note on standard error, and `scope set --if-match` takes it.
            TRY(print_json_value(read.record));
            return write_etag_note(read.etag);
          },
          [&](RoleCommand::ScopeSet& set) -> Result<void> {
            return print_result(
                set_role_access_scope(client, set.key, *scope_update, set.scopes.if_match),
                fmt::format("set the scope of role `{}`", set.key));
          },
      },
      command.command);
}

}  // namespace tessavorin
