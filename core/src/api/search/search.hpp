#pragma once
// Memory search: one natural-language query over a workspace's documents, facts and database
// memories, and the records of its ranked hits.
//
// Every hit carries a `rank` shared across the three lists; the lists print in the order the
// service sent them. Free-form values (metadata, database hits, kept unknown members) print
// with their object members sorted by key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/facts/facts.hpp"
#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One highlighted part of a passage; members left out when absent, unknown ones dropped.
inline constexpr record::Field kHighlightChunkFields[] = {
    record::optional("id", record::kString),
    record::optional("text", record::kString),
    record::optional("range", record::kString),
};
inline constexpr record::RecordSchema kHighlightChunk{"HighlightChunk", kHighlightChunkFields,
                                                      record::Unknown::Drop, true};

// The highlighted parts of a passage. Keeps unknown members.
inline constexpr record::Field kHighlightFields[] = {
    record::defaulted("chunks", record::array_of(kHighlightChunk)),
};
inline constexpr record::RecordSchema kHighlight{"Highlight", kHighlightFields,
                                                 record::Unknown::Keep};

// One passage of a matching document; members left out when absent. Keeps unknown members.
inline constexpr record::Field kDocumentItemFields[] = {
    record::optional("type", record::kString),
    record::optional("text", record::kString),
    record::optional("range", record::kString),
    record::optional("highlight", record::nested(kHighlight)),
};
inline constexpr record::RecordSchema kDocumentItem{"DocumentItem", kDocumentItemFields,
                                                    record::Unknown::Keep};

// One matching document; absent texts and rank print as null, unknown members are dropped.
inline constexpr record::Field kSearchDocumentFields[] = {
    record::optional("rank", record::kU32, record::Absent::Null),
    record::required("document_id", record::kString),
    record::optional("document_name", record::kString, record::Absent::Null),
    record::optional("file_name", record::kString, record::Absent::Null),
    record::optional("document_summary", record::kString, record::Absent::Null),
    record::optional("source_type", record::kString, record::Absent::Null),
    record::optional("sheet_name", record::kString, record::Absent::Null),
    record::defaulted("items", record::array_of(kDocumentItem)),
};
inline constexpr record::RecordSchema kSearchDocument{"SearchDocument", kSearchDocumentFields,
                                                      record::Unknown::Drop, true};

// One matching fact; absent members print as null except `owner`, which is left out.
// Unknown members are dropped.
inline constexpr record::Field kSearchFactFields[] = {
    record::optional("rank", record::kU32, record::Absent::Null),
    record::required("id", record::kString),
    record::optional("fact", record::kString, record::Absent::Null),
    record::optional("score", record::kF64, record::Absent::Null),
    record::optional("metadata", record::kAny, record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
    record::optional("updated_at", record::kString, record::Absent::Null),
    record::optional("owner", record::nested(kFactOwner)),
};
inline constexpr record::RecordSchema kSearchFact{"SearchFact", kSearchFactFields,
                                                  record::Unknown::Drop, true};

// The `data` of a search reply: the three lists, always printed. Other members are dropped.
inline constexpr record::Field kSearchResultsFields[] = {
    record::defaulted("documents", record::array_of(kSearchDocument)),
    record::defaulted("facts", record::array_of(kSearchFact)),
    record::defaulted("databases", record::array_of(record::Kind::Any)),
};
inline constexpr record::RecordSchema kSearchResults{"SearchResults", kSearchResultsFields,
                                                     record::Unknown::Drop, true};

// The search body: `query` always; the lists and `top_k` only when given.
struct SearchRequest {
  std::string query;
  std::optional<std::vector<std::string>> project_ids;
  std::optional<std::vector<std::string>> actor_ids;
  std::optional<std::vector<std::string>> memory_types;  // "document", "fact", "database"
  std::optional<std::uint32_t> top_k;
};

record::Json search_request_body(const SearchRequest& request);

// POST to the workspace's "/memories/search"; the `SearchResults` reply. No context added.
CoreResult<record::Json> search_memories(const ApiClient& client, std::string_view workspace,
                                         const SearchRequest& request);

}  // namespace tessavorin
