#pragma once
// Schema-metadata edits: one change to the annotation of a datasource's table or column, or to
// whether a column's values are indexed for semantic matching. An edit is an object tagged by
// `target` ("table" or "column"); it is kept in the form it is sent in, `target` first and the
// other members in declaration order, absent ones left out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

inline constexpr record::Field kTableEditFields[] = {
    record::required("table_name", record::kString),
    record::optional("schema_name", record::kString),
    record::optional("comment", record::kString),
};
inline constexpr record::Field kColumnEditFields[] = {
    record::required("table_name", record::kString),
    record::required("column_name", record::kString),
    record::optional("schema_name", record::kString),
    record::optional("comment", record::kString),
    record::optional("embedding_enabled", record::kBool),
};
// Members an edit does not declare are refused, never kept: a misspelt one would otherwise
// change nothing without a word.
inline constexpr record::RecordSchema kTableEdit{"variant SchemaMetadataEdit::Table",
                                                 kTableEditFields, record::Unknown::Refuse};
inline constexpr record::RecordSchema kColumnEdit{"variant SchemaMetadataEdit::Column",
                                                  kColumnEditFields, record::Unknown::Refuse};
inline constexpr record::Variant kSchemaMetadataEditVariants[] = {
    {"table", &kTableEdit},
    {"column", &kColumnEdit},
};
inline constexpr record::TaggedSchema kSchemaMetadataEdit{"SchemaMetadataEdit", "target",
                                                          kSchemaMetadataEditVariants};

// One edit, in the form it is sent in.
using SchemaMetadataEdit = record::Json;

// One annotate request carries at most this many edits.
inline constexpr std::size_t kMaxEditsPerRequest = 200;

// The values of one edit described on the command line.
struct SchemaMetadataEditFlags {
  std::string table;
  std::optional<std::string> column;  // a column edit when given
  std::optional<std::string> schema;
  std::optional<std::string> comment;
  std::optional<bool> embedding;  // only for a column edit
};

// The edit the flags describe: a column edit with a column, else a table edit (which has no
// `embedding_enabled`).
SchemaMetadataEdit schema_metadata_edit(const SchemaMetadataEditFlags& flags);

// Whether the edit changes anything: it has a `comment` (the empty text clears one) or an
// `embedding_enabled` (false included).
bool changes_something(const SchemaMetadataEdit& edit);

// The edits of a batch, JSON text holding an array of 1 to kMaxEditsPerRequest edits, each of
// which changes something. `label` is the option that supplied the text ("--edits" or
// "--edits-file") and begins every message. Checked in this order: the JSON (a message with the
// reader's error as its cause), an empty batch, too many edits, the first edit that changes
// nothing (its position counted from 0).
Result<std::vector<SchemaMetadataEdit>> read_schema_metadata_edits(std::string_view text,
                                                                   std::string_view label);

}  // namespace tessavorin
