/*
 * Builds the search body from a `SearchRequest` and POSTs it to the workspace's
 * "/memories/search". The reply's `data` is decoded against `kSearchResults` by `send_and_decode`.
 */
#include "api/search/search.hpp"

#include <utility>

#include "api/common/calls.hpp"
#include "api/workspaces/workspaces.hpp"
#include "client/request.hpp"

namespace tessavorin {

record::Json search_request_body(const SearchRequest& request) {
  record::Json body = record::Json::object();
  body["query"] = request.query;
  if (request.project_ids) body["project_ids"] = *request.project_ids;
  if (request.actor_ids) body["actor_ids"] = *request.actor_ids;
  if (request.memory_types) body["memory_types"] = *request.memory_types;
  // Only presence is tested, so a `top_k` of 0 is still sent.
  if (request.top_k) body["top_k"] = *request.top_k;
  return body;
}

CoreResult<record::Json> search_memories(const ApiClient& client, std::string_view workspace,
                                         const SearchRequest& request) {
  auto built = TRY(api_post(client, workspace_path(workspace) + "/memories/search",
                            search_request_body(request)));
  return send_and_decode(client, std::move(built), kSearchResults);
}

}  // namespace tessavorin
