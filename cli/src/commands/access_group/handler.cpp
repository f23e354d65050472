// `run_access_group_command`: one request to the service per `access-group` command, and its
// output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/access_groups/access_groups.hpp"
#include "commands/access_group/access_group_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

using Command = AccessGroupCommand;

// The checks that need no configuration; the scope entries of `scope set` are read here, once.
Result<std::optional<AccessScopeUpdate>> local_checks(const Command& command) {
  // An update carrying only an idempotency key is refused, because name and description are the
  // only fields that change anything.
  if (const auto* update = std::get_if<Command::Update>(&command.command)) {
    if (!update->name && !update->description) {
      return fail("nothing to update; pass --name or --description");
    }
  } else if (const auto* add = std::get_if<Command::MemberAdd>(&command.command)) {
    // The cap is checked here and not by the parser, so the error can show both the limit and the
    // count given.
    if (add->principal_ids.size() > kMaxMembersPerAdd) {
      return failf("at most {} members per call, got {}", kMaxMembersPerAdd,
                   add->principal_ids.size());
    }
  } else if (const auto* set = std::get_if<Command::ScopeSet>(&command.command)) {
    // Scope entries are read only for `scope set`. The result is returned so the handler can use
    // it without reading the entries again; every other command gets nullopt.
    return TRY(read_scope_entries(set->scopes));
  }
  return std::nullopt;
}

}  // namespace

Result<void> run_access_group_command(AccessGroupCommand command,
                                      std::optional<std::string> profile,
                                      std::optional<std::string> base_url) {
  // Runs before client_from_profile, so these errors are reported even without a working profile
  // or configuration.
  const auto scope_update = TRY(local_checks(command));
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  // The lambdas take non-const references, because the command is owned by value and its fields
  // are moved into request bodies.
  return std::visit(
      Overloaded{
          [&](Command::List& list) -> Result<void> {
            return print_result(
                list_access_groups(client, {list.page_size, std::move(list.continuation_token)}),
                "list access groups");
          },
          [&](Command::Get& get) -> Result<void> {
            // Prints the record to stdout, then the ETag as a note; that ETag is what `permissions
            // set --if-match` accepts.
            auto read = TRY(with_context(get_access_group(client, get.id),
                                         fmt::format("get access group `{}`", get.id)));
            TRY(print_json_value(read.record));
            return write_etag_note(read.etag);
          },
          [&](Command::Create& create) -> Result<void> {
            // Fields are moved out of the command; create does not read them afterwards.
            const AccessGroupCreate body{std::move(create.name), std::move(create.description),
                                         std::move(create.base_role), std::move(create.base_group),
                                         std::move(create.permissions)};
            return print_result(create_access_group(client, body, create.idempotency_key),
                                "create access group");
          },
          [&](Command::Update& update) -> Result<void> {
            const AccessGroupUpdate body{std::move(update.name), std::move(update.description)};
            return print_result(
                update_access_group(client, update.id, body, update.idempotency_key),
                fmt::format("update access group `{}`", update.id));
          },
          [&](Command::Delete& del) -> Result<void> {
            // Delete returns no record, so a confirmation line is written only after the request
            // succeeds.
            TRY(with_context(delete_access_group(client, del.id, del.idempotency_key),
                             fmt::format("delete access group `{}`", del.id)));
            return write_stdout(fmt::format("Deleted access group `{}`\n", del.id));
          },
          [&](Command::Explain& explain) -> Result<void> {
            return print_result(explain_access_group(client, explain.id),
                                fmt::format("explain access group `{}`", explain.id));
          },
          [&](Command::MemberList& list) -> Result<void> {
            return print_result(
                list_access_group_members(client, list.id,
                                          {list.page_size, std::move(list.continuation_token)}),
                "list access group members");
          },
          [&](Command::MemberAdd& add) -> Result<void> {
            return print_result(
                add_access_group_members(client, add.id, add.principal_ids, add.idempotency_key),
                "add access group members");
          },
          [&](Command::MemberRemove& remove) -> Result<void> {
            // Uses a dedicated context helper that is given both the principal id and the group
            // id.
            TRY(with_remove_group_member_context(
                remove_access_group_member(client, remove.id, remove.principal_id,
                                           remove.idempotency_key),
                remove.principal_id, remove.id));
            return write_stdout(fmt::format("Removed member `{}` from access group `{}`\n",
                                            remove.principal_id, remove.id));
          },
          [&](Command::PermissionsSet& set) -> Result<void> {
            return print_result(set_access_group_permissions(client, set.id, set.permissions,
                                                             set.reason, set.if_match),
                                "set access group permissions");
          },
          [&](Command::ScopeGet& get) -> Result<void> {
            // Same output pattern as `get`; this ETag is the one `scope set --if-match` takes.
            auto read =
                TRY(with_context(get_access_group_scope(client, get.id), "get access group scope"));
            TRY(print_json_value(read.record));
            return write_etag_note(read.etag);
          },
          [&](Command::ScopeSet& set) -> Result<void> {
            // Dereferencing is valid only in this branch, because local_checks returns a value
            // only for ScopeSet.
            return print_result(
                set_access_group_scope(client, set.id, *scope_update, set.scopes.if_match),
                "set access group scope");
          },
      },
      command.command);
}

}  // namespace tessavorin
