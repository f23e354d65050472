/*
 * Builds the requests for a workspace's datasources and for their tables, columns and schema
 * metadata. datasource_path gives the path of one datasource, and the per-datasource calls append
 * sub-paths such as "/build" or "/tables" to it. Request bodies get their required members always
 * and their optional ones through add_if_given only when given. Replies are decoded against the
 * header's schemas, or their `data` is ignored.
 */
#include "api/datasources/datasources.hpp"

#include <utility>

#include <fmt/format.h>

#include "api/common/body.hpp"
#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

std::string datasources_path(std::string_view workspace_id) {
  // Encoding the workspace id as one segment keeps a slash inside it from adding a path level.
  return fmt::format("/api/v3/workspaces/{}/db-datasources", encode_path_segment(workspace_id));
}

}  // namespace

std::string datasource_path(std::string_view workspace_id, std::string_view id) {
  return fmt::format("{}/{}", datasources_path(workspace_id), encode_path_segment(id));
}

CoreResult<record::Json> list_db_datasources(const ApiClient& client,
                                             std::string_view workspace_id,
                                             const DbDatasourceListQuery& query) {
  // The filters go before the paging pairs here, unlike the other lists filtered by name.
  QueryPairs pairs;
  if (query.db_connection_id) pairs.emplace_back("db_connection_id", *query.db_connection_id);
  if (query.name_fuzzy) pairs.emplace_back("name_fuzzy", *query.name_fuzzy);
  page_query(pairs, query.page_size, query.continuation_token);
  return get_and_decode(client, datasources_path(workspace_id), kDbDatasourceList, pairs);
}

CoreResult<record::Json> create_db_datasource(const ApiClient& client,
                                              std::string_view workspace_id,
                                              const DbDatasourceCreate& create) {
  record::Json body = record::Json::object();
  // Required members are always set: an empty `schemas` vector goes out as an empty array, an
  // empty name as "".
  body["schemas"] = create.schemas;
  body["name"] = create.name;
  add_if_given(body, "description", create.description);
  body["db_connection_id"] = create.db_connection_id;
  add_if_given(body, "custom_id", create.custom_id);
  add_if_given(body, "table_filter_rule", create.table_filter_rule);
  return send_json_body(client, Method::Post, datasources_path(workspace_id), {}, body,
                        kDbDatasource);
}

CoreResult<record::Json> get_db_datasource(const ApiClient& client, std::string_view path,
                                           bool by_custom_id) {
  QueryPairs query;
  // A false `by_custom_id` sends no query pair at all rather than `by_custom_id=false`.
  if (by_custom_id) query.emplace_back("by_custom_id", "true");
  return get_and_decode(client, path, kDbDatasource, query);
}

CoreResult<record::Json> update_db_datasource(const ApiClient& client, std::string_view path,
                                              const DbDatasourceUpdate& update) {
  // Starting from an object means an update with nothing given sends `{}` rather than a null body.
  record::Json body = record::Json::object();
  add_if_given(body, "name", update.name);
  add_if_given(body, "description", update.description);
  add_if_given(body, "table_filter_rule", update.table_filter_rule);
  return send_json_body(client, Method::Patch, path, {}, body, kDbDatasource);
}

CoreResult<void> delete_db_datasource(const ApiClient& client, std::string_view path) {
  return api_delete(client, path);
}

CoreResult<void> build_db_datasource(const ApiClient& client, std::string_view path) {
  // A failure to build the POST returns before anything is sent; the body is an empty object.
  return send_ignoring_data(
      client, TRY(api_post(client, fmt::format("{}/build", path), record::Json::object())));
}

CoreResult<record::Json> list_db_tables(const ApiClient& client, std::string_view path,
                                        const std::optional<std::string>& name_fuzzy) {
  QueryPairs query;
  // Without a filter the request carries no query.
  if (name_fuzzy) query.emplace_back("name_fuzzy", *name_fuzzy);
  return get_and_decode(client, fmt::format("{}/tables", path), kDbTableList, query);
}

CoreResult<record::Json> list_db_columns(const ApiClient& client, std::string_view path,
                                         std::string_view table_name) {
  // `table_name` is always sent, an empty one included.
  const QueryPairs query = {{"table_name", std::string(table_name)}};
  return get_and_decode(client, fmt::format("{}/columns", path), kDbColumnList, query);
}

CoreResult<void> edit_schema_metadata(const ApiClient& client, std::string_view path,
                                      const std::vector<SchemaMetadataEdit>& edits) {
  record::Json body = record::Json::object();
  // The edits are not checked here; an empty vector sends an empty `items` array.
  // read_schema_metadata_edits is where a batch's size and content are checked.
  body["items"] = edits;
  auto request =
      TRY(api_request(client, Method::Patch, fmt::format("{}/schema-metadata", path)));
  request.json(body);
  return send_ignoring_data(client, std::move(request));
}

}  // namespace tessavorin
