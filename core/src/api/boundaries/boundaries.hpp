#pragma once
// Boundaries: saved search scopes inside one workspace (a name, the projects in scope, at most
// one human actor and at most one agent). The records the service returns, the request bodies
// and the five calls on /api/v3/boundaries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One boundary. Members without a value are left out when printed; members the client does not
// name are kept and printed last, sorted by name. Read from a JSON object only.
inline constexpr record::Field kBoundaryFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString),
    record::optional("workspace_id", record::kString),
    record::optional("custom_id", record::kString),
    record::optional("project_ids", record::array_of(record::Kind::String)),
    record::optional("human_actor_id", record::kString),
    record::optional("agent_id", record::kString),
    record::optional("created_at", record::kString),
    record::optional("created_by", record::kString),
    record::optional("updated_at", record::kString),
};
inline constexpr record::RecordSchema kBoundary{"Boundary", kBoundaryFields, record::Unknown::Keep,
                                                false};

// One page of boundaries: `items`, `total` only when sent, `continuation_token` (null when
// absent). Other members are dropped; also read from an array of the three in this order.
inline constexpr record::Field kBoundaryListFields[] = {
    record::defaulted("items", record::array_of(kBoundary)),
    record::optional("total", record::kU64),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kBoundaryList{"BoundaryList", kBoundaryListFields,
                                                    record::Unknown::Drop, true};

// "/api/v3/boundaries/{id}" with the id encoded as one path segment.
std::string boundary_path(std::string_view id);

struct BoundaryListQuery {
  std::string workspace_id;
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;
};
// `workspace_id`, then `page_size`, `continuation_token` and `name_fuzzy` when given.
QueryPairs boundary_list_query_pairs(const BoundaryListQuery& query);

// The body of a creation: `name`, `workspace_id`, then the others only when given.
struct BoundaryCreate {
  std::string name;
  std::string workspace_id;
  std::optional<std::string> custom_id;
  std::optional<std::vector<std::string>> project_ids;
  std::optional<std::string> human_actor_id;
  std::optional<std::string> agent_id;
};
record::Json boundary_create_body(const BoundaryCreate& create);

// The body of an update: each member only when present. An empty `project_ids` and an empty
// `human_actor_id` or `agent_id` remove that part of the scope; `project_ids` replaces the
// whole list.
struct BoundaryUpdate {
  std::optional<std::string> name;
  std::optional<std::vector<std::string>> project_ids;
  std::optional<std::string> human_actor_id;
  std::optional<std::string> agent_id;

  bool changes_nothing() const { return !name && !project_ids && !human_actor_id && !agent_id; }
};
record::Json boundary_update_body(const BoundaryUpdate& update);

// Sends a request built by the caller and decodes the `data` of the reply as a `Boundary`.
CoreResult<record::Json> send_and_decode_boundary(const ApiClient& client, RequestBuilder request);

// One page of a workspace's boundaries (`BoundaryList`).
CoreResult<record::Json> list_boundaries(const ApiClient& client, const BoundaryListQuery& query);
CoreResult<record::Json> create_boundary(const ApiClient& client, const BoundaryCreate& create);
// GET of `path` (`boundary_path(id)`); `query` is empty or the pair by_custom_id=true.
CoreResult<record::Json> get_boundary(const ApiClient& client, std::string_view path,
                                      const QueryPairs& query = {});
CoreResult<record::Json> update_boundary(const ApiClient& client, std::string_view id,
                                         const BoundaryUpdate& update);
CoreResult<void> delete_boundary(const ApiClient& client, std::string_view id);

}  // namespace tessavorin
