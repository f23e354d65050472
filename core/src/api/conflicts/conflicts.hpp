#pragma once
// Memory conflicts: the contradictions the service found within one memory owner's memory,
// the records it describes them with, and the calls that list, read and resolve them.
//
// Absent optional members are left out when printed; arrays always print. The records marked
// below keep the members they do not know and print them after the known ones, sorted by key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/facts/facts.hpp"
#include "client/api_client.hpp"
#include "client/query.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One fact and its replacement text: an element of a resolution's `updated_facts`, and of the
// edits of an edit_fact resolve. Both members required; unknown ones dropped.
inline constexpr record::Field kConflictFactEditFields[] = {
    record::required("fact_id", record::kString),
    record::required("new_fact_text", record::kString),
};
inline constexpr record::RecordSchema kConflictFactEdit{"ConflictFactEdit", kConflictFactEditFields,
                                                        record::Unknown::Drop, true};

// How a conflict was resolved. Keeps unknown members.
inline constexpr record::Field kConflictResolutionFields[] = {
    record::optional("id", record::kString),
    record::optional("strategy", record::kString),
    record::optional("keep_fact_id", record::kString),
    record::defaulted("forgotten_fact_ids", record::array_of(record::Kind::String)),
    record::defaulted("updated_facts", record::array_of(kConflictFactEdit)),
    record::optional("created_at", record::kString),
};
inline constexpr record::RecordSchema kConflictResolutionRecord{
    "ConflictResolutionRecord", kConflictResolutionFields, record::Unknown::Keep};

// A fact in conflict as recorded with the conflict. Keeps unknown members.
inline constexpr record::Field kConflictFactSnapshotFields[] = {
    record::optional("fact_id", record::kString),
    record::optional("fact_text", record::kString),
};
inline constexpr record::RecordSchema kConflictFactSnapshot{
    "ConflictFactSnapshot", kConflictFactSnapshotFields, record::Unknown::Keep};

// A document passage in conflict. Keeps unknown members.
inline constexpr record::Field kConflictFileChunkFields[] = {
    record::optional("text", record::kString),
    record::optional("document_id", record::kString),
    record::optional("document_name", record::kString),
};
inline constexpr record::RecordSchema kConflictFileChunk{
    "ConflictFileChunk", kConflictFileChunkFields, record::Unknown::Keep};

// One conflict. `category`, `conflict_type` and the strategy are kept as the service's texts,
// known or not. Keeps unknown members.
inline constexpr record::Field kMemoryConflictFields[] = {
    record::required("id", record::kString),
    record::optional("name", record::kString),
    record::optional("description", record::kString),
    record::optional("category", record::kString),
    record::optional("conflict_type", record::kString),
    record::optional("resolved", record::kBool),
    record::optional("stale", record::kBool),
    record::optional("resolve", record::nested(kConflictResolutionRecord)),
    record::defaulted("fact_ids", record::array_of(record::Kind::String)),
    record::defaulted("fact_snapshots", record::array_of(kConflictFactSnapshot)),
    record::defaulted("file_chunks", record::array_of(kConflictFileChunk)),
    record::optional("created_at", record::kString),
    record::optional("updated_at", record::kString),
};
inline constexpr record::RecordSchema kMemoryConflict{"MemoryConflict", kMemoryConflictFields,
                                                      record::Unknown::Keep};

// A page of conflicts; `total` and `continuation_token` print only when sent.
inline constexpr record::RecordSchema kConflictList{
    "ConflictList", kMemoryPageFields<kMemoryConflict>, record::Unknown::Drop, true};

// The reply to a resolve. Keeps unknown members.
inline constexpr record::Field kConflictResolveResultFields[] = {
    record::optional("id", record::kString),
    record::optional("resolved", record::kBool),
    record::optional("strategy", record::kString),
    record::optional("resolve_id", record::kString),
    record::defaulted("forgotten_fact_ids", record::array_of(record::Kind::String)),
    record::defaulted("updated_fact_ids", record::array_of(record::Kind::String)),
};
inline constexpr record::RecordSchema kConflictResolveResult{
    "ConflictResolveResult", kConflictResolveResultFields, record::Unknown::Keep};

// The filters of a listing, each sent only when given. Category and type are their words
// ("m2m", "logical", ...).
struct ConflictListQuery {
  std::optional<bool> resolved;
  std::optional<std::string> category;
  std::optional<std::string> conflict_type;
  std::optional<bool> stale;
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
};

// `resolved`, `category`, `conflict_type`, `stale`, `page_size`, `continuation_token`, in this
// order, each only when given.
QueryPairs conflict_list_query_pairs(const ConflictListQuery& query);

struct ConflictFactEdit {
  std::string fact_id;
  std::string new_fact_text;
};

// What a resolve asks for: the strategy's word, the fact to keep (keep_fact only) and the
// edits (edit_fact only, in order).
struct ConflictResolveRequest {
  std::string strategy;
  std::optional<std::string> keep_fact_id;
  std::vector<ConflictFactEdit> edits;
};

// `strategy`, then `keep_fact_id` when given, then `edits` (each `fact_id`, `new_fact_text`)
// when there are any.
record::Json conflict_resolve_body(const ConflictResolveRequest& request);

// The owner's conflicts ("/memories/conflicts" below `memory_scope_path`), or one of them.
std::string conflicts_path(std::string_view workspace, const MemoryScope& scope,
                           std::optional<std::string_view> conflict_id = std::nullopt);

// None of these calls adds a context of its own; the command names the operation.
CoreResult<record::Json> list_conflicts(const ApiClient& client, std::string_view workspace,
                                        const MemoryScope& scope, const ConflictListQuery& query);
CoreResult<record::Json> get_conflict(const ApiClient& client, std::string_view workspace,
                                      const MemoryScope& scope, std::string_view conflict_id);
CoreResult<record::Json> resolve_conflict(const ApiClient& client, std::string_view workspace,
                                          const MemoryScope& scope, std::string_view conflict_id,
                                          const ConflictResolveRequest& request);

}  // namespace tessavorin
