#pragma once
// The team's members: the records the service returns about them (a member, a member's
// effective permissions, a member's access scope) and the calls on "/admin/v1/members". Every
// call acts on the team of the API key in use; members are addressed by their principal id.
//
// A decoded record is already the printable value (`print_json_value`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/scopes/scopes.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One member. `email`, `username` (contact details, sent only to owners and admins) and
// `max_tokens` always print, null when none; then every other member, sorted.
inline constexpr record::Field kMemberFields[] = {
    record::required("principal_id", record::kString),
    record::required("display_name", record::kString),
    record::required("member_type", record::kString),
    record::required("role", record::kString),
    record::optional("email", record::kString, record::Absent::Null),
    record::optional("username", record::kString, record::Absent::Null),
    record::required("joined_at", record::kI64),
    record::required("status", record::kString),
    record::required("used_tokens", record::kI64),
    record::optional("max_tokens", record::kI64, record::Absent::Null),
};
inline constexpr record::RecordSchema kMember{"Member", kMemberFields, record::Unknown::Keep};

// What a member can do and where each permission comes from. The three lists are kept as the
// JSON values received; absent reads as [], null is refused.
inline constexpr record::Field kMemberExplanationFields[] = {
    record::required("principal_id", record::kString),
    record::required("display_name", record::kString),
    record::required("role", record::kString),
    record::defaulted("permissions", record::array_of(record::Kind::Any)),
    record::defaulted("scopes", record::array_of(record::Kind::Any)),
    record::defaulted("sources", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kMemberExplanation{
    "MemberExplanation", kMemberExplanationFields, record::Unknown::Keep};

// A member's access scope: `role` prints null when none, `scopes` [] when absent.
inline constexpr record::Field kMemberAccessScopeFields[] = {
    record::required("principal_id", record::kString),
    record::optional("role", record::kString, record::Absent::Null),
    kScopesField,
};
inline constexpr record::RecordSchema kMemberAccessScope{
    "MemberAccessScope", kMemberAccessScopeFields, record::Unknown::Keep};

// Filters and paging of `list_members`, each sent only when given. Texts go out as typed;
// `emails` become one `email` pair each, in order (the empty text included).
struct MemberListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;   // loose match on the display name
  std::optional<std::string> role;         // a role key
  std::vector<std::string> emails;         // exact addresses, case-insensitive on the service
  std::optional<std::string> member_type;  // "human" or "virtual"
};

// A change of a member: "role", then "max_tokens" (0 removes the cap), each only when given.
struct MemberUpdate {
  std::optional<std::string> role;
  std::optional<std::int64_t> max_tokens;
};

// "/admin/v1/members/{id}", the principal id encoded as one path segment.
std::string member_path(std::string_view principal_id);

// None of these calls adds a context of its own; the command names the operation.

// One page of the team's members (`kPage<kMember>`).
CoreResult<record::Json> list_members(const ApiClient& client, const MemberListQuery& query);
CoreResult<record::Json> get_member(const ApiClient& client, std::string_view principal_id);
// POST of {"display_name", "role"}, with "Idempotency-Key" when given; the new `Member`.
CoreResult<record::Json> create_virtual_member(const ApiClient& client,
                                               std::string_view display_name,
                                               std::string_view role,
                                               const std::optional<std::string>& idempotency_key);
// PATCH of the member with "Idempotency-Key" when given; the reply's `data` is dropped (the
// command reads the member back).
CoreResult<void> update_member(const ApiClient& client, std::string_view principal_id,
                               const MemberUpdate& update,
                               const std::optional<std::string>& idempotency_key);
// DELETE of the member with "Idempotency-Key" when given; the reply's `data` is dropped.
CoreResult<void> remove_member(const ApiClient& client, std::string_view principal_id,
                               const std::optional<std::string>& idempotency_key);
// The member's effective permissions (`MemberExplanation`).
CoreResult<record::Json> explain_member(const ApiClient& client, std::string_view principal_id);
// The member's scope and the reply's ETag (none when absent or not printable ASCII).
CoreResult<RecordWithEtag> get_member_access_scope(const ApiClient& client,
                                                   std::string_view principal_id);
// Replaces the listed resource types of the member's scope, under "If-Match" when given.
CoreResult<record::Json> set_member_access_scope(const ApiClient& client,
                                                 std::string_view principal_id,
                                                 const AccessScopeUpdate& update,
                                                 const std::optional<std::string>& if_match);

}  // namespace tessavorin
