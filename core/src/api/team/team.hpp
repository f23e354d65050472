#pragma once
// The team the calling API key belongs to: the records the service returns about it and the
// calls that read, rename, create, delete and hand over a team. No call names a team: each acts
// on the calling key's own team (creation makes a new one).
//
// A decoded record is already the printable value (`print_json_value`).

#include <optional>
#include <string>
#include <string_view>

#include "api/api_keys/api_keys.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The caller's team. `caller_role` prints as null when absent; then every other member, sorted.
// `type` "org" marks an organisation team, the only kind that may be deleted or handed over.
inline constexpr record::Field kTeamFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::required("type", record::kString),
    record::required("owner_principal_id", record::kString),
    record::required("created_at", record::kI64),
    record::optional("caller_role", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kTeam{"Team", kTeamFields, record::Unknown::Keep};

// The reply of a team creation: the new team, and the owner key created with it (null when
// none). The key's one-time `key` is redacted from the call's trace and error texts.
inline constexpr record::Field kCreatedTeamFields[] = {
    record::required("team", record::nested(kTeam)),
    record::optional("api_key", record::nested(kApiKeyCreated), record::Absent::Null),
};
inline constexpr record::RecordSchema kCreatedTeam{"CreatedTeam", kCreatedTeamFields,
                                                   record::Unknown::Keep};

// The reply of a team deletion; absent members are left out.
inline constexpr record::Field kDeletedTeamFields[] = {
    record::optional("tenant_id", record::kString),
    record::optional("dissolved_at", record::kI64),
    record::optional("subscription_canceled", record::kBool),
};
inline constexpr record::RecordSchema kDeletedTeam{"DeletedTeam", kDeletedTeamFields,
                                                   record::Unknown::Keep};

// The reply of an ownership transfer; absent members are left out.
inline constexpr record::Field kOwnershipTransferFields[] = {
    record::optional("tenant_id", record::kString),
    record::optional("previous_owner_principal_id", record::kString),
    record::optional("new_owner_principal_id", record::kString),
};
inline constexpr record::RecordSchema kOwnershipTransfer{
    "OwnershipTransfer", kOwnershipTransferFields, record::Unknown::Keep};

// A new org team. `issue_api_key` asks for an owner key in it; `api_key_name` names that key
// (left to the service when absent).
struct TeamCreate {
  std::string name;
  bool issue_api_key = false;
  std::optional<std::string> api_key_name;
  std::optional<std::string> idempotency_key;
};

// None of these calls adds a context of its own; the command names the operation.

CoreResult<record::Json> get_team(const ApiClient& client);
CoreResult<record::Json> rename_team(const ApiClient& client, std::string_view name,
                                     const std::optional<std::string>& idempotency_key);
// The `CreatedTeam` reply; `api_key.key` is redacted from the trace and every error text.
CoreResult<record::Json> create_team(const ApiClient& client, const TeamCreate& create);
CoreResult<record::Json> delete_team(const ApiClient& client);
CoreResult<record::Json> transfer_team_ownership(
    const ApiClient& client, std::string_view new_owner_principal_id,
    const std::optional<std::string>& idempotency_key);

}  // namespace tessavorin
