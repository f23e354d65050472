/*
 * Implements the workspace calls over the shared get and send helpers. Single-workspace paths are
 * kWorkspacesPath plus one encoded id segment. Every record reply is decoded as kWorkspace or
 * kWorkspaceList. The struct-based list_workspaces only converts its query to pairs and delegates
 * to the pairs overload, so both send the same request.
 */
#include "api/workspaces/workspaces.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "client/path.hpp"
#include "client/paging.hpp"

namespace tessavorin {

namespace {
constexpr std::string_view kWorkspacesPath = "/api/v3/workspaces";
}  // namespace

QueryPairs workspace_list_query_pairs(const WorkspaceListQuery& query) {
  return name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy);
}

std::string workspace_path(std::string_view id) {
  // The id is passed through encode_path_segment, so it always forms exactly one segment after the
  // collection path.
  return fmt::format("{}/{}", kWorkspacesPath, encode_path_segment(id));
}

CoreResult<record::Json> get_workspace(const ApiClient& client, std::string_view id) {
  return get_and_decode(client, workspace_path(id), kWorkspace);
}

CoreResult<record::Json> get_workspace_by_custom_id(const ApiClient& client,
                                                    std::string_view custom_id) {
  // A custom id uses the same path shape as a plain id; only the `by_custom_id=true` pair tells
  // the service how to read the segment.
  return get_and_decode(client, workspace_path(custom_id), kWorkspace, {{"by_custom_id", "true"}});
}

CoreResult<record::Json> send_and_decode_workspace(const ApiClient& client,
                                                   RequestBuilder request) {
  return send_and_decode(client, std::move(request), kWorkspace);
}

CoreResult<record::Json> list_workspaces(const ApiClient& client,
                                         const WorkspaceListQuery& query) {
  // Delegates to the pairs overload below after building the pairs in page_size,
  // continuation_token, name_fuzzy order.
  return list_workspaces(client, workspace_list_query_pairs(query));
}

CoreResult<record::Json> list_workspaces(const ApiClient& client, const QueryPairs& query) {
  return get_and_decode(client, kWorkspacesPath, kWorkspaceList, query);
}

CoreResult<void> delete_workspace(const ApiClient& client, std::string_view id) {
  // api_delete yields no record, so nothing from the reply is decoded or returned.
  return api_delete(client, workspace_path(id));
}

Result<void> with_delete_workspace_context(CoreResult<void> result, std::string_view id) {
  // The id is placed inside backticks in the context text; for example, id w1 gives "delete
  // workspace `w1`".
  return with_context(std::move(result), fmt::format("delete workspace `{}`", id));
}

}  // namespace tessavorin
