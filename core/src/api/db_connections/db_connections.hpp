#pragma once
// Database connections: a team's saved settings for reaching an external database server. The
// records the service returns about them and the calls on "/api/v3/db-connections".
//
// A decoded record is already the printable value: `print_json_value` of a connection, a page
// or a schema list gives the command's output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One connection. Every field is optional and left out when absent or null; `port` and
// `datasource_count` are read leniently (a number held in a string counts). A `password` the
// reply carries is read past and never kept or printed. Other members follow, sorted by key.
inline constexpr record::Field kDbConnectionFields[] = {
    record::optional("id", record::kString),
    record::optional("name", record::kString),
    record::optional("description", record::kString),
    record::optional("host", record::kString),
    record::optional("port", record::kLenientI64),
    record::optional("username", record::kString),
    record::optional("database", record::kString),
    record::optional("custom_id", record::kString),
    record::optional("datasource_count", record::kLenientI64),
    record::optional("created_by", record::kString),
    record::optional("created_at", record::kString),
    record::optional("updated_at", record::kString),
    record::presence_only("password"),
};
inline constexpr record::RecordSchema kDbConnection{"DbConnection", kDbConnectionFields,
                                                    record::Unknown::Keep, false};

// One page of connections: `items` (absent reads as empty), then `total` (lenient) and
// `continuation_token`, each only when sent. Other members are dropped.
inline constexpr record::Field kDbConnectionListFields[] = {
    record::defaulted("items", record::array_of(kDbConnection)),
    record::optional("total", record::kLenientI64),
    record::optional("continuation_token", record::kString),
};
inline constexpr record::RecordSchema kDbConnectionList{
    "DbConnectionList", kDbConnectionListFields, record::Unknown::Drop, true};

// The schemas a connection can read (absent reads as empty), then any other member. The test
// reply answers a request that carried the password, so a `password` it echoes is withheld as
// in a connection.
inline constexpr record::Field kConnectionSchemasFields[] = {
    record::defaulted("schemas", record::array_of(record::Kind::String)),
    record::presence_only("password"),
};
inline constexpr record::RecordSchema kConnectionSchemas{
    "ConnectionSchemas", kConnectionSchemasFields, record::Unknown::Keep, false};

// Filters and paging of `list_db_connections`; each is sent only when given.
struct DbConnectionListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // case-insensitive part of the name
};

// The server settings a creation saves and a connectivity test tries; the port only when
// given (the service fills in 5432 itself).
struct DbServerSettings {
  std::string host;
  std::optional<std::uint16_t> port;
  std::string username;
  std::string password;
  std::string database;
};

// The body of a creation: `name`, `description` (when given), the server settings, `custom_id`
// (when given).
struct DbConnectionCreate {
  std::string name;
  std::optional<std::string> description;
  DbServerSettings server;
  std::optional<std::string> custom_id;
};

// The body of an update: only the members given.
struct DbConnectionUpdate {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> database;
};

// None of these calls adds a context of its own; the command names the operation.

CoreResult<record::Json> list_db_connections(const ApiClient& client,
                                             const DbConnectionListQuery& query);
CoreResult<record::Json> create_db_connection(const ApiClient& client,
                                              const DbConnectionCreate& create);
// By id, or with `by_custom_id` by the caller's custom id (same path, query `by_custom_id`).
CoreResult<record::Json> get_db_connection(const ApiClient& client, std::string_view id,
                                           bool by_custom_id);
CoreResult<record::Json> update_db_connection(const ApiClient& client, std::string_view id,
                                              const DbConnectionUpdate& update);
// The reply's `data` is not read.
CoreResult<void> delete_db_connection(const ApiClient& client, std::string_view id);
CoreResult<record::Json> test_db_connection(const ApiClient& client,
                                            const DbServerSettings& server);
CoreResult<record::Json> list_connection_schemas(const ApiClient& client, std::string_view id);

}  // namespace tessavorin
