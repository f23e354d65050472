/*
 * Builds and checks schema-metadata edits. schema_metadata_edit turns one set of command-line
 * flags into an edit object. read_schema_metadata_edits decodes a JSON batch against the tagged
 * schema, bounds its size and uses changes_something to reject edits that would change nothing.
 */
#include "api/datasources/schema_metadata.hpp"

#include <utility>

#include <fmt/format.h>

namespace tessavorin {

SchemaMetadataEdit schema_metadata_edit(const SchemaMetadataEditFlags& flags) {
  SchemaMetadataEdit edit = record::Json::object();
  // The presence of a column alone decides the target.
  edit["target"] = flags.column ? "column" : "table";
  edit["table_name"] = flags.table;
  if (flags.column) edit["column_name"] = *flags.column;
  if (flags.schema) edit["schema_name"] = *flags.schema;
  if (flags.comment) edit["comment"] = *flags.comment;
  // For a table edit the embedding flag is dropped without any message.
  if (flags.column && flags.embedding) edit["embedding_enabled"] = *flags.embedding;
  return edit;
}

bool changes_something(const SchemaMetadataEdit& edit) {
  // Only key presence is tested, so an empty comment or a false `embedding_enabled` counts as a
  // change.
  return edit.contains("comment") || edit.contains("embedding_enabled");
}

Result<std::vector<SchemaMetadataEdit>> read_schema_metadata_edits(std::string_view text,
                                                                   std::string_view label) {
  auto batch = record::decode_text(record::array_of(kSchemaMetadataEdit), text);
  if (!batch) {
    return std::unexpected(Error(std::move(batch).error())
                               .context(fmt::format(
                                   "{} must be a JSON array of edits, each with `target` "
                                   "(`table` or `column`), `table_name`, `column_name` for a "
                                   "column, and `comment` and/or `embedding_enabled`",
                                   label)));
  }
  if (batch->empty()) return failf("{} holds no edits", label);
  // For example, a batch of 201 edits fails here.
  if (batch->size() > kMaxEditsPerRequest) {
    return failf("{} holds {} edits; one request takes at most {}", label, batch->size(),
                 kMaxEditsPerRequest);
  }
  std::vector<SchemaMetadataEdit> edits;
  edits.reserve(batch->size());
  for (auto& edit : *batch) {
    if (!changes_something(edit)) {
      return failf("{}: edit {} changes nothing (give it `comment` or `embedding_enabled`)",
                   label, edits.size());
    }
    edits.push_back(std::move(edit));
  }
  return edits;
}

}  // namespace tessavorin
