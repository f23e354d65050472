/*
 * Wraps the admin API key endpoints under /admin/v1/api-keys. The create and update option structs
 * become JSON bodies, and list filters become query pairs. Create, rotate and revoke pass an
 * idempotency header built from the optional key, while update sends none. Create and rotate
 * decode the reply as `kApiKeyCreated`. A caller can then use `lacks_one_time_key` to spot a reply
 * without a key and `missing_one_time_key_note` to explain it.
 */
#include "api/api_keys/api_keys.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/common/headers.hpp"
#include "client/page.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kApiKeysPath = "/admin/v1/api-keys";

record::Json ip_list(const std::vector<std::string>& ips) {
  // Copies each address in order; an empty vector gives [].
  record::Json list = record::Json::array();
  for (const auto& ip : ips) list.push_back(ip);
  return list;
}

record::Json create_body(const ApiKeyCreate& create) {
  record::Json body = record::Json::object();
  body["name"] = create.name;
  if (create.member_principal_id) body["member_principal_id"] = *create.member_principal_id;
  if (create.expires_at) body["expires_at"] = *create.expires_at;
  // An empty list is left out of a creation entirely.
  if (!create.allowed_ips.empty()) body["allowed_ips"] = ip_list(create.allowed_ips);
  if (create.group) body["group"] = *create.group;
  if (create.backup_group) body["backup_group"] = *create.backup_group;
  return body;
}

record::Json update_body(const ApiKeyUpdate& update) {
  // Only the fields that are given are written, so an update with none of them sends {}.
  record::Json body = record::Json::object();
  if (update.name) body["name"] = *update.name;
  if (update.status) body["status"] = *update.status;
  if (update.expires_at) body["expires_at"] = *update.expires_at;
  // A given but empty list is sent as [], unlike in creation; this is how an update can clear the
  // addresses.
  if (update.allowed_ips) body["allowed_ips"] = ip_list(*update.allowed_ips);
  if (update.group) body["group"] = *update.group;
  if (update.backup_group) body["backup_group"] = *update.backup_group;
  return body;
}

// Sends a creation or rotation and decodes the one-time key, keeping it out of the trace and of
// every error text of the call.
CoreResult<record::Json> send_and_decode_api_key_created(const ApiClient& client,
                                                         RequestBuilder request) {
  return send_and_decode(client, std::move(request), kApiKeyCreated, kOneTimeKeyMembers);
}

}  // namespace

bool lacks_one_time_key(const record::Json& created) {
  auto key = record::get_string(created, "key");
  // A key that `get_string` does not yield, and a key that is an empty string, both count as
  // missing.
  return !key || key->empty();
}

std::string missing_one_time_key_note(std::string_view remedy) {
  // The remedy is placed mid-sentence, and the note ends with a newline so it can be printed as
  // its own line.
  return fmt::format(
      "note: the response carries no key; it is only sent on the first, non-replayed response. "
      "If it was lost, {}.\n",
      remedy);
}

std::string api_key_path(std::string_view id) {
  return fmt::format("{}/{}", kApiKeysPath, encode_path_segment(id));
}

CoreResult<record::Json> list_api_keys(const ApiClient& client, const ApiKeyListQuery& query) {
  QueryPairs pairs =
      name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy);
  // Status and owner are appended after the paging and name pairs.
  if (query.status) pairs.emplace_back("status", *query.status);
  if (query.owner_principal_id) pairs.emplace_back("owner_principal_id", *query.owner_principal_id);
  return get_and_decode(client, kApiKeysPath, kPage<kApiKey>, pairs);
}

CoreResult<record::Json> get_api_key(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, api_key_path(id), kApiKey);
}

CoreResult<record::Json> create_api_key(const ApiClient& client, const ApiKeyCreate& create) {
  auto request = TRY(api_post(client, kApiKeysPath, create_body(create),
                              idempotency_header(create.idempotency_key)));
  return send_and_decode_api_key_created(client, std::move(request));
}

CoreResult<record::Json> update_api_key(const ApiClient& client, std::string_view id,
                                        const ApiKeyUpdate& update) {
  auto request = TRY(api_request(client, Method::Patch, api_key_path(id)));
  // The JSON body is attached to the built request afterwards, rather than passed to `api_post` as
  // creation does.
  request.json(update_body(update));
  return send_and_decode(client, std::move(request), kApiKey);
}

CoreResult<record::Json> rotate_api_key(const ApiClient& client, std::string_view id,
                                        const std::optional<std::string>& idempotency_key) {
  auto request = TRY(api_post(client, fmt::format("{}/rotate", api_key_path(id)),
                              record::Json::object(), idempotency_header(idempotency_key)));
  return send_and_decode_api_key_created(client, std::move(request));
}

CoreResult<void> revoke_api_key(const ApiClient& client, std::string_view id,
                                const std::optional<std::string>& idempotency_key) {
  // Revocation is a DELETE that still carries the idempotency header, and it returns no record.
  return api_delete(client, api_key_path(id), idempotency_header(idempotency_key));
}

}  // namespace tessavorin
