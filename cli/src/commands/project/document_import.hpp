#pragma once
// `project document import`: resolving the Library items named on the command line into files,
// the import request, the optional wait for processing, and the report of what went wrong.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "commands/project/document_command.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"
#include "support/json_fwd.hpp"

namespace tessavorin {

// The whole `import` branch after the workspace is known: resolve, check, import, print the
// outcome, wait (paced by `clock`) when asked, then fail with the problem report if there is
// one.
Result<void> run_document_import(const ApiClient& client, std::string_view workspace,
                                 const ProjectDocumentCommand::Import& import, Clock& clock);

// The files to import, in the order first found, each once. Every argument is looked up first
// (a failed lookup wins over refused folders); without `recursive` any folder is refused.
// Folders expand last in, first out, page by page; each folder is expanded once, so a cycle in
// the service's tree cannot loop.
Result<std::vector<std::string>> resolve_import_files(const ApiClient& client,
                                                      const std::vector<std::string>& item_ids,
                                                      bool recursive);

// What waiting saw of the documents the outcome named.
struct DocumentWait {
  std::size_t polled = 0;                     // document ids named in `details`
  std::vector<std::string> errored;           // ended with status `error`
  std::vector<std::string> still_processing;  // neither end status when the time ran out
};

// The `document_id` of every detail that has one, in order (a repeated id stays).
std::vector<std::string> polled_document_ids(const record::Json& outcome);

// Polls every pending id once per pass until none is pending or, after a full pass, `timeout`
// whole seconds have passed; sleeps 1, 2, 4, 8, then 15 s between passes. A document in `error`
// is not polled again. A failed poll ends the wait at once ("poll document `{}`").
Result<DocumentWait> wait_for_documents(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::vector<std::string> ids,
                                        std::uint64_t timeout, Clock& clock);

// The problems of a finished import, in report order: files the service refused, then (only
// with a wait) documents never polled, documents in error and documents still processing.
std::vector<std::string> import_problems(const record::Json& outcome, const DocumentWait* wait);

}  // namespace tessavorin
