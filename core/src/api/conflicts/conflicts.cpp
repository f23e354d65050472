/*
 * Lists, reads and resolves memory conflicts under a workspace's memory scope. `conflicts_path`
 * gives every call its path, built on `memory_scope_path`. `conflict_list_query_pairs` turns the
 * filter into query pairs and `conflict_resolve_body` builds the resolve request body. GETs are
 * sent through `get_and_decode`. Resolving is a POST to the conflict's "/resolve" path, decoded as
 * `kConflictResolveResult`.
 */
#include "api/conflicts/conflicts.hpp"

#include <utility>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

// Booleans go out as the words "true" and "false", not as 1 and 0.
std::string bool_word(bool value) { return value ? "true" : "false"; }

}  // namespace

// Pairs are added in this order: resolved, category, conflict_type, stale, then the page pairs,
// each only when given. With resolved=false and stale=true the query is resolved=false&stale=true,
// followed by any page pairs.
QueryPairs conflict_list_query_pairs(const ConflictListQuery& query) {
  QueryPairs pairs;
  if (query.resolved) pairs.emplace_back("resolved", bool_word(*query.resolved));
  if (query.category) pairs.emplace_back("category", *query.category);
  if (query.conflict_type) pairs.emplace_back("conflict_type", *query.conflict_type);
  if (query.stale) pairs.emplace_back("stale", bool_word(*query.stale));
  page_query(pairs, query.page_size, query.continuation_token);
  return pairs;
}

record::Json conflict_resolve_body(const ConflictResolveRequest& request) {
  record::Json body = record::Json::object();
  // `strategy` is always sent; `keep_fact_id` is sent only when given.
  body["strategy"] = request.strategy;
  if (request.keep_fact_id) body["keep_fact_id"] = *request.keep_fact_id;
  // An empty edit list leaves `edits` out entirely rather than sending []. Each edit becomes an
  // object holding its `fact_id` and `new_fact_text`.
  if (!request.edits.empty()) {
    record::Json edits = record::Json::array();
    for (const auto& edit : request.edits) {
      record::Json item = record::Json::object();
      item["fact_id"] = edit.fact_id;
      item["new_fact_text"] = edit.new_fact_text;
      edits.push_back(std::move(item));
    }
    body["edits"] = std::move(edits);
  }
  return body;
}

std::string conflicts_path(std::string_view workspace, const MemoryScope& scope,
                           std::optional<std::string_view> conflict_id) {
  // The path is the scope path, then "/memories/conflicts", then "/" and the encoded id when one
  // is given. With no id, the path is the listing path.
  std::string path = memory_scope_path(workspace, scope) + "/memories/conflicts";
  if (conflict_id) path += "/" + encode_path_segment(*conflict_id);
  return path;
}

CoreResult<record::Json> list_conflicts(const ApiClient& client, std::string_view workspace,
                                        const MemoryScope& scope, const ConflictListQuery& query) {
  return get_and_decode(client, conflicts_path(workspace, scope), kConflictList,
                        conflict_list_query_pairs(query));
}

CoreResult<record::Json> get_conflict(const ApiClient& client, std::string_view workspace,
                                      const MemoryScope& scope, std::string_view conflict_id) {
  return get_and_decode(client, conflicts_path(workspace, scope, conflict_id), kMemoryConflict);
}

CoreResult<record::Json> resolve_conflict(const ApiClient& client, std::string_view workspace,
                                          const MemoryScope& scope, std::string_view conflict_id,
                                          const ConflictResolveRequest& request) {
  // "/resolve" is appended after the encoded id, so it stays a separate segment.
  auto built = TRY(api_post(client, conflicts_path(workspace, scope, conflict_id) + "/resolve",
                            conflict_resolve_body(request)));
  return send_and_decode(client, std::move(built), kConflictResolveResult);
}

}  // namespace tessavorin
