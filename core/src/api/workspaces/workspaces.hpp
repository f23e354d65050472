#pragma once
// Workspaces: the records the service returns about them and the calls that read, list and
// delete them. Creation and update requests are built by the command handler and decoded here
// by `send_and_decode_workspace`.
//
// A decoded record is already the printable value: `print_json_value` of a workspace or of a
// list page gives the command's output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One workspace: `id` and `name` required; `description`, `metadata` (any JSON value, kept as
// sent), `custom_id`, `created_at` and `updated_at` printed as null when absent; `created_by`
// left out when absent; then every other member the service sent, sorted by key, values as
// received (null included). Read from a JSON object only.
inline constexpr record::Field kWorkspaceFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::optional("description", record::kString, record::Absent::Null),
    record::optional("metadata", record::kAny, record::Absent::Null),
    record::optional("custom_id", record::kString, record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
    record::optional("created_by", record::kString),
    record::optional("updated_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kWorkspace{"Workspace", kWorkspaceFields,
                                                 record::Unknown::Keep, false};

// One page of workspaces: `items` (absent reads as empty; null is refused), then
// `continuation_token` (null when absent). No `total`; other members are dropped.
inline constexpr record::Field kWorkspaceListFields[] = {
    record::defaulted("items", record::array_of(kWorkspace)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kWorkspaceList{"WorkspaceList", kWorkspaceListFields,
                                                     record::Unknown::Drop, true};

// Filters and paging of `list_workspaces`; each is sent only when given (an empty text too).
struct WorkspaceListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // partial-name filter applied by the service
};

// The query pairs of a listing: `page_size`, `continuation_token`, `name_fuzzy`, in that order.
QueryPairs workspace_list_query_pairs(const WorkspaceListQuery& query);

// The path of one workspace: "/api/v3/workspaces/" and the id as one encoded segment.
std::string workspace_path(std::string_view id);

// None of these calls adds a context of its own; the command names the operation.

// GET of one workspace by id.
CoreResult<record::Json> get_workspace(const ApiClient& client, std::string_view id);
// GET of one workspace by its caller-defined custom id (`by_custom_id=true`).
CoreResult<record::Json> get_workspace_by_custom_id(const ApiClient& client,
                                                    std::string_view custom_id);
// Sends a fully built request and decodes a `Workspace` from the reply's `data`.
CoreResult<record::Json> send_and_decode_workspace(const ApiClient& client,
                                                   RequestBuilder request);
// One page of the workspaces the API key can see.
CoreResult<record::Json> list_workspaces(const ApiClient& client, const WorkspaceListQuery& query);
// The same with ready-made query pairs (the login key check sends only `page_size`).
CoreResult<record::Json> list_workspaces(const ApiClient& client, const QueryPairs& query);
// DELETE of one workspace; the reply's `data` is dropped.
CoreResult<void> delete_workspace(const ApiClient& client, std::string_view id);

// Leaves a success alone; wraps a failure in "delete workspace `{id}`".
Result<void> with_delete_workspace_context(CoreResult<void> result, std::string_view id);

}  // namespace tessavorin
