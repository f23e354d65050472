/*
 * Builds the agent endpoints' paths and queries, sends each call through the shared helpers, and
 * decodes replies against the schemas declared beside them. There are two path roots: team agents
 * under /api/v3/agents/{id}, with versions and fork beneath them, and bindings under
 * /api/v3/workspaces/{workspace}/agents. Every id and workspace is encoded as a single segment
 * before it is joined into a path. Writes first build a request and then hand it to a decode
 * helper that names the expected record. Nothing is kept between calls.
 */
#include "api/agents/agents.hpp"

#include <fmt/format.h>

#include <utility>

#include "api/common/calls.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"

namespace tessavorin {

namespace {

// The team-wide root, used as it stands by list and create, and extended with the encoded id for
// everything else.
constexpr std::string_view kAgentsPath = "/api/v3/agents";

std::string workspace_agents_path(std::string_view workspace) {
  // Ends at "agents": list and bind use it as it is, and `agent_base_path` adds the agent.
  return fmt::format("/api/v3/workspaces/{}/agents", encode_path_segment(workspace));
}

std::string versions_path(std::string_view id) { return agent_path(id) + "/versions"; }

}  // namespace

QueryPairs agent_list_query(const AgentListOptions& options) {
  // This is the same helper the API key list uses, so both send paging and the name filter in the
  // same way.
  return name_filtered_page_query(options.page_size, options.continuation_token,
                                  options.name_fuzzy);
}

std::string agent_path(std::string_view id) {
  return fmt::format("{}/{}", kAgentsPath, encode_path_segment(id));
}

std::string agent_base_path(std::string_view workspace, std::string_view agent) {
  return fmt::format("{}/{}", workspace_agents_path(workspace), encode_path_segment(agent));
}

CoreResult<record::Json> send_and_decode_agent(const ApiClient& client, RequestBuilder request) {
  return send_and_decode(client, std::move(request), kAgent);
}

CoreResult<record::Json> send_and_decode_agent_version(const ApiClient& client,
                                                       RequestBuilder request) {
  return send_and_decode(client, std::move(request), kAgentVersion);
}

CoreResult<record::Json> get_agent(const ApiClient& client, std::string_view path,
                                   const QueryPairs& query) {
  return get_and_decode(client, path, kAgent, query);
}

CoreResult<record::Json> get_agent_by_id(const ApiClient& client, std::string_view id) {
  // Passes the default empty query, so no `by_custom_id` flag is sent.
  return get_agent(client, agent_path(id));
}

CoreResult<record::Json> get_agent_by_custom_id(const ApiClient& client,
                                                std::string_view custom_id) {
  // The custom id is encoded exactly like an id; only the query flag tells the two lookups apart.
  return get_agent(client, agent_path(custom_id), {{"by_custom_id", "true"}});
}

CoreResult<record::Json> list_agents(const ApiClient& client, const AgentListOptions& options) {
  return get_and_decode(client, kAgentsPath, kAgentList, agent_list_query(options));
}

CoreResult<record::Json> create_agent(const ApiClient& client, record::Json body) {
  // Create uses `post_json_body`, and update uses `json_body_request` with PATCH; both replies
  // decode as `Agent`.
  auto request = TRY(post_json_body(client, kAgentsPath, std::move(body)));
  return send_and_decode_agent(client, std::move(request));
}

CoreResult<record::Json> update_agent(const ApiClient& client, std::string_view id,
                                      record::Json body) {
  auto request = TRY(json_body_request(client, Method::Patch, agent_path(id), std::move(body)));
  return send_and_decode_agent(client, std::move(request));
}

CoreResult<void> delete_agent(const ApiClient& client, std::string_view id) {
  // `api_delete` returns no record, so the caller only learns whether the call succeeded.
  return api_delete(client, agent_path(id));
}

record::Json agent_fork_body(const AgentFork& fork) {
  record::Json body = record::Json::object();
  // Always written, even when it is empty.
  body["custom_id"] = fork.custom_id;
  if (fork.name) body["name"] = *fork.name;
  // Metadata is written into the body by `write_string_metadata_field` only when it is given;
  // otherwise the key is absent.
  if (fork.metadata) write_string_metadata_field(body, *fork.metadata);
  return body;
}

CoreResult<record::Json> fork_agent(const ApiClient& client, std::string_view id,
                                    const AgentFork& fork) {
  // Posts to "{agent path}/fork"; the reply is the new agent, not the source.
  auto request = TRY(api_post(client, agent_path(id) + "/fork", agent_fork_body(fork)));
  return send_and_decode_agent(client, std::move(request));
}

CoreResult<record::Json> list_agent_versions(const ApiClient& client, std::string_view id,
                                             std::optional<std::uint32_t> page_size,
                                             const std::optional<std::string>& continuation_token) {
  QueryPairs query;
  // Fills an empty query with the page size and then the token, each only when given.
  page_query(query, page_size, continuation_token);
  return get_and_decode(client, versions_path(id), kAgentVersionList, query);
}

CoreResult<record::Json> get_agent_version(const ApiClient& client, std::string_view id,
                                           std::uint64_t version) {
  // The version is formatted in decimal and needs no encoding, so version 3 of "a b" becomes
  // "/api/v3/agents/{encoded a b}/versions/3".
  return get_and_decode(client, fmt::format("{}/{}", versions_path(id), version), kAgentVersion);
}

CoreResult<record::Json> create_agent_version(const ApiClient& client, std::string_view id,
                                              record::Json body) {
  auto request = TRY(post_json_body(client, versions_path(id), std::move(body)));
  return send_and_decode_agent_version(client, std::move(request));
}

CoreResult<record::Json> list_workspace_agents(const ApiClient& client,
                                               std::string_view workspace,
                                               const AgentListOptions& options) {
  // Uses the same query as `list_agents`, but decodes the page as bindings rather than agents.
  return get_and_decode(client, workspace_agents_path(workspace), kWorkspaceAgentList,
                        agent_list_query(options));
}

CoreResult<record::Json> bind_agent(const ApiClient& client, std::string_view workspace,
                                    std::string_view agent) {
  record::Json body = record::Json::object();
  // The agent goes into the body as `agent_id`; only the workspace appears in the path.
  body["agent_id"] = agent;
  auto request = TRY(api_post(client, workspace_agents_path(workspace), body));
  // Decoded against the binding schema directly, because no wrapper exists for it.
  return send_and_decode(client, std::move(request), kWorkspaceAgentBinding);
}

CoreResult<void> unbind_agent(const ApiClient& client, std::string_view workspace,
                              std::string_view agent) {
  // The agent id appears in the path here, unlike in `bind_agent`, which puts it in the body.
  return api_delete(client, agent_base_path(workspace, agent));
}

}  // namespace tessavorin
