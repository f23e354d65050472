/*
 * Builds the paths, query pairs and JSON bodies of the actor endpoints, sends each call through
 * the shared request helpers and decodes each reply that has one against its schema. Reads use a
 * GET built with api_request. Creation and binding go through api_post, and updates through a
 * PATCH that carries a JSON body. Removals go through api_delete and yield no value. Both listings
 * share get_page and differ only in their path and page schema.
 */
#include "api/actors/actors.hpp"

#include <utility>

#include "api/common/body.hpp"
#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// The team-wide collection: the prefix of actor_path, the target of list_actors and the POST
// target of create_actor.
constexpr std::string_view kActorsPath = "/api/v3/actors";

// The workspace becomes a single encoded segment, so a slash in its name cannot add a level to the
// path.
std::string workspace_actors_path(std::string_view workspace) {
  return "/api/v3/workspaces/" + encode_path_segment(workspace) + "/actors";
}

// The filters and paging of `query` become query pairs, and the reply is decoded against the page
// schema the caller passes. TRY returns the failure early when the request cannot be built, so
// nothing is sent.
CoreResult<record::Json> get_page(const ApiClient& client, std::string_view path,
                                  const ActorListQuery& query, const record::RecordSchema& schema) {
  auto request = TRY(api_request(client, Method::Get, path));
  request.query(actor_list_query_pairs(query));
  return send_and_decode(client, std::move(request), schema);
}

}  // namespace

std::string actor_path(std::string_view id) {
  return std::string(kActorsPath) + "/" + encode_path_segment(id);
}

QueryPairs actor_list_query_pairs(const ActorListQuery& query) {
  QueryPairs pairs;
  // The paging pairs go first, ahead of the filters.
  page_query(pairs, query.page_size, query.continuation_token);
  if (query.display_name_fuzzy) pairs.emplace_back("display_name_fuzzy", *query.display_name_fuzzy);
  if (query.tags) {
    // Repeats the "tags" key, once per tag: tags {"a","b"} gives two pairs, tags=a and tags=b. A
    // present but empty list adds no pair.
    for (const auto& tag : *query.tags) pairs.emplace_back("tags", tag);
  }
  return pairs;
}

record::Json actor_create_body(const ActorCreate& create) {
  record::Json body = record::Json::object();
  // Both are plain strings rather than optionals, so they are written even when empty.
  body["custom_id"] = create.custom_id;
  body["display_name"] = create.display_name;
  if (create.description) body["description"] = *create.description;
  if (create.tags) body["tags"] = *create.tags;
  if (create.metadata) write_json_metadata_field(body, *create.metadata);
  return body;
}

record::Json actor_update_body(const ActorUpdate& update) {
  // An update that sets nothing yields {}. changes_nothing reports that case before anything is
  // sent.
  record::Json body = record::Json::object();
  if (update.display_name) body["display_name"] = *update.display_name;
  if (update.description) body["description"] = *update.description;
  // A present but empty vector is still written, as [], which is what clears the stored tags.
  if (update.tags) body["tags"] = *update.tags;
  if (update.metadata) write_json_metadata_field(body, *update.metadata);
  return body;
}

// Ties the replies of get_actor, create_actor and update_actor to the kActor schema.
CoreResult<record::Json> send_and_decode_actor(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kActor);
}

CoreResult<record::Json> get_actor(const ApiClient& client, std::string_view path,
                                   const QueryPairs& query) {
  auto request = TRY(api_request(client, Method::Get, path));
  // The pairs are passed as given, so the default empty QueryPairs sends no query.
  request.query(query);
  return send_and_decode_actor(client, std::move(request));
}

CoreResult<record::Json> list_actors(const ApiClient& client, const ActorListQuery& query) {
  return get_page(client, kActorsPath, query, kActorList);
}

CoreResult<record::Json> list_workspace_actors(const ApiClient& client, std::string_view workspace,
                                               const ActorListQuery& query) {
  return get_page(client, workspace_actors_path(workspace), query, kWorkspaceActorList);
}

CoreResult<record::Json> create_actor(const ApiClient& client, const ActorCreate& create) {
  auto request = TRY(api_post(client, kActorsPath, actor_create_body(create)));
  return send_and_decode_actor(client, std::move(request));
}

CoreResult<record::Json> update_actor(const ApiClient& client, std::string_view id,
                                      const ActorUpdate& update) {
  // A PATCH, so the members left out of the body keep their stored values.
  auto request = TRY(api_request(client, Method::Patch, actor_path(id)));
  request.json(actor_update_body(update));
  return send_and_decode_actor(client, std::move(request));
}

CoreResult<void> delete_actor(const ApiClient& client, std::string_view id) {
  return api_delete(client, actor_path(id));
}

CoreResult<record::Json> bind_actor(const ApiClient& client, std::string_view workspace,
                                    std::string_view actor) {
  // The actor id goes in the body, not the path, so it is sent as given, without path encoding.
  record::Json body = record::Json::object();
  body["actor_id"] = actor;
  auto request = TRY(api_post(client, workspace_actors_path(workspace), body));
  // Decoded as a binding, not as an actor.
  return send_and_decode(client, std::move(request), kActorBinding);
}

CoreResult<void> unbind_actor(const ApiClient& client, std::string_view workspace,
                              std::string_view actor) {
  // The same collection path as bind_actor, with the actor added as its own encoded segment.
  return api_delete(client, workspace_actors_path(workspace) + "/" + encode_path_segment(actor));
}

}  // namespace tessavorin
