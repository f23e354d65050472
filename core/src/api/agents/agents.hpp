#pragma once
// Agents of a team, their numbered configuration versions and their bindings to workspaces: the
// records the service returns and the calls that read, create, change, copy, delete, bind and
// unbind them.
//
// The three records keep every member they do not name (printed after the known ones, sorted
// by key) and leave absent optional members out; they are read from JSON objects only. The
// three pages drop what they do not name (a `total` too), read `items` as empty when it is
// missing, always print `continuation_token` (null on the last page), and are also read from a
// JSON array holding `items` and `continuation_token` by position.
//
// None of the calls adds a context of its own; the command names the operation.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/common/body.hpp"
#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

namespace agent_fields {

// The fields of a table made of several runs, in order.
template <std::size_t... N>
constexpr auto join(const std::array<record::Field, N>&... runs) {
  std::array<record::Field, (N + ...)> out{};
  std::size_t at = 0;
  ((std::ranges::copy(runs, out.begin() + at), at += N), ...);
  return out;
}

// The configuration an agent's version carries, shared by the agent and its versions.
inline constexpr std::array<record::Field, 10> kConfiguration = {
    record::optional("model", record::kString),
    record::optional("system_prompt", record::kString),
    record::optional("capabilities", record::kAny),
    record::optional("policies", record::kAny),
    record::optional("output", record::kAny),
    record::optional("subagents", record::kAny),
    record::optional("skills", record::kAny),
    record::optional("model_settings", record::kAny),
    record::optional("runtime_bindings", record::kAny),
    record::optional("created_at", record::kString),
};

}  // namespace agent_fields

// One agent: its identity and the configuration of the version it carries.
inline constexpr auto kAgentFields = agent_fields::join(
    std::array{
        record::required("id", record::kString),
        record::required("name", record::kString),
        record::optional("description", record::kString),
        record::optional("metadata", record::kAny),
        record::optional("version", record::kU64),
        record::optional("latest_version", record::kU64),
        record::optional("custom_id", record::kString),
        record::optional("actor_id", record::kString),
    },
    agent_fields::kConfiguration, std::array{record::optional("updated_at", record::kString)});
inline constexpr record::RecordSchema kAgent{"Agent", kAgentFields, record::Unknown::Keep, false};

// One numbered configuration version of an agent.
inline constexpr auto kAgentVersionFields = agent_fields::join(
    std::array{
        record::required("version", record::kU64),
        record::optional("agent_id", record::kString),
    },
    agent_fields::kConfiguration);
inline constexpr record::RecordSchema kAgentVersion{"AgentVersion", kAgentVersionFields,
                                                    record::Unknown::Keep, false};

// An agent as bound into one workspace.
inline constexpr record::Field kWorkspaceAgentBindingFields[] = {
    record::required("agent_id", record::kString),
    record::optional("name", record::kString),
    record::optional("custom_id", record::kString),
    record::optional("latest_version", record::kU64),
    record::optional("bound_at", record::kString),
};
inline constexpr record::RecordSchema kWorkspaceAgentBinding{
    "WorkspaceAgentBinding", kWorkspaceAgentBindingFields, record::Unknown::Keep, false};

inline constexpr record::Field kAgentListFields[] = {
    record::defaulted("items", record::array_of(kAgent)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kAgentList{"AgentList", kAgentListFields,
                                                 record::Unknown::Drop, true};

inline constexpr record::Field kAgentVersionListFields[] = {
    record::defaulted("items", record::array_of(kAgentVersion)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kAgentVersionList{"AgentVersionList",
                                                        kAgentVersionListFields,
                                                        record::Unknown::Drop, true};

inline constexpr record::Field kWorkspaceAgentListFields[] = {
    record::defaulted("items", record::array_of(kWorkspaceAgentBinding)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kWorkspaceAgentList{
    "WorkspaceAgentList", kWorkspaceAgentListFields, record::Unknown::Drop, true};

// Paging and the name filter of the agent list and of a workspace's bindings; each is sent only
// when given (an empty text too).
struct AgentListOptions {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // partial agent name
};

// `page_size`, `continuation_token`, `name_fuzzy`, in that order, each only when given.
QueryPairs agent_list_query(const AgentListOptions& options);

// "/api/v3/agents/{id}", the id encoded as one path segment.
std::string agent_path(std::string_view id);
// "/api/v3/workspaces/{workspace}/agents/{agent}": an agent bound in a workspace, the base of
// its card, its unbinding and every agent-to-agent call.
std::string agent_base_path(std::string_view workspace, std::string_view agent);

// Sends a built request and decodes the reply's `data` as an `Agent` / `AgentVersion`.
CoreResult<record::Json> send_and_decode_agent(const ApiClient& client, RequestBuilder request);
CoreResult<record::Json> send_and_decode_agent_version(const ApiClient& client,
                                                       RequestBuilder request);

// GET of one agent at `path` with the given query pairs.
CoreResult<record::Json> get_agent(const ApiClient& client, std::string_view path,
                                   const QueryPairs& query = {});
CoreResult<record::Json> get_agent_by_id(const ApiClient& client, std::string_view id);
// The custom id takes the place of the id in the path, with `by_custom_id=true`.
CoreResult<record::Json> get_agent_by_custom_id(const ApiClient& client,
                                                std::string_view custom_id);

// One page of the team's agents (`AgentList`).
CoreResult<record::Json> list_agents(const ApiClient& client, const AgentListOptions& options);
// POST of an agent configuration object (sent with its members in key order).
CoreResult<record::Json> create_agent(const ApiClient& client, record::Json body);
// PATCH of an agent's identity fields (sent with its members in key order).
CoreResult<record::Json> update_agent(const ApiClient& client, std::string_view id,
                                      record::Json body);
// DELETE of an agent with its versions and bindings; the reply's `data` is dropped.
CoreResult<void> delete_agent(const ApiClient& client, std::string_view id);

// The options of a fork: the copy's required custom id, and its name and metadata when given.
struct AgentFork {
  std::string custom_id;
  std::optional<std::string> name;
  std::optional<MetadataMap> metadata;
};
// The fork body, members in this fixed order: `custom_id`, then `name` and `metadata` when
// given.
record::Json agent_fork_body(const AgentFork& fork);
// POST of the fork of an agent; returns the copy (`Agent`).
CoreResult<record::Json> fork_agent(const ApiClient& client, std::string_view id,
                                    const AgentFork& fork);

// One page of an agent's versions (`AgentVersionList`): `page_size`, then
// `continuation_token`, each only when given.
CoreResult<record::Json> list_agent_versions(const ApiClient& client, std::string_view id,
                                             std::optional<std::uint32_t> page_size,
                                             const std::optional<std::string>& continuation_token);
CoreResult<record::Json> get_agent_version(const ApiClient& client, std::string_view id,
                                           std::uint64_t version);
// POST of a new configuration version (sent with its members in key order).
CoreResult<record::Json> create_agent_version(const ApiClient& client, std::string_view id,
                                              record::Json body);

// One page of the agents bound to a workspace (`WorkspaceAgentList`).
CoreResult<record::Json> list_workspace_agents(const ApiClient& client,
                                               std::string_view workspace,
                                               const AgentListOptions& options);
// Binds an agent into a workspace; returns the `WorkspaceAgentBinding`.
CoreResult<record::Json> bind_agent(const ApiClient& client, std::string_view workspace,
                                    std::string_view agent);
// Removes the binding; the agent itself stays. The reply's `data` is dropped.
CoreResult<void> unbind_agent(const ApiClient& client, std::string_view workspace,
                              std::string_view agent);

}  // namespace tessavorin
