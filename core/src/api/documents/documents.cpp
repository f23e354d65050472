/*
 * Builds the request paths for a project's documents and sends each document call through the
 * shared call helpers. Every path descends from `project_path`: the collection, one document below
 * it, and that document's download below that. Import, list, get and inspect decode their reply
 * with the matching schema, while reload and delete go through `send_ignoring_data`, so their
 * reply data is never decoded. Import, inspect and delete all build their body with
 * `id_list_body`, differing only in the member name.
 */
#include "api/documents/documents.hpp"

#include <fmt/format.h>

#include "api/common/calls.hpp"
#include "api/projects/projects.hpp"
#include "client/paging.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

// A body whose single member `name` is the list of ids, in order, duplicates included.
record::Json id_list_body(std::string_view name, const std::vector<std::string>& ids) {
  record::Json body = record::Json::object();
  // The ids are put into the body as they are, so neither their order nor their duplicates change
  // here.
  body[std::string(name)] = ids;
  return body;
}

}  // namespace

std::string documents_path(std::string_view workspace, std::string_view project) {
  return project_path(workspace, project) + "/memories/documents";
}

std::string document_path(std::string_view workspace, std::string_view project,
                          std::string_view document) {
  // Only the document id is encoded here; the workspace and project segments arrive already built
  // from `documents_path`.
  return fmt::format("{}/{}", documents_path(workspace, project), encode_path_segment(document));
}

std::string document_download_path(std::string_view workspace, std::string_view project,
                                   std::string_view document) {
  return document_path(workspace, project, document) + "/download";
}

CoreResult<record::Json> import_documents(const ApiClient& client, std::string_view workspace,
                                          std::string_view project,
                                          const std::vector<std::string>& drive_item_ids) {
  // The Library ids travel in the JSON body, not the query string, and the reply is decoded with
  // `kImportOutcome`, so missing counts arrive as 0.
  return send_json_body(client, Method::Post, documents_path(workspace, project), {},
                        id_list_body("drive_item_ids", drive_item_ids), kImportOutcome);
}

CoreResult<record::Json> list_documents(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, const DocumentListQuery& query) {
  // The three optional members of the query become page pairs; any left unset are not sent.
  return get_and_decode(
      client, documents_path(workspace, project), kDocumentList,
      name_filtered_page_query(query.page_size, query.continuation_token, query.name_fuzzy));
}

CoreResult<record::Json> get_document(const ApiClient& client, std::string_view workspace,
                                      std::string_view project, std::string_view document) {
  return get_and_decode(client, document_path(workspace, project, document), kDocument);
}

CoreResult<record::Json> inspect_documents(const ApiClient& client, std::string_view workspace,
                                           std::string_view project,
                                           const std::vector<std::string>& document_ids) {
  // Inspection is one POST to the collection's "/inspect" carrying all ids at once, rather than
  // one request per document.
  return send_json_body(client, Method::Post, documents_path(workspace, project) + "/inspect", {},
                        id_list_body("document_ids", document_ids), kDocumentInspection);
}

CoreResult<void> reload_document(const ApiClient& client, std::string_view workspace,
                                 std::string_view project, std::string_view document) {
  // TRY returns at once when the request cannot be built, for example when the path guard refuses
  // an id, so nothing is sent.
  return send_ignoring_data(
      client, TRY(api_request(client, Method::Post,
                              document_path(workspace, project, document) + "/reload")));
}

CoreResult<void> delete_documents(const ApiClient& client, std::string_view workspace,
                                  std::string_view project,
                                  const std::vector<std::string>& document_ids) {
  // The DELETE targets the collection path, not a document path, because the ids are named in the
  // body attached on the next line, before sending.
  auto request = TRY(api_request(client, Method::Delete, documents_path(workspace, project)));
  request.json(id_list_body("ids", document_ids));
  return send_ignoring_data(client, std::move(request));
}

}  // namespace tessavorin
