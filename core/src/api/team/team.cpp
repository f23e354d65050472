/*
 * Implements the team calls on the shared request helpers. Each call sends one of three fixed
 * paths with its method, an optional idempotency header and, where needed, a small JSON body. The
 * reply is decoded against the schema declared in the header. No request carries a team id, so
 * every call addresses the fixed team or teams path.
 */
#include "api/team/team.hpp"

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kTeamPath = "/admin/v1/team";
constexpr std::string_view kTeamsPath = "/admin/v1/teams";
constexpr std::string_view kTransferOwnershipPath = "/admin/v1/team/transfer-ownership";

}  // namespace

CoreResult<record::Json> get_team(const ApiClient& client) {
  return get_and_decode(client, kTeamPath, kTeam);
}

CoreResult<record::Json> rename_team(const ApiClient& client, std::string_view name,
                                     const std::optional<std::string>& idempotency_key) {
  auto request =
      TRY(api_request(client, Method::Patch, kTeamPath, idempotency_header(idempotency_key)));
  // The PATCH body carries only `name`; no other member of the team is sent.
  request.json(record::Json{{"name", name}});
  return send_and_decode(client, std::move(request), kTeam);
}

CoreResult<record::Json> create_team(const ApiClient& client, const TeamCreate& create) {
  record::Json body = record::Json::object();
  body["name"] = create.name;
  // Optional members are added only when asked for. A false `issue_api_key` and an absent
  // `api_key_name` both leave their members out, so a bare creation sends just `{"name": ...}`.
  if (create.issue_api_key) body["issue_api_key"] = true;
  if (create.api_key_name) body["api_key_name"] = *create.api_key_name;
  auto request =
      TRY(api_post(client, kTeamsPath, body, idempotency_header(create.idempotency_key)));
  // The extra kOneTimeKeyMembers argument is what this call adds over the others, matching the
  // header's rule that `api_key.key` is redacted from the trace and error texts.
  return send_and_decode(client, std::move(request), kCreatedTeam, kOneTimeKeyMembers);
}

CoreResult<record::Json> delete_team(const ApiClient& client) {
  // DELETE goes out with no body and no idempotency header.
  auto request = TRY(api_request(client, Method::Delete, kTeamPath));
  return send_and_decode(client, std::move(request), kDeletedTeam);
}

CoreResult<record::Json> transfer_team_ownership(
    const ApiClient& client, std::string_view new_owner_principal_id,
    const std::optional<std::string>& idempotency_key) {
  // The POST body names only the new owner; the team is implied by the calling key.
  auto request =
      TRY(api_post(client, kTransferOwnershipPath,
                   record::Json{{"new_owner_principal_id", new_owner_principal_id}},
                   idempotency_header(idempotency_key)));
  return send_and_decode(client, std::move(request), kOwnershipTransfer);
}

}  // namespace tessavorin
