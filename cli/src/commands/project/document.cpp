// `run_project_document_command`: the `project document` subcommands against the service, and
// their output. Every branch first resolves its workspace, then sends its request(s).

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/documents/documents.hpp"
#include "client/download.hpp"
#include "commands/project/document_command.hpp"
#include "commands/project/document_import.hpp"
#include "config/client_setup.hpp"
#include "output/download_sink.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "output/stdout_lock.hpp"
#include "support/clock.hpp"
#include "support/record.hpp"

namespace tessavorin {

namespace {

using Command = ProjectDocumentCommand;

// The requested ids the inspection returned nothing for, in command-line order, each once.
std::vector<std::string_view> ids_without_details(const record::Json& inspection,
                                                  const std::vector<std::string>& requested) {
  // Gathers every string `document_id` the inspection's items carry; an item without one adds
  // nothing.
  std::unordered_set<std::string_view> named;
  for (const auto& item : inspection["items"]) {
    if (const auto id = record::get_string(item, "document_id")) named.insert(*id);
  }
  // Example: items name {a, b} and the request is [a, c, c]; a is already named, the first c is
  // new and is added, the second c is now named, so the result is [c].
  std::vector<std::string_view> missing;
  for (const auto& id : requested) {
    // Once selected, an id counts as named, so a repeated request id is reported once.
    if (named.insert(id).second) missing.push_back(id);
  }
  // The views point into `requested`, so the result must not outlive the command's id list.
  return missing;
}

// `list` builds its query from the optional page size, continuation token and name filter as
// parsed; any that were not given stay empty.
Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::List& list) {
  const DocumentListQuery query{list.page_size, list.continuation_token, list.name_fuzzy};
  return print_result(list_documents(client, workspace, list.project, query),
                      fmt::format("list documents in project `{}`", list.project));
}

Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Get& get) {
  return print_result(get_document(client, workspace, get.project, get.document_id),
                      fmt::format("get document `{}`", get.document_id));
}

Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Inspect& inspect) {
  // A failed request returns here wrapped with the project label, before anything is printed.
  const auto inspection =
      TRY(with_context(inspect_documents(client, workspace, inspect.project, inspect.document_ids),
                       fmt::format("inspect documents in project `{}`", inspect.project)));
  // The JSON goes out first, so stdout holds the full response even when ids are reported missing
  // afterwards.
  TRY(print_json_value(inspection));
  const auto missing = ids_without_details(inspection, inspect.document_ids);
  // Missing ids do not fail the command; they only add a note on stderr, and the result is that of
  // the write.
  if (missing.empty()) return {};
  // Example: ids [d1, d2] with only d1 returned prints "no details returned for 1 document(s): d2
  // …".
  return write_stderr(fmt::format(
      "no details returned for {} document(s): {} (the server omits documents whose status is "
      "`error`; check with `document get`)\n",
      missing.size(), fmt::join(missing, ", ")));
}

Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Reload& reload) {
  // The response body is dropped; only the confirmation line below is written.
  TRY(with_context(reload_document(client, workspace, reload.project, reload.document_id),
                   fmt::format("reload document `{}`", reload.document_id)));
  return write_stdout(fmt::format(
      "Queued document `{}` for processing again; follow it with `project document get`\n",
      reload.document_id));
}

Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Delete& del) {
  // All ids go in one request. The message counts ids as typed, so `delete p a a` reports 2
  // documents.
  TRY(with_context(delete_documents(client, workspace, del.project, del.document_ids),
                   fmt::format("delete documents from project `{}`", del.project)));
  return write_stdout(fmt::format("Deleted {} document(s) from project `{}`: {}\n",
                                  del.document_ids.size(), del.project,
                                  fmt::join(del.document_ids, ", ")));
}

// The body goes to standard output (`-o -`), or through a temporary file in the destination
// directory that is moved into place only when complete (see DownloadSink).
Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Download& download) {
  // The sink is opened before any request, so a failure to open it ends the command before
  // anything is fetched.
  auto sink = TRY(DownloadSink::open(download.output, download.document_id, download.force));
  const auto path = document_download_path(workspace, download.project, download.document_id);
  const auto context = fmt::format("download document `{}`", download.document_id);
  // Each received chunk goes straight into sink.write; the lambda captures by reference and is
  // called in only one of the two paths below.
  const auto fetch = [&] {
    return with_context(
        fetch_download(client, path, {}, [&](std::string_view bytes) { return sink.write(bytes); }),
        context);
  };
  // The byte count goes to stderr here, so stdout carries nothing but the file.
  if (sink.mode() == DownloadSink::Mode::kStdout) {
    // Nothing else the process prints may land between the file's bytes.
    StdoutLock lock;
    const auto result = TRY(fetch());
    // No name is needed when the bytes went to standard output.
    TRY(sink.commit(std::nullopt));
    return write_stderr(fmt::format("wrote {} bytes to stdout\n", result.bytes));
  }
  const auto result = TRY(fetch());
  // Directory mode takes the server's name or fails; there is no fallback name.
  const auto target = TRY(sink.commit(result.file_name));
  // Outside stdout mode the summary itself may go to stdout, since the file went elsewhere.
  return write_stdout(
      fmt::format("downloaded {} ({} bytes)\n", path_text(target.value_or("")), result.bytes));
}

Result<void> run_branch(const ApiClient& client, std::string_view workspace,
                        const Command::Import& import) {
  // The wait's timing and sleeps come from the Clock passed in; this path passes the real one.
  return run_document_import(client, workspace, import, real_clock());
}

}  // namespace

// `command` is taken by value, and std::visit sends the active alternative to the run_branch
// overload for its type, one per subcommand.
Result<void> run_project_document_command(ProjectDocumentCommand command,
                                          const ClientSetup& setup) {
  return std::visit(
      [&](const auto& branch) -> Result<void> {
        // A workspace that cannot be resolved ends every branch before any request is sent.
        const auto workspace = TRY(setup.workspace(branch.workspace));
        return run_branch(setup.client, workspace, branch);
      },
      command.command);
}

}  // namespace tessavorin
