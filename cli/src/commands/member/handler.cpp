// `run_member_command`: local checks, then one request to the service per `member` command (two
// for a change, which reads the member back), and its output.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/members/members.hpp"
#include "commands/member/member_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// A change is printed as the member reads afterwards: the change's own reply is not the
// member record. The change is made even when the read-back fails.
Result<void> change_and_read_back(const ApiClient& client, std::string_view principal_id,
                                  const MemberUpdate& update,
                                  const std::optional<std::string>& idempotency_key,
                                  std::string_view context) {
  // with_context adds the context only to an update failure. The read-back happens only after the
  // update succeeded, and it carries its own context, so a failed read still leaves the change
  // made.
  TRY(with_context(update_member(client, principal_id, update, idempotency_key), context));
  return print_result(get_member(client, principal_id), "read the updated member");
}

// Precondition: for a Set, scope_update must be engaged. run_member_command fills it from
// read_scope_entries before building the client.
Result<void> run_scope_command(const ApiClient& client, MemberScopeCommand& scope,
                               const std::optional<AccessScopeUpdate>& scope_update) {
  return std::visit(
      Overloaded{
          [&](MemberScopeCommand::Get& get) -> Result<void> {
            auto read = TRY(
                with_context(get_member_access_scope(client, get.principal_id), "get member scope"));
            // The record goes to stdout first and the ETag note after it. If the note fails, the
            // record has already been printed.
            TRY(print_json_value(read.record));
            return write_etag_note(read.etag);
          },
          [&](MemberScopeCommand::Set& set) -> Result<void> {
            // The `--if-match` value is passed through unchanged, so the service decides whether a
            // stale ETag is refused.
            return print_result(set_member_access_scope(client, set.principal_id, *scope_update,
                                                        set.scopes.if_match),
                                "set member scope");
          },
      },
      scope.command);
}

}  // namespace

Result<void> run_member_command(MemberCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url) {
  // Local checks and input first: nothing is read or sent for a command that cannot succeed.
  if (const auto* update = std::get_if<MemberCommand::Update>(&command.command)) {
    // Only presence is tested, not value, so `--max-tokens 0` counts as a change (it removes the
    // cap) and passes this check.
    if (!update->role && !update->max_tokens) {
      return fail("nothing to update; pass --role or --max-tokens");
    }
  }
  // Scope entries are read before the client is built, so their failure stops the command before
  // any profile is loaded.
  std::optional<AccessScopeUpdate> scope_update;
  if (const auto* scope = std::get_if<MemberCommand::Scope>(&command.command)) {
    if (const auto* set = std::get_if<MemberScopeCommand::Set>(&scope->command)) {
      scope_update = TRY(read_scope_entries(set->scopes));
    }
  }

  // Every local check above has already passed when the client is made from the profile and base
  // URL.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  return std::visit(
      Overloaded{
          [&](MemberCommand::List& list) -> Result<void> {
            // page_size is copied and the other filters are moved; the command value is not used
            // afterwards.
            const MemberListQuery query{list.page_size,          std::move(list.continuation_token),
                                        std::move(list.name_fuzzy), std::move(list.role),
                                        std::move(list.emails),  std::move(list.member_type)};
            return print_result(list_members(client, query), "list members");
          },
          [&](MemberCommand::Get& get) -> Result<void> {
            // The member's id is put into the error context, so a failed lookup names who was
            // asked for.
            return print_result(get_member(client, get.principal_id),
                                fmt::format("get member `{}`", get.principal_id));
          },
          [&](MemberCommand::Create& create) -> Result<void> {
            return print_result(
                create_virtual_member(client, create.name, create.role, create.idempotency_key),
                "create virtual member");
          },
          [&](MemberCommand::Update& update) -> Result<void> {
            return change_and_read_back(client, update.principal_id,
                                        MemberUpdate{std::move(update.role), update.max_tokens},
                                        update.idempotency_key,
                                        fmt::format("update member `{}`", update.principal_id));
          },
          [&](MemberCommand::SetRole& set_role) -> Result<void> {
            // SetRole sends no cap, so only the role changes. It takes the same path as `update
            // --role`, including the read-back.
            return change_and_read_back(
                client, set_role.principal_id, MemberUpdate{std::move(set_role.role), std::nullopt},
                set_role.idempotency_key,
                fmt::format("change the role of member `{}`", set_role.principal_id));
          },
          [&](MemberCommand::Remove& remove) -> Result<void> {
            // Remove prints a confirmation line instead of the service reply, and only after the
            // request succeeded.
            TRY(with_context(remove_member(client, remove.principal_id, remove.idempotency_key),
                             fmt::format("remove member `{}`", remove.principal_id)));
            return write_stdout(fmt::format("Removed member `{}`\n", remove.principal_id));
          },
          [&](MemberCommand::Explain& explain) -> Result<void> {
            return print_result(explain_member(client, explain.principal_id), "explain member");
          },
          [&](MemberCommand::Scope& scope) -> Result<void> {
            return run_scope_command(client, scope, scope_update);
          },
      },
      command.command);
}

}  // namespace tessavorin
