#pragma once
// Facts: the memory owner whose facts a command addresses, the records the service answers
// with about facts, and the calls that add, read, correct, trace, forget and list them.
//
// A decoded record is already the printable value: `print_json_value` of a fact, a page or a
// trace gives the command's output.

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

// Whose memory: an actor, a project or an agent of one workspace.
enum class MemoryOwnerKind : std::uint8_t { Actor, Project, Agent };

// One memory owner. The id is kept as typed; the workspace is passed beside it.
struct MemoryScope {
  MemoryOwnerKind kind = MemoryOwnerKind::Actor;
  std::string id;
};

// "/api/v3/workspaces/{workspace}/{actors|projects|agents}/{id}", both ids encoded as one path
// segment each. The owner's facts, settings and conflicts lie below it.
std::string memory_scope_path(std::string_view workspace, const MemoryScope& scope);
// The owner's facts ("/memories/facts" below a project, "/facts" below an actor or agent),
// or one fact of them when a fact id is given.
std::string facts_path(std::string_view workspace, const MemoryScope& scope,
                       std::optional<std::string_view> fact_id = std::nullopt);

// The owner a fact belongs to: `type` (the service's word for the kind) and `id`, both
// required. Other members are dropped.
inline constexpr record::Field kFactOwnerFields[] = {
    record::required("type", record::kString),
    record::required("id", record::kString),
};
inline constexpr record::RecordSchema kFactOwner{"FactOwner", kFactOwnerFields,
                                                 record::Unknown::Drop, true};

// One fact. Every member but `id` is left out when absent or null; unknown members are kept.
inline constexpr record::Field kFactFields[] = {
    record::required("id", record::kString),
    record::optional("fact", record::kString),
    record::optional("metadata", record::kObject),
    record::optional("owner", record::nested(kFactOwner)),
    record::optional("expired", record::kBool),
    record::optional("expiration_date", record::kString),
    record::optional("created_at", record::kString),
    record::optional("updated_at", record::kString),
};
inline constexpr record::RecordSchema kFact{"Fact", kFactFields, record::Unknown::Keep};

// The reply of adding facts: `facts` in reply order (absent reads as empty).
inline constexpr record::Field kAddedFactsFields[] = {
    record::defaulted("facts", record::array_of(kFact)),
};
inline constexpr record::RecordSchema kAddedFacts{"AddedFacts", kAddedFactsFields,
                                                  record::Unknown::Drop, true};

// A page of the memory records of facts and conflicts: `items` (absent reads as empty), then
// `total` and `continuation_token` only when the service sent them. Unlike the generic page,
// no member prints as null; other members are dropped.
template <const record::RecordSchema& Item>
inline constexpr record::Field kMemoryPageFields[] = {
    record::defaulted("items", record::array_of(Item)),
    record::optional("total", record::kU64),
    record::optional("continuation_token", record::kString),
};

// A page of facts.
inline constexpr record::RecordSchema kFactList{"FactList", kMemoryPageFields<kFact>,
                                                record::Unknown::Drop, true};

// One event of a fact's history; `source_entry_ids` always prints.
inline constexpr record::Field kFactTraceEntryFields[] = {
    record::optional("event", record::kString),
    record::optional("timestamp", record::kString),
    record::optional("history_id", record::kString),
    record::optional("source_kind", record::kString),
    record::optional("old_fact", record::kString),
    record::optional("new_fact", record::kString),
    record::optional("conversation_id", record::kString),
    record::defaulted("source_entry_ids", record::array_of(record::Kind::String)),
    record::optional("source_event_id", record::kString),
};
inline constexpr record::RecordSchema kFactTraceEntry{"FactTraceEntry", kFactTraceEntryFields,
                                                      record::Unknown::Keep};

// A fact with its change history, newest first. A forgotten fact may come without `fact`.
inline constexpr record::Field kFactTraceFields[] = {
    record::optional("fact", record::nested(kFact)),
    record::defaulted("trace", record::array_of(kFactTraceEntry)),
};
inline constexpr record::RecordSchema kFactTrace{"FactTrace", kFactTraceFields,
                                                 record::Unknown::Keep};

// The most distinct owners one listing may name.
inline constexpr std::uint64_t kMaxFactListOwners = 50;

// The owner filters and paging of a workspace-wide fact listing.
struct FactListQuery {
  std::vector<std::string> actors;
  std::vector<std::string> projects;
  std::vector<std::string> agents;
  std::optional<std::string> query;  // substring of the fact text, sent as typed
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// At least one and at most kMaxFactListOwners distinct ids (exact texts) across the three
// lists: `FactListWithoutOwner` or `TooManyFactOwners` otherwise.
CoreResult<void> check_fact_list_owners(const std::vector<std::string>& actors,
                                        const std::vector<std::string>& projects,
                                        const std::vector<std::string>& agents);

// One `actor_ids`, `project_ids`, `agent_ids` pair per id as given (duplicates kept), then
// `fact_fuzzy`, `page_size` and `continuation_token` when given.
QueryPairs fact_list_query_pairs(const FactListQuery& query);

// The body of a correction: `fact`, then `metadata` (keys sorted), each only when given.
record::Json fact_update_body(const std::optional<std::string>& text,
                              const std::optional<record::Json>& metadata);

// None of these calls adds a context of its own; the command names the operation.

// POST of the texts as `facts`; the `AddedFacts` reply.
CoreResult<record::Json> add_facts(const ApiClient& client, std::string_view workspace,
                                   const MemoryScope& scope, const std::vector<std::string>& facts);
// GET of one fact.
CoreResult<record::Json> get_fact(const ApiClient& client, std::string_view workspace,
                                  const MemoryScope& scope, std::string_view fact_id);
// PATCH of one fact with `fact_update_body`; the updated fact.
CoreResult<record::Json> update_fact(const ApiClient& client, std::string_view workspace,
                                     const MemoryScope& scope, std::string_view fact_id,
                                     const std::optional<std::string>& text,
                                     const std::optional<record::Json>& metadata);
// Sends a built request and decodes a `Fact` from the reply's `data`.
CoreResult<record::Json> send_and_decode_fact(const ApiClient& client, RequestBuilder request);
// GET of a fact's change history.
CoreResult<record::Json> trace_fact(const ApiClient& client, std::string_view workspace,
                                    const MemoryScope& scope, std::string_view fact_id);
// POST of `{}` to the fact's "/forget"; the reply's `data` is not looked at.
CoreResult<void> forget_fact(const ApiClient& client, std::string_view workspace,
                             const MemoryScope& scope, std::string_view fact_id);
// GET of one page of a workspace's facts; the owner rule is checked again first.
CoreResult<record::Json> list_facts(const ApiClient& client, std::string_view workspace,
                                    const FactListQuery& query);

}  // namespace tessavorin
