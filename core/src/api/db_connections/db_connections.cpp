/*
 * Builds the requests for saved database connections under one base path: list, create, get,
 * update, delete, connectivity test and schema listing. Create and test share add_server_settings,
 * so both bodies carry the same server members. Replies are decoded against the header's schemas,
 * which withhold any `password` the service echoes.
 */
#include "api/db_connections/db_connections.hpp"

#include <utility>

#include <fmt/format.h>

#include "api/common/body.hpp"
#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kDbConnectionsPath = "/api/v3/db-connections";

std::string db_connection_path(std::string_view id) {
  // The id is encoded as a single segment.
  return fmt::format("{}/{}", kDbConnectionsPath, encode_path_segment(id));
}

// `host`, `port` (when given), `username`, `password`, `database`, in this order.
void add_server_settings(record::Json& body, const DbServerSettings& server) {
  body["host"] = server.host;
  add_if_given(body, "port", server.port);
  body["username"] = server.username;
  // The password is always sent as given, even when empty.
  body["password"] = server.password;
  body["database"] = server.database;
}

}  // namespace

CoreResult<record::Json> list_db_connections(const ApiClient& client,
                                             const DbConnectionListQuery& query) {
  return get_and_decode(
      client, kDbConnectionsPath, kDbConnectionList,
      name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy));
}

CoreResult<record::Json> create_db_connection(const ApiClient& client,
                                              const DbConnectionCreate& create) {
  record::Json body = record::Json::object();
  body["name"] = create.name;
  add_if_given(body, "description", create.description);
  add_server_settings(body, create.server);
  add_if_given(body, "custom_id", create.custom_id);
  // A failure to build the POST returns before the request is sent.
  return send_and_decode(client, TRY(api_post(client, kDbConnectionsPath, body)), kDbConnection);
}

CoreResult<record::Json> get_db_connection(const ApiClient& client, std::string_view id,
                                           bool by_custom_id) {
  QueryPairs query;
  // A false `by_custom_id` adds no query pair.
  if (by_custom_id) query.emplace_back("by_custom_id", "true");
  return get_and_decode(client, db_connection_path(id), kDbConnection, query);
}

CoreResult<record::Json> update_db_connection(const ApiClient& client, std::string_view id,
                                              const DbConnectionUpdate& update) {
  // An update with nothing given sends `{}`.
  record::Json body = record::Json::object();
  add_if_given(body, "name", update.name);
  add_if_given(body, "description", update.description);
  add_if_given(body, "host", update.host);
  add_if_given(body, "port", update.port);
  add_if_given(body, "username", update.username);
  add_if_given(body, "password", update.password);
  add_if_given(body, "database", update.database);
  auto request = TRY(api_request(client, Method::Patch, db_connection_path(id)));
  request.json(body);
  return send_and_decode(client, std::move(request), kDbConnection);
}

CoreResult<void> delete_db_connection(const ApiClient& client, std::string_view id) {
  return api_delete(client, db_connection_path(id));
}

CoreResult<record::Json> test_db_connection(const ApiClient& client,
                                            const DbServerSettings& server) {
  record::Json body = record::Json::object();
  add_server_settings(body, server);
  const auto path = fmt::format("{}/connectivity-test", kDbConnectionsPath);
  // The test reply is decoded as a schema list, not as a connection.
  return send_and_decode(client, TRY(api_post(client, path, body)), kConnectionSchemas);
}

CoreResult<record::Json> list_connection_schemas(const ApiClient& client, std::string_view id) {
  // A plain GET with no query; the id is encoded by db_connection_path.
  return get_and_decode(client, fmt::format("{}/schemas", db_connection_path(id)),
                        kConnectionSchemas);
}

}  // namespace tessavorin
