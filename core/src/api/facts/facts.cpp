/*
 * Builds the paths below a memory owner, the query of a fact listing and the body of a correction,
 * and sends each fact call through the shared call helpers. Every fact path starts at
 * `memory_scope_path`: projects keep their facts under "/memories/facts", actors and agents
 * directly under "/facts". Reading and correcting one fact both finish in `send_and_decode_fact`,
 * so they decode the same `kFact`. Listing is workspace-wide, and `list_facts` runs
 * `check_fact_list_owners` before building its query, so a listing that names no owner or too many
 * is refused without being sent.
 */
#include "api/facts/facts.hpp"

#include <set>
#include <utility>

#include "api/common/body.hpp"
#include "api/common/calls.hpp"
#include "api/workspaces/workspaces.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// Maps the owner kind to its plural path segment.
std::string_view owner_segment(MemoryOwnerKind kind) {
  switch (kind) {
    case MemoryOwnerKind::Actor: return "actors";
    case MemoryOwnerKind::Project: return "projects";
    case MemoryOwnerKind::Agent: return "agents";
  }
  // Reached only for a value outside the three enumerators, since the switch has no default; it
  // falls back to the actor segment.
  return "actors";
}

}  // namespace

std::string memory_scope_path(std::string_view workspace, const MemoryScope& scope) {
  // The workspace part comes from `workspace_path` and only the owner id is encoded here; an Agent
  // scope gives the workspace path, "/agents/" and the encoded id.
  return workspace_path(workspace) + "/" + std::string(owner_segment(scope.kind)) + "/" +
         encode_path_segment(scope.id);
}

std::string facts_path(std::string_view workspace, const MemoryScope& scope,
                       std::optional<std::string_view> fact_id) {
  std::string path = memory_scope_path(workspace, scope);
  // For example a Project scope yields ".../projects/{id}/memories/facts" and an Actor scope
  // ".../actors/{id}/facts".
  path += scope.kind == MemoryOwnerKind::Project ? "/memories/facts" : "/facts";
  // Without a fact id the path names the owner's whole fact collection, which is what `add_facts`
  // posts to.
  if (fact_id) path += "/" + encode_path_segment(*fact_id);
  return path;
}

CoreResult<void> check_fact_list_owners(const std::vector<std::string>& actors,
                                        const std::vector<std::string>& projects,
                                        const std::vector<std::string>& agents) {
  // A set of views counts each exact text once across all three lists: actors {"a","a"} and
  // projects {"a"} give one owner. The views point into the caller's vectors, which outlive the
  // set.
  std::set<std::string_view> distinct;
  for (const auto* ids : {&actors, &projects, &agents}) distinct.insert(ids->begin(), ids->end());
  if (distinct.empty()) return std::unexpected(core_error::FactListWithoutOwner{});
  // With the limit at 50, 51 distinct ids are refused, and the error carries both the count and
  // the limit.
  if (distinct.size() > kMaxFactListOwners) {
    return std::unexpected(core_error::TooManyFactOwners{distinct.size(), kMaxFactListOwners});
  }
  return {};
}

QueryPairs fact_list_query_pairs(const FactListQuery& query) {
  QueryPairs pairs;
  // Pairs are appended kind by kind with duplicates kept; the distinct count taken by the check
  // does not change what is sent.
  for (const auto& id : query.actors) pairs.emplace_back("actor_ids", id);
  for (const auto& id : query.projects) pairs.emplace_back("project_ids", id);
  for (const auto& id : query.agents) pairs.emplace_back("agent_ids", id);
  if (query.query) pairs.emplace_back("fact_fuzzy", *query.query);
  // Paging pairs come last, after the owner filters and the search text.
  page_query(pairs, query.page_size, query.continuation_token);
  return pairs;
}

record::Json fact_update_body(const std::optional<std::string>& text,
                              const std::optional<record::Json>& metadata) {
  // With neither member given the body is `{}`.
  record::Json body = record::Json::object();
  if (text) body["fact"] = *text;
  // Metadata goes through the shared writer rather than a direct assignment, which is what puts
  // its keys in sorted order.
  if (metadata) write_json_metadata_field(body, *metadata);
  return body;
}

CoreResult<record::Json> add_facts(const ApiClient& client, std::string_view workspace,
                                   const MemoryScope& scope,
                                   const std::vector<std::string>& facts) {
  record::Json body = record::Json::object();
  body["facts"] = facts;
  // TRY hands back any error in building the POST, such as a refused path segment, before anything
  // is sent.
  auto request = TRY(api_post(client, facts_path(workspace, scope), body));
  return send_and_decode(client, std::move(request), kAddedFacts);
}

// Shared by `get_fact` and `update_fact`, so both decode their reply into the same fact record.
CoreResult<record::Json> send_and_decode_fact(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kFact);
}

CoreResult<record::Json> get_fact(const ApiClient& client, std::string_view workspace,
                                  const MemoryScope& scope, std::string_view fact_id) {
  auto request = TRY(api_request(client, Method::Get, facts_path(workspace, scope, fact_id)));
  return send_and_decode_fact(client, std::move(request));
}

CoreResult<record::Json> update_fact(const ApiClient& client, std::string_view workspace,
                                     const MemoryScope& scope, std::string_view fact_id,
                                     const std::optional<std::string>& text,
                                     const std::optional<record::Json>& metadata) {
  auto request = TRY(api_request(client, Method::Patch, facts_path(workspace, scope, fact_id)));
  request.json(fact_update_body(text, metadata));
  return send_and_decode_fact(client, std::move(request));
}

CoreResult<record::Json> trace_fact(const ApiClient& client, std::string_view workspace,
                                    const MemoryScope& scope, std::string_view fact_id) {
  return get_and_decode(client, facts_path(workspace, scope, fact_id) + "/trace", kFactTrace);
}

CoreResult<void> forget_fact(const ApiClient& client, std::string_view workspace,
                             const MemoryScope& scope, std::string_view fact_id) {
  // An empty object is sent as the body of the forget POST.
  auto request = TRY(api_post(client, facts_path(workspace, scope, fact_id) + "/forget",
                              record::Json::object()));
  return send_ignoring_data(client, std::move(request));
}

CoreResult<record::Json> list_facts(const ApiClient& client, std::string_view workspace,
                                    const FactListQuery& query) {
  // Checked here again, so a caller that skipped the check still cannot send a listing without
  // owners or with too many.
  TRY(check_fact_list_owners(query.actors, query.projects, query.agents));
  return get_and_decode(client, workspace_path(workspace) + "/memories/facts", kFactList,
                        fact_list_query_pairs(query));
}

}  // namespace tessavorin
