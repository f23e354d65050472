/*
 * Maps database-memory calls onto a project's collection path. List and get go through
 * get_and_decode. Create and update build a JSON body and pass it to send_json_body with POST or
 * PATCH and an empty query. Delete and reload return only success or the error. Item paths are the
 * collection path with one more segment, so every call below reuses database_memories_path.
 */
#include "api/database_memories/database_memories.hpp"

#include <utility>

#include "api/common/calls.hpp"
#include "api/projects/projects.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

std::string database_memories_path(std::string_view workspace, std::string_view project) {
  return project_path(workspace, project) + "/memories/databases";
}

std::string database_memory_path(std::string_view workspace, std::string_view project,
                                 std::string_view memory) {
  // Only the memory id is encoded here; the collection prefix comes already built from
  // project_path.
  return database_memories_path(workspace, project) + "/" + encode_path_segment(memory);
}

CoreResult<record::Json> list_database_memories(
    const ApiClient& client, std::string_view workspace, std::string_view project,
    const std::optional<std::string>& continuation_token, std::optional<std::uint32_t> page_size) {
  // With neither argument given the query stays empty, and the list is requested without
  // parameters.
  QueryPairs query;
  page_query(query, page_size, continuation_token);
  return get_and_decode(client, database_memories_path(workspace, project), kDatabaseMemoryList,
                        query);
}

CoreResult<record::Json> get_database_memory(const ApiClient& client, std::string_view workspace,
                                             std::string_view project, std::string_view id) {
  return get_and_decode(client, database_memory_path(workspace, project, id), kDatabaseMemory);
}

CoreResult<record::Json> create_database_memory(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view project, std::string_view name,
                                                std::string_view datasource_id,
                                                const std::optional<std::string>& instruction) {
  record::Json body = record::Json::object();
  body["name"] = name;
  body["db_datasource_id"] = datasource_id;
  // name and db_datasource_id are always written, even when empty; only instruction depends on the
  // optional.
  if (instruction) body["instruction"] = *instruction;
  return send_json_body(client, Method::Post, database_memories_path(workspace, project), {},
                        body, kDatabaseMemory);
}

CoreResult<record::Json> update_database_memory(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view project, std::string_view id,
                                                const std::optional<std::string>& name,
                                                const std::optional<std::string>& instruction) {
  record::Json body = record::Json::object();
  // Each member is tested for presence, not emptiness: an instruction of "" is still sent, which
  // is how a saved instruction is cleared, while an unset one is not sent at all.
  if (name) body["name"] = *name;
  if (instruction) body["instruction"] = *instruction;
  return send_json_body(client, Method::Patch, database_memory_path(workspace, project, id), {},
                        body, kDatabaseMemory);
}

CoreResult<void> delete_database_memory(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::string_view id) {
  return api_delete(client, database_memory_path(workspace, project, id));
}

CoreResult<void> reload_database_memory(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::string_view id) {
  // The reload body is an empty object rather than no body. TRY returns any error from building
  // the request, and send_ignoring_data then keeps only the outcome.
  auto request = TRY(api_post(client, database_memory_path(workspace, project, id) + "/reload",
                              record::Json::object()));
  return send_ignoring_data(client, std::move(request));
}

}  // namespace tessavorin
