#pragma once
// The team's API keys: the records the service returns about them and the calls that list,
// read, create, change, rotate and revoke them. Every call acts on the keys of the team the
// calling key belongs to.
//
// A decoded record is already the printable value: `print_json_value` of a key, of a created
// key or of a list page gives the command's output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The member name under which the service returns a whole key, once: in the first reply of a
// key creation or rotation, and as `api_key.key` in that of a team creation. Those calls name it
// as a secret of their own, so it never reaches the trace or an error text; their output shows
// it. Other records (roles) carry a `key` that is no secret, so it is not a built-in name.
inline constexpr std::string_view kOneTimeKeyMembers[] = {"key"};

// The member a key acts as: all three members required, then every other member, sorted.
inline constexpr record::Field kApiKeyOwnerFields[] = {
    record::required("principal_id", record::kString),
    record::required("display_name", record::kString),
    record::required("member_type", record::kString),
};
inline constexpr record::RecordSchema kApiKeyOwner{"ApiKeyOwner", kApiKeyOwnerFields,
                                                   record::Unknown::Keep};

// One key as listed, read or changed. All thirteen members always print: an absent text, owner
// or time as null, an absent `allowed_ips` as [] and an absent `is_system` as false (null is
// refused for those two); then every other member, sorted. The whole key is never part of it.
inline constexpr record::Field kApiKeyFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::required("key_prefix", record::kString),
    record::optional("key_suffix", record::kString, record::Absent::Null),
    record::required("status", record::kString),
    record::optional("owner", record::nested(kApiKeyOwner), record::Absent::Null),
    record::defaulted("allowed_ips", record::array_of(record::Kind::String)),
    record::optional("group", record::kString, record::Absent::Null),
    record::optional("backup_group", record::kString, record::Absent::Null),
    record::defaulted("is_system", record::kBool),
    record::required("created_at", record::kI64),
    record::optional("expires_at", record::kI64, record::Absent::Null),
    record::optional("last_used_at", record::kI64, record::Absent::Null),
};
inline constexpr record::RecordSchema kApiKey{"ApiKey", kApiKeyFields, record::Unknown::Keep};

// The reply of a key creation or rotation (and the `api_key` of a team creation): `key` is the
// whole key, sent only in the first, non-replayed reply. `key_suffix` and `key` print as null
// when none; then every other member, sorted.
inline constexpr record::Field kApiKeyCreatedFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::required("key_prefix", record::kString),
    record::optional("key_suffix", record::kString, record::Absent::Null),
    record::optional("key", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kApiKeyCreated{"ApiKeyCreated", kApiKeyCreatedFields,
                                                     record::Unknown::Keep};

// True when a created key carries no usable key: `key` absent, null or empty (a replayed reply).
bool lacks_one_time_key(const record::Json& created);
// The note written on standard error after such a reply, with what to do when the key was lost
// ("rotate it with `api-key rotate k1`"), and its line end.
std::string missing_one_time_key_note(std::string_view remedy);

// Filters and paging of `list_api_keys`; each is sent only when given (an empty text too).
struct ApiKeyListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;          // partial-name filter
  std::optional<std::string> status;              // "enabled", "disabled" or "expired"
  std::optional<std::string> owner_principal_id;  // keys of this member only
};

// A new key. An empty `allowed_ips` means no restriction and is not sent.
struct ApiKeyCreate {
  std::string name;
  std::optional<std::string> member_principal_id;
  std::optional<std::int64_t> expires_at;  // Unix seconds; 0: never expires
  std::vector<std::string> allowed_ips;
  std::optional<std::string> group;
  std::optional<std::string> backup_group;
  std::optional<std::string> idempotency_key;
};

// A change to a key; only what is given is sent. `allowed_ips` given empty removes the
// restriction; an empty group text is sent as it is.
struct ApiKeyUpdate {
  std::optional<std::string> name;
  std::optional<std::string> status;
  std::optional<std::int64_t> expires_at;
  std::optional<std::vector<std::string>> allowed_ips;
  std::optional<std::string> group;
  std::optional<std::string> backup_group;
};

// The path of one key: "/admin/v1/api-keys/" and the id as one encoded segment.
std::string api_key_path(std::string_view id);

// None of these calls adds a context of its own; the command names the operation.

// One page of the team's keys (`kPage<kApiKey>`).
CoreResult<record::Json> list_api_keys(const ApiClient& client, const ApiKeyListQuery& query);
CoreResult<record::Json> get_api_key(const ApiClient& client, std::string_view id);
// The `ApiKeyCreated` reply; its `key` is redacted from the trace and every error text.
CoreResult<record::Json> create_api_key(const ApiClient& client, const ApiKeyCreate& create);
CoreResult<record::Json> update_api_key(const ApiClient& client, std::string_view id,
                                        const ApiKeyUpdate& update);
// POST of "{}" to the key's "/rotate"; the `ApiKeyCreated` reply, redacted as for creation.
CoreResult<record::Json> rotate_api_key(const ApiClient& client, std::string_view id,
                                        const std::optional<std::string>& idempotency_key);
// DELETE of the key; the reply's `data`, whatever it holds, is dropped.
CoreResult<void> revoke_api_key(const ApiClient& client, std::string_view id,
                                const std::optional<std::string>& idempotency_key);

}  // namespace tessavorin
