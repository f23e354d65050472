/*
 * Builds the query pairs, JSON bodies and paths for a workspace's projects, and sends the project
 * calls through the shared call helpers. The body builders turn the request structs into JSON
 * objects, and the path helpers nest the encoded project id under the workspace path. Create,
 * read, read by custom id and update each build a RequestBuilder and pass it to
 * send_and_decode_project, so all four decode their reply as `kProject`. The list and statistics
 * calls use get_and_decode with their own schemas, and delete returns no record.
 */
#include "api/projects/projects.hpp"

#include <utility>

#include "api/common/calls.hpp"
#include "api/workspaces/workspaces.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

// Reuses the shared paging-and-name-filter builder, so any change to those parameter names belongs
// in that helper and not here.
QueryPairs project_list_query_pairs(const ProjectListQuery& query) {
  return name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy);
}

// `name` and `custom_id` are plain strings, so they are always written, even when empty. The
// optional members are left out unless set, so they are never sent as null. For example, name "a"
// and custom_id "b" with nothing else give {"name":"a","custom_id":"b"}.
record::Json create_project_body(const CreateProjectRequest& create) {
  record::Json body = record::Json::object();
  body["name"] = create.name;
  body["custom_id"] = create.custom_id;
  if (create.description) body["description"] = *create.description;
  if (create.industry_ids) body["industry_ids"] = *create.industry_ids;
  return body;
}

// Each member is written only when its optional holds a value, so the service can tell "leave
// unchanged" from "set to this". A request with nothing set yields {}.
record::Json update_project_body(const UpdateProjectRequest& update) {
  record::Json body = record::Json::object();
  if (update.name) body["name"] = *update.name;
  if (update.description) body["description"] = *update.description;
  // An empty list is a value of its own: it detaches every open-data set.
  if (update.industry_ids) body["industry_ids"] = *update.industry_ids;
  return body;
}

std::string projects_path(std::string_view workspace) {
  return workspace_path(workspace) + "/projects";
}

std::string project_path(std::string_view workspace, std::string_view project) {
  // The id is encoded as a single segment after the collection path, so a slash inside an id
  // cannot reach a deeper route.
  return projects_path(workspace) + "/" + encode_path_segment(project);
}

CoreResult<record::Json> send_and_decode_project(const ApiClient& client, RequestBuilder request) {
  // This is the one place where a reply is decoded as `kProject`, so a change to the project
  // schema reaches create, both reads and update together.
  return send_and_decode(client, std::move(request), kProject);
}

CoreResult<record::Json> list_projects(const ApiClient& client, std::string_view workspace,
                                       const ProjectListQuery& query) {
  return get_and_decode(client, projects_path(workspace), kProjectList,
                        project_list_query_pairs(query));
}

CoreResult<record::Json> create_project(const ApiClient& client, std::string_view workspace,
                                        const CreateProjectRequest& create) {
  auto request = TRY(api_post(client, projects_path(workspace), create_project_body(create)));
  return send_and_decode_project(client, std::move(request));
}

CoreResult<record::Json> get_project(const ApiClient& client, std::string_view workspace,
                                     std::string_view id) {
  auto request = TRY(api_request(client, Method::Get, project_path(workspace, id)));
  return send_and_decode_project(client, std::move(request));
}

CoreResult<record::Json> get_project_by_custom_id(const ApiClient& client,
                                                  std::string_view workspace,
                                                  std::string_view custom_id) {
  // The custom id takes the same path position as an ordinary id. Only the `by_custom_id=true`
  // query set on the next line makes the service read it as a custom id; without that query, the
  // value would be looked up as a plain id.
  auto request = TRY(api_request(client, Method::Get, project_path(workspace, custom_id)));
  request.query({{"by_custom_id", "true"}});
  return send_and_decode_project(client, std::move(request));
}

CoreResult<record::Json> update_project(const ApiClient& client, std::string_view workspace,
                                        std::string_view id, const UpdateProjectRequest& update) {
  auto request = TRY(api_request(client, Method::Patch, project_path(workspace, id)));
  // The PATCH request is built first, so the path guard runs before the body is attached.
  request.json(update_project_body(update));
  return send_and_decode_project(client, std::move(request));
}

CoreResult<void> delete_project(const ApiClient& client, std::string_view workspace,
                                std::string_view id) {
  return api_delete(client, project_path(workspace, id));
}

CoreResult<record::Json> get_project_statistics(const ApiClient& client,
                                                std::string_view workspace, std::string_view id) {
  // "/statistics" is appended after the id has been encoded, so only the id segment is escaped.
  return get_and_decode(client, project_path(workspace, id) + "/statistics", kProjectStatistics);
}

}  // namespace tessavorin
