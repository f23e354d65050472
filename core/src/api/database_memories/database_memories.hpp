#pragma once
// Database memories of a project: a workspace datasource bound to the project under a name and
// an instruction (the guidance for answering questions against that database). The records the
// service returns about them and the calls that list, create, read, change, delete and reload
// them.
//
// A decoded record is already the printable value: `print_json_value` of a memory or of a page
// of memories gives the command's output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One database memory. Every member is optional: absent and null are left out, and members the
// client does not know are kept and printed after these, sorted by key. Nothing present prints
// as `{}`. `error` is whatever the service holds (a text or an object).
inline constexpr record::Field kDatabaseMemoryFields[] = {
    record::optional("id", record::kString),
    record::optional("name", record::kString),
    record::optional("instruction", record::kString),
    record::optional("status", record::kString),
    record::optional("error", record::kAny),
    record::optional("project_id", record::kString),
    record::optional("db_datasource_id", record::kString),
    record::optional("created_at", record::kString),
    record::optional("created_by", record::kString),
};
inline constexpr record::RecordSchema kDatabaseMemory{"DatabaseMemory", kDatabaseMemoryFields,
                                                      record::Unknown::Keep, false};

// One page of database memories (the service leaves `instruction` out of its items). Unlike
// the generic page, `total` is read leniently (a number or a numeric text; anything else leaves
// it out and never fails the page) and an absent `continuation_token` is not printed as null.
// Other members are dropped.
inline constexpr record::Field kDatabaseMemoryListFields[] = {
    record::defaulted("items", record::array_of(kDatabaseMemory)),
    record::optional("total", record::kLenientI64),
    record::optional("continuation_token", record::kString),
};
inline constexpr record::RecordSchema kDatabaseMemoryList{
    "DatabaseMemoryList", kDatabaseMemoryListFields, record::Unknown::Drop, false};

// "/api/v3/workspaces/{workspace}/projects/{project}/memories/databases", each id one encoded
// segment.
std::string database_memories_path(std::string_view workspace, std::string_view project);
// The collection path and the memory id as one encoded segment.
std::string database_memory_path(std::string_view workspace, std::string_view project,
                                 std::string_view memory);

// None of these calls adds a context of its own; the command names the operation. Every path
// passes the path guard first, so an empty, "." or ".." id is refused before anything is sent.

// One page (`kDatabaseMemoryList`): `page_size`, then `continuation_token`, each only when given.
CoreResult<record::Json> list_database_memories(
    const ApiClient& client, std::string_view workspace, std::string_view project,
    const std::optional<std::string>& continuation_token, std::optional<std::uint32_t> page_size);
// GET of one memory, its instruction included.
CoreResult<record::Json> get_database_memory(const ApiClient& client, std::string_view workspace,
                                             std::string_view project, std::string_view id);
// POST of `name`, `db_datasource_id`, then `instruction` only when given; the new memory.
CoreResult<record::Json> create_database_memory(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view project, std::string_view name,
                                                std::string_view datasource_id,
                                                const std::optional<std::string>& instruction);
// PATCH of `name` and `instruction`, each only when given (neither: `{}`); an empty instruction
// removes the saved one. The memory as changed.
CoreResult<record::Json> update_database_memory(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view project, std::string_view id,
                                                const std::optional<std::string>& name,
                                                const std::optional<std::string>& instruction);
// DELETE of one memory; whatever `data` a successful reply holds is dropped.
CoreResult<void> delete_database_memory(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::string_view id);
// POST `{}` to "{memory}/reload", which asks the service to refresh the database's schema and
// table metadata; the reply's `data` is dropped.
CoreResult<void> reload_database_memory(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::string_view id);

}  // namespace tessavorin
