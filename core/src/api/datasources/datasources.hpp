#pragma once
// Datasources: one schema of a saved database connection that the service indexes inside a
// workspace. The records the service returns about them, their tables and columns, and the
// calls on "/api/v3/workspaces/{}/db-datasources".
//
// A decoded record is already the printable value: `print_json_value` of a datasource or of a
// list gives the command's output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/datasources/schema_metadata.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One datasource. Every field is optional and left out when absent or null; the counter is
// read leniently, and so are the three versions, which print as strings (a number becomes its
// digits). Other members follow, sorted by key, a null one included.
inline constexpr record::Field kDbDatasourceFields[] = {
    record::optional("id", record::kString),
    record::optional("name", record::kString),
    record::optional("description", record::kString),
    record::optional("schemas", record::array_of(record::Kind::String)),
    record::optional("workspace_id", record::kString),
    record::optional("db_connection_id", record::kString),
    record::optional("custom_id", record::kString),
    record::optional("table_filter_rule", record::kString),
    record::optional("database_count", record::kLenientI64),
    record::optional("build_version", record::kLenientText),
    record::optional("building_version", record::kLenientText),
    record::optional("data_version", record::kLenientText),
    record::optional("created_by", record::kString),
    record::optional("created_at", record::kString),
    record::optional("updated_at", record::kString),
};
inline constexpr record::RecordSchema kDbDatasource{"DbDatasource", kDbDatasourceFields,
                                                    record::Unknown::Keep, false};

// One table a datasource covers.
inline constexpr record::Field kDbTableFields[] = {
    record::optional("comment", record::kString),
    record::optional("schema_name", record::kString),
    record::optional("table_name", record::kString),
    record::optional("table_type", record::kString),
};
inline constexpr record::RecordSchema kDbTable{"DbTable", kDbTableFields, record::Unknown::Keep,
                                               false};

// One column of a table; `embedding_enabled` is strict (only true, false or null read).
inline constexpr record::Field kDbColumnFields[] = {
    record::optional("comment", record::kString),
    record::optional("schema_name", record::kString),
    record::optional("table_name", record::kString),
    record::optional("column_name", record::kString),
    record::optional("data_type", record::kString),
    record::optional("embedding_enabled", record::kBool),
    record::optional("max_embedding_rows", record::kLenientI64),
};
inline constexpr record::RecordSchema kDbColumn{"DbColumn", kDbColumnFields,
                                                record::Unknown::Keep, false};

// A list of records of the table: `items` (absent reads as empty), then `total` (lenient) and
// `continuation_token`, each only when sent. Other members are dropped.
template <const record::RecordSchema& Item>
inline constexpr record::Field kDatasourceListFields[] = {
    record::defaulted("items", record::array_of(Item)),
    record::optional("total", record::kLenientI64),
    record::optional("continuation_token", record::kString),
};
inline constexpr record::RecordSchema kDbDatasourceList{
    "DbDatasourceList", kDatasourceListFields<kDbDatasource>, record::Unknown::Drop, true};
inline constexpr record::RecordSchema kDbTableList{
    "DbTableList", kDatasourceListFields<kDbTable>, record::Unknown::Drop, true};
inline constexpr record::RecordSchema kDbColumnList{
    "DbColumnList", kDatasourceListFields<kDbColumn>, record::Unknown::Drop, true};

// Filters and paging of `list_db_datasources`; each is sent only when given, an empty text
// included.
struct DbDatasourceListQuery {
  std::optional<std::string> db_connection_id;
  std::optional<std::string> name_fuzzy;  // case-insensitive part of the name
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// The body of a creation; the optional members only when given.
struct DbDatasourceCreate {
  std::vector<std::string> schemas;
  std::string name;
  std::optional<std::string> description;
  std::string db_connection_id;
  std::optional<std::string> custom_id;
  std::optional<std::string> table_filter_rule;
};

// The body of an update: only the members given.
struct DbDatasourceUpdate {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> table_filter_rule;
};

// The path of one datasource (or of the one with that custom id) in a workspace; both ids are
// encoded as single segments.
std::string datasource_path(std::string_view workspace_id, std::string_view id);

// None of these calls adds a context of its own; the command names the operation. The calls on
// one datasource take the path that `datasource_path` built.

CoreResult<record::Json> list_db_datasources(const ApiClient& client,
                                             std::string_view workspace_id,
                                             const DbDatasourceListQuery& query);
CoreResult<record::Json> create_db_datasource(const ApiClient& client,
                                              std::string_view workspace_id,
                                              const DbDatasourceCreate& create);
// With `by_custom_id` the path names a custom id (query `by_custom_id=true`).
CoreResult<record::Json> get_db_datasource(const ApiClient& client, std::string_view path,
                                           bool by_custom_id);
CoreResult<record::Json> update_db_datasource(const ApiClient& client, std::string_view path,
                                              const DbDatasourceUpdate& update);
// The reply's `data` is not read.
CoreResult<void> delete_db_datasource(const ApiClient& client, std::string_view path);
// Starts an index build; the reply's `data` is not read.
CoreResult<void> build_db_datasource(const ApiClient& client, std::string_view path);
CoreResult<record::Json> list_db_tables(const ApiClient& client, std::string_view path,
                                        const std::optional<std::string>& name_fuzzy);
CoreResult<record::Json> list_db_columns(const ApiClient& client, std::string_view path,
                                         std::string_view table_name);
// Sends the edits as they are, in one request; the reply's `data` is not read.
CoreResult<void> edit_schema_metadata(const ApiClient& client, std::string_view path,
                                      const std::vector<SchemaMetadataEdit>& edits);

}  // namespace tessavorin
