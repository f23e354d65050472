#pragma once
// Invitations to the team: the record the service returns about one and the calls on
// "/admin/v1/invitations" that send, list, read and revoke them. Every call acts on the team of
// the API key in use; invitations are addressed by their id.
//
// A decoded record is already the printable value (`print_json_value`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One invitation. All nine members always print (the last three null when none); then every
// other member, sorted. `status` is kept as the service names it (a pending invitation past its
// deadline reads as "expired").
inline constexpr record::Field kInvitationFields[] = {
    record::required("id", record::kString),
    record::required("email", record::kString),
    record::required("role", record::kString),
    record::required("status", record::kString),
    record::required("created_at", record::kI64),
    record::required("expires_at", record::kI64),
    record::optional("last_invited_at", record::kI64, record::Absent::Null),
    record::optional("accepted_at", record::kI64, record::Absent::Null),
    record::optional("accepted_principal_id", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kInvitation{"Invitation", kInvitationFields,
                                                  record::Unknown::Keep};

// Filters and paging of `list_invitations`, each sent only when given; `emails` become one
// `email` pair each, in order, as typed (the empty text included).
struct InvitationListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> status;  // "pending", "accepted", "rejected", "expired", "revoked"
  std::vector<std::string> emails;
};

// "/admin/v1/invitations/{id}", the id encoded as one path segment.
std::string invitation_path(std::string_view id);

// None of these calls adds a context of its own; the command names the operation.

// One page of the team's invitations, newest first (`kPage<kInvitation>`).
CoreResult<record::Json> list_invitations(const ApiClient& client,
                                          const InvitationListQuery& query);
// POST of exactly {"email", "role"}, with "Idempotency-Key" when given (a retry with the same
// key sends no second e-mail); the new `Invitation`.
CoreResult<record::Json> create_invitation(const ApiClient& client, std::string_view email,
                                           std::string_view role,
                                           const std::optional<std::string>& idempotency_key);
CoreResult<record::Json> get_invitation(const ApiClient& client, std::string_view id);
// DELETE of the invitation with "Idempotency-Key" when given; the reply's `data` is dropped.
CoreResult<void> revoke_invitation(const ApiClient& client, std::string_view id,
                                   const std::optional<std::string>& idempotency_key);

}  // namespace tessavorin
