// `run_team_command`: the calling key's team read, renamed, deleted or handed over, or a new
// team created, each through one request to the service (two for the guarded ones).

#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/api_keys/api_keys.hpp"
#include "api/team/team.hpp"
#include "commands/team/team_command.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/core_error.hpp"
#include "support/overloaded.hpp"

namespace tessavorin {

namespace {

// Only `delete` and `transfer` are passed in this file. Any action other than `delete` reads as
// "transferred".
std::string_view past_participle(std::string_view action) {
  return action == "delete" ? "deleted" : "transferred";
}

}  // namespace

// Reads the team with one request, then checks two things in order. `--confirm` must equal the
// reported id exactly, and the team type must be `org`. For example, `--confirm t_2` against team
// `t_1` is refused before any delete or transfer request.
Result<void> confirm_team_target(const ApiClient& client, std::string_view confirm,
                                 std::string_view action) {
  const auto team = TRY(with_context(get_team(client), "read the team to confirm against"));
  const auto id = record::get_string(team, "id").value_or("");
  if (confirm != id) {
    return failf("refusing to {}: --confirm {} does not match this key's team {} ({})", action,
                 confirm, id, record::get_string(team, "name").value_or(""));
  }
  const auto type = record::get_string(team, "type").value_or("");
  // Only the exact type `org` passes. Any other type, or an absent one, is refused with a message
  // built from past_participle.
  if (type != "org") {
    return failf("refusing to {}: team {} is a {} team; only org teams can be {}", action, id,
                 type, past_participle(action));
  }
  return {};
}

Result<void> run_team_command(TeamCommand command, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  // Unlike `skill`, there are no local checks before the client is built.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));

  return std::visit(
      Overloaded{
          [&](TeamCommand::Get&) -> Result<void> {
            return print_result(get_team(client), "get the team");
          },
          [&](TeamCommand::Rename& rename) -> Result<void> {
            return print_result(rename_team(client, rename.name, rename.idempotency_key),
                                "rename the team");
          },
          [&](TeamCommand::Create& create) -> Result<void> {
            // The body takes the moved name, key name and idempotency key. create.issue_api_key
            // stays readable for the check below.
            const TeamCreate body{std::move(create.name), create.issue_api_key,
                                  std::move(create.api_key_name),
                                  std::move(create.idempotency_key)};
            const auto created = TRY(with_context(create_team(client, body), "create a team"));
            TRY(print_json_value(created));
            // The owner key is shown only in the output above; a replay carries none.
            const record::Json* key = record::get(created, "api_key");
            // The note is printed only when a key was asked for and the reply has none, or
            // lacks_one_time_key reports that the key has no usable value. It goes to stderr, and
            // the command still succeeds.
            if (create.issue_api_key && (key == nullptr || lacks_one_time_key(*key))) {
              fmt::print(stderr, "{}",
                         missing_one_time_key_note(
                             "create a key for the new team in the Tessavorin console"));
            }
            return {};
          },
          [&](TeamCommand::Delete& del) -> Result<void> {
            // The guard runs first, so a mismatched id or a non-org team means no delete request
            // is sent.
            TRY(confirm_team_target(client, del.confirm, "delete"));
            // The note prints the confirmed id, which the guard has just matched against the
            // team's own id.
            TRY(print_result(delete_team(client), "delete the team"));
            // The profile keeps its key, which no longer works: say so.
            fmt::print(stderr,
                       "team {} deleted; this profile's API key no longer works — log in again "
                       "with a key of another team\n",
                       escape_controls(del.confirm));
            return {};
          },
          [&](TeamCommand::TransferOwnership& transfer) -> Result<void> {
            // Same guard as delete. A refusal sends no transfer request.
            TRY(confirm_team_target(client, transfer.confirm, "transfer"));
            return print_result(transfer_team_ownership(client, transfer.new_owner_principal_id,
                                                        transfer.idempotency_key),
                                "transfer team ownership");
          },
      },
      command.command);
}

}  // namespace tessavorin
