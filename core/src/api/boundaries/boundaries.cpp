/*
 * Builds the requests for the boundary endpoints and sends them. Path, query and body builders are
 * kept separate from the calls, which use them in a fixed order: build the request with its path
 * and method, attach the query or JSON body, then send and decode. Single-boundary replies all go
 * through `send_and_decode_boundary`, which decodes them with `kBoundary`. Listings decode with
 * `kBoundaryList`, and deletion drops the reply's data.
 */
#include "api/boundaries/boundaries.hpp"

#include <utility>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kBoundariesPath = "/api/v3/boundaries";

}  // namespace

std::string boundary_path(std::string_view id) {
  // A string such as "a/b" stays one segment after `encode_path_segment`, so it names one
  // boundary.
  return std::string(kBoundariesPath) + "/" + encode_path_segment(id);
}

QueryPairs boundary_list_query_pairs(const BoundaryListQuery& query) {
  QueryPairs pairs =
      name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy);
  // `workspace_id` is inserted at the front, so it is sent before the page and name pairs that the
  // helper built.
  pairs.emplace(pairs.begin(), "workspace_id", query.workspace_id);
  return pairs;
}

record::Json boundary_create_body(const BoundaryCreate& create) {
  record::Json body = record::Json::object();
  body["name"] = create.name;
  body["workspace_id"] = create.workspace_id;
  // Each optional is tested only for presence. An engaged but empty string or list is still sent,
  // and the header says the service treats that as removing that part of the scope on update.
  if (create.custom_id) body["custom_id"] = *create.custom_id;
  if (create.project_ids) body["project_ids"] = *create.project_ids;
  if (create.human_actor_id) body["human_actor_id"] = *create.human_actor_id;
  if (create.agent_id) body["agent_id"] = *create.agent_id;
  return body;
}

record::Json boundary_update_body(const BoundaryUpdate& update) {
  // All members are optional here. An update where `changes_nothing()` is true yields the empty
  // object {}.
  record::Json body = record::Json::object();
  if (update.name) body["name"] = *update.name;
  if (update.project_ids) body["project_ids"] = *update.project_ids;
  if (update.human_actor_id) body["human_actor_id"] = *update.human_actor_id;
  if (update.agent_id) body["agent_id"] = *update.agent_id;
  return body;
}

CoreResult<record::Json> send_and_decode_boundary(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kBoundary);
}

CoreResult<record::Json> list_boundaries(const ApiClient& client, const BoundaryListQuery& query) {
  const auto pairs = boundary_list_query_pairs(query);
  // `TRY` returns the error at once when the request cannot be built, so nothing is sent.
  auto request = TRY(api_request(client, Method::Get, kBoundariesPath));
  request.query(pairs);
  return send_and_decode(client, std::move(request), kBoundaryList);
}

CoreResult<record::Json> create_boundary(const ApiClient& client, const BoundaryCreate& create) {
  auto request = TRY(api_post(client, kBoundariesPath, boundary_create_body(create)));
  return send_and_decode_boundary(client, std::move(request));
}

// Takes a ready path, not an id, so the caller picks `boundary_path(id)` and adds any query.
CoreResult<record::Json> get_boundary(const ApiClient& client, std::string_view path,
                                      const QueryPairs& query) {
  auto request = TRY(api_request(client, Method::Get, path));
  request.query(query);
  return send_and_decode_boundary(client, std::move(request));
}

CoreResult<record::Json> update_boundary(const ApiClient& client, std::string_view id,
                                         const BoundaryUpdate& update) {
  // A PATCH carrying only the members given, so the service leaves the others unchanged.
  auto request = TRY(api_request(client, Method::Patch, boundary_path(id)));
  request.json(boundary_update_body(update));
  return send_and_decode_boundary(client, std::move(request));
}

CoreResult<void> delete_boundary(const ApiClient& client, std::string_view id) {
  return api_delete(client, boundary_path(id));
}

}  // namespace tessavorin
