#pragma once
// A project's document memories: Library files imported into a project, which the service
// processes in the background. The records the service returns about them, and the calls that
// import, list, read, inspect, reprocess and remove them. The download of a document's original
// file goes through `fetch_download` on `document_download_path`.
//
// A decoded record is already the printable value (`print_json_value`). Document records drop
// the members they do not declare, except an inspected document, which keeps them (sorted after
// its own keys). Callers that need typed values read them from the decoded record:
//
//   auto document = TRY(get_document(client, workspace, project, id));
//   if (record::get_string(document, "status") == kDocumentOkay) { ... }

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The two end states of a document's processing; any other status means still under way.
inline constexpr std::string_view kDocumentOkay = "okay";
inline constexpr std::string_view kDocumentError = "error";

// What processing a document has used so far; a missing count reads as 0 (null is refused).
inline constexpr record::Field kDocumentUsageFields[] = {
    record::defaulted("files_process_tokens", record::kU64),
};
inline constexpr record::RecordSchema kDocumentUsage{"DocumentUsage", kDocumentUsageFields,
                                                     record::Unknown::Drop, false};

// One document: always its seven keys, absent ones as null, and nothing else. `error` is
// whatever the service sends to describe a failure, printed back as received.
inline constexpr record::Field kDocumentFields[] = {
    record::required("id", record::kString),
    record::required("name", record::kString),
    record::required("status", record::kString),
    record::optional("error", record::kAny, record::Absent::Null),
    record::optional("usage", record::nested(kDocumentUsage), record::Absent::Null),
    record::optional("document_type", record::kString, record::Absent::Null),
    record::optional("created_at", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kDocument{"Document", kDocumentFields,
                                                record::Unknown::Drop, false};

// One page of a project's documents: `items` (absent reads as empty), then
// `continuation_token` (null when absent). The page carries no total.
inline constexpr record::Field kDocumentListFields[] = {
    record::defaulted("items", record::array_of(kDocument)),
    record::optional("continuation_token", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kDocumentList{"DocumentList", kDocumentListFields,
                                                    record::Unknown::Drop, false};

// The outcome for one imported Library file: the service's free text, the item imported and the
// document made from it (the ids null when absent).
inline constexpr record::Field kImportDetailFields[] = {
    record::defaulted("result", record::kString),
    record::optional("drive_item_id", record::kString, record::Absent::Null),
    record::optional("document_id", record::kString, record::Absent::Null),
};
inline constexpr record::RecordSchema kImportDetail{"ImportDetail", kImportDetailFields,
                                                    record::Unknown::Drop, false};

// The reply to an import: always all five keys; missing counts read as 0 (null is refused).
inline constexpr record::Field kImportOutcomeFields[] = {
    record::defaulted("success_count", record::kU32),
    record::defaulted("failure_count", record::kU32),
    record::defaulted("duplicate_count", record::kU32),
    record::defaulted("details", record::array_of(kImportDetail)),
    record::defaulted("details_truncated", record::kBool),
};
inline constexpr record::RecordSchema kImportOutcome{"ImportOutcome", kImportOutcomeFields,
                                                     record::Unknown::Drop, false};

// The low-level processing details of one document: the declared keys only when present, then
// every other member the service sent (processing detail, storage links), sorted by name.
inline constexpr record::Field kInspectedDocumentFields[] = {
    record::optional("document_id", record::kString),
    record::optional("name", record::kString),
    record::optional("status", record::kString),
    record::optional("content_type", record::kString),
    record::optional("project_id", record::kString),
    record::optional("source_type", record::kString),
};
inline constexpr record::RecordSchema kInspectedDocument{
    "InspectedDocument", kInspectedDocumentFields, record::Unknown::Keep, false};

// The reply to an inspection. The service leaves out documents whose status is `error`.
inline constexpr record::Field kDocumentInspectionFields[] = {
    record::defaulted("items", record::array_of(kInspectedDocument)),
};
inline constexpr record::RecordSchema kDocumentInspection{
    "DocumentInspection", kDocumentInspectionFields, record::Unknown::Drop, false};

// "/api/v3/workspaces/{workspace}/projects/{project}/memories/documents", each id as one
// encoded segment.
std::string documents_path(std::string_view workspace, std::string_view project);
// The path of one document: documents_path, "/" and the document id as one encoded segment.
std::string document_path(std::string_view workspace, std::string_view project,
                          std::string_view document);
// Where a document's original file is fetched from (`fetch_download`).
std::string document_download_path(std::string_view workspace, std::string_view project,
                                   std::string_view document);

// Paging and filter of `list_documents`; each is sent only when given (an empty text too).
struct DocumentListQuery {
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> continuation_token;
  std::optional<std::string> name_fuzzy;  // partial-name filter applied by the service
};

// None of these calls adds a context of its own; the command names the operation. Every path
// passes the path guard first, so an empty, "." or ".." id is refused before anything is sent.

// POST of the Library file ids to import, in order; returns the `kImportOutcome`.
CoreResult<record::Json> import_documents(const ApiClient& client, std::string_view workspace,
                                          std::string_view project,
                                          const std::vector<std::string>& drive_item_ids);
// One page of the project's documents (`kDocumentList`).
CoreResult<record::Json> list_documents(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, const DocumentListQuery& query);
// GET of one document (`kDocument`).
CoreResult<record::Json> get_document(const ApiClient& client, std::string_view workspace,
                                      std::string_view project, std::string_view document);
// POST of the ids to inspect, duplicates included (`kDocumentInspection`).
CoreResult<record::Json> inspect_documents(const ApiClient& client, std::string_view workspace,
                                           std::string_view project,
                                           const std::vector<std::string>& document_ids);
// POST without body that queues a failed document for processing again; any `data` of a
// successful reply is accepted and dropped.
CoreResult<void> reload_document(const ApiClient& client, std::string_view workspace,
                                 std::string_view project, std::string_view document);
// One DELETE whose body names every id, duplicates included: the service removes them all or
// refuses the request. Any `data` of a successful reply is accepted and dropped.
CoreResult<void> delete_documents(const ApiClient& client, std::string_view workspace,
                                  std::string_view project,
                                  const std::vector<std::string>& document_ids);

}  // namespace tessavorin
