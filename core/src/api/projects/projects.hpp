#pragma once
// Projects of a workspace: the records the service returns about them and the calls that list,
// create, read, change and delete them and read their statistics.
//
// A decoded record is already the printable value: `print_json_value` of a project, a page of
// projects or a project's statistics gives the command's output.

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

// One open-data set as attached to a project: `id` required, `name` and `description` printed
// as null when absent. Other members are dropped. (The full record that `opendata list` prints
// is `kOpendata` of api/opendata.)
inline constexpr record::Field kAttachedOpendataFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString, record::Absent::Null),
    record::optional("description", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kAttachedOpendata{"AttachedOpendata", kAttachedOpendataFields,
                                                        record::Unknown::Drop, false};

// One project: always its nine keys, absent ones as null, and nothing else. `opendata` reads
// as an empty list when absent (null is refused) and is also read under the older name
// `industries`; a reply carrying both is refused as a duplicate of `opendata`. `metadata` is
// whatever JSON value the service holds (objects with their keys sorted).
inline constexpr record::Field kProjectFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::optional("description", record::kString, record::Absent::Null),
    record::with_alias(record::defaulted("opendata", record::array_of(kAttachedOpendata)),
                       "industries"),
    record::optional("metadata", record::kAny, record::Absent::Null),
    record::optional("custom_id", record::kString, record::Absent::Null),
    record::optional("workspace_id", record::kString, record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
    record::optional("updated_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kProject{"Project", kProjectFields, record::Unknown::Drop,
                                               false};

// One page of projects: `items` (absent reads as empty; null is refused), then
// `continuation_token` (null when absent). A `total` or any other member is dropped.
inline constexpr record::Field kProjectListFields[] = {
    record::defaulted("items", record::array_of(kProject)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kProjectList{"ProjectList", kProjectListFields,
                                                   record::Unknown::Drop, false};

// How many memories of one kind are in each processing state. Counts absent or null are left
// out; other members are kept and printed after them, sorted by key.
inline constexpr record::Field kStatusSummaryFields[] = {
    record::optional("pending", record::kU64),
    record::optional("running", record::kU64),
    record::optional("okay", record::kU64),
    record::optional("error", record::kU64),
};
inline constexpr record::RecordSchema kStatusSummary{"StatusSummary", kStatusSummaryFields,
                                                     record::Unknown::Keep, false};

// The counters of one project, with the same rules as `kStatusSummary`.
inline constexpr record::Field kProjectStatisticsFields[] = {
    record::optional("document_count", record::kU64),
    record::optional("database_count", record::kU64),
    record::optional("document_status", record::nested(kStatusSummary)),
    record::optional("database_status", record::nested(kStatusSummary)),
};
inline constexpr record::RecordSchema kProjectStatistics{
    "ProjectStatistics", kProjectStatisticsFields, record::Unknown::Keep, false};

// Paging and filter of `list_projects`; each is sent only when given (an empty text too).
struct ProjectListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // partial-name filter applied by the service
};

// `page_size`, `continuation_token`, `name_fuzzy`, in that order, each only when given.
QueryPairs project_list_query_pairs(const ProjectListQuery& query);

// The body of a project creation.
struct CreateProjectRequest {
  std::string name;
  std::string custom_id;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> industry_ids;  // open-data ids to attach
};
// `name`, `custom_id`, then `description` and `industry_ids` when given.
record::Json create_project_body(const CreateProjectRequest& create);

// The body of a project update: only what is given is changed. `industry_ids` replaces the
// attached set whole; given and empty, it detaches every open-data set.
struct UpdateProjectRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> industry_ids;
};
// `name`, `description`, `industry_ids`, each only when given; none gives `{}`.
record::Json update_project_body(const UpdateProjectRequest& update);

// "/api/v3/workspaces/{workspace}/projects", the workspace id as one encoded segment.
std::string projects_path(std::string_view workspace);
// The path of one project: the collection path and the project id as one encoded segment.
std::string project_path(std::string_view workspace, std::string_view project);

// None of these calls adds a context of its own; the command names the operation. Every path
// passes the path guard first, so an empty, "." or ".." id is refused before anything is sent.

// One page of the workspace's projects (`kProjectList`).
CoreResult<record::Json> list_projects(const ApiClient& client, std::string_view workspace,
                                       const ProjectListQuery& query);
// POST of a new project; returns the created `kProject`.
CoreResult<record::Json> create_project(const ApiClient& client, std::string_view workspace,
                                        const CreateProjectRequest& create);
// GET of one project by id.
CoreResult<record::Json> get_project(const ApiClient& client, std::string_view workspace,
                                     std::string_view id);
// GET of one project by its caller-defined custom id (`by_custom_id=true`).
CoreResult<record::Json> get_project_by_custom_id(const ApiClient& client,
                                                  std::string_view workspace,
                                                  std::string_view custom_id);
// PATCH of one project; returns the project as changed.
CoreResult<record::Json> update_project(const ApiClient& client, std::string_view workspace,
                                        std::string_view id, const UpdateProjectRequest& update);
// DELETE of one project; any `data` of a successful reply is accepted and dropped.
CoreResult<void> delete_project(const ApiClient& client, std::string_view workspace,
                                std::string_view id);
// GET of a project's counters (`kProjectStatistics`); the id is never a custom id.
CoreResult<record::Json> get_project_statistics(const ApiClient& client,
                                                std::string_view workspace, std::string_view id);

// Sends a request built by the caller and decodes the `data` of the reply as a `kProject`.
CoreResult<record::Json> send_and_decode_project(const ApiClient& client, RequestBuilder request);

}  // namespace tessavorin
