/*
 * Turns the Library item ids given to `project document import` into a list of files without
 * repeats, sends one import request, can then poll the documents it created, and reduces the
 * result to a list of problems. run_document_import runs the steps in order: resolve_import_files
 * looks up each argument and walks folders through expand_folder, the file count is checked
 * against `--max-files`, the outcome is imported and printed, polled_document_ids feeds
 * wait_for_documents, and import_problems reads the outcome counts together with the wait.
 * OrderedIds is the one accumulator shared by the argument loop and every folder expansion. A
 * failure before import_documents leaves nothing imported; once it has returned, later failures
 * leave the import in place.
 */
#include "commands/project/document_import.hpp"

#include <optional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/documents/documents.hpp"
#include "api/library/drive_items.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/record.hpp"

namespace tessavorin {

namespace {

// Ids in the order they were first added, each once.
class OrderedIds {
 public:
  // Example: add(a), add(b), add(a) leaves [a, b]; the id is copied into `seen_` first and moved
  // into `ids_` only when new.
  void add(std::string id) {
    if (seen_.insert(id).second) ids_.push_back(std::move(id));
  }
  // Callable only on an rvalue, as in std::move(files).take(); it moves out the ordered list and
  // leaves `seen_` as it is.
  std::vector<std::string> take() && { return std::move(ids_); }

 private:
  std::vector<std::string> ids_;
  std::unordered_set<std::string> seen_;
};

std::string item_id_of(const record::Json& item) {
  // An item without a string `item_id` gives an empty id, and that id is stored like any other.
  return std::string(record::get_string(item, "item_id").value_or(""));
}

// Adds every file of one folder to `files` and pushes its subfolders onto `stack`, reading the
// children page by page until a page carries no continuation token.
Result<void> expand_folder(const ApiClient& client, const std::string& folder, OrderedIds& files,
                           std::vector<std::string>& stack) {
  // The query starts with no token, so the first request reads the first page; each later one
  // carries the previous page's token.
  ItemChildrenQuery query;
  do {
    const auto page =
        TRY(with_context(list_item_children(client, folder, query),
                         fmt::format("list children of library folder `{}`", folder)));
    for (const auto& child : page["items"]) {
      if (is_folder(child)) {
        // Subfolders are only queued here; the caller's loop decides their order and skips
        // repeats.
        stack.push_back(item_id_of(child));
      } else {
        files.add(item_id_of(child));
      }
    }
    const auto token = record::get_string(page, "continuation_token");
    // The token is copied into an owned string, since `page` goes out of scope at the end of each
    // pass.
    query.continuation_token = token ? std::optional(std::string(*token)) : std::nullopt;
  } while (query.continuation_token);
  return {};
}

}  // namespace

Result<std::vector<std::string>> resolve_import_files(const ApiClient& client,
                                                      const std::vector<std::string>& item_ids,
                                                      bool recursive) {
  OrderedIds files;
  std::vector<std::string> stack;
  std::vector<std::string_view> refused;
  // Every argument is looked up before any refusal is reported; a failed lookup returns at once
  // with a context naming that argument.
  for (const auto& argument : item_ids) {
    const auto item = TRY(with_context(get_drive_item(client, argument),
                                       fmt::format("look up library item `{}`", argument)));
    // A file is stored under the `item_id` the service returns, not the argument text.
    if (!is_folder(item)) {
      files.add(item_id_of(item));
    } else if (recursive) {
      stack.push_back(item_id_of(item));
    } else {
      // The views point into `item_ids` and are only used inside this function.
      refused.push_back(argument);
    }
  }
  if (refused.size() == 1) {
    return failf("`{}` is a folder; pass --recursive to import every file inside it. Nothing "
                 "was imported.",
                 refused.front());
  }
  // Example: refused [f1, f2] joins to f1`, `f2, which the surrounding backticks turn into "`f1`,
  // `f2` are folders".
  if (refused.size() > 1) {
    return failf("`{}` are folders; pass --recursive to import every file inside them. Nothing "
                 "was imported.",
                 fmt::join(refused, "`, `"));
  }

  // A folder met a second time (listed twice, or inside its own subtree) adds no file that its
  // first expansion did not, so it is skipped; the import list is the same either way.
  std::unordered_set<std::string> expanded;
  // Arguments that are files were added in the loop above, so they come before any file found by
  // expansion. The stack is last in, first out: with folder arguments A then B, B is expanded
  // first.
  while (!stack.empty()) {
    std::string folder = std::move(stack.back());
    stack.pop_back();
    if (!expanded.insert(folder).second) continue;
    // A failed page request aborts the whole resolution, and the files gathered so far are
    // dropped.
    TRY(expand_folder(client, folder, files, stack));
  }
  return std::move(files).take();
}

// Details without a string `document_id` are skipped, so the list can be shorter than the number
// of files imported.
std::vector<std::string> polled_document_ids(const record::Json& outcome) {
  std::vector<std::string> ids;
  for (const auto& detail : outcome["details"]) {
    if (const auto id = record::get_string(detail, "document_id")) ids.emplace_back(*id);
  }
  return ids;
}

Result<DocumentWait> wait_for_documents(const ApiClient& client, std::string_view workspace,
                                        std::string_view project, std::vector<std::string> ids,
                                        std::uint64_t timeout, Clock& clock) {
  // `polled` counts the ids as given, repeats included, before any request.
  DocumentWait wait;
  wait.polled = ids.size();
  std::vector<std::string> pending = std::move(ids);
  // With no ids nothing is polled, the clock is not read, and there is no sleep.
  if (pending.empty()) return wait;
  // The clock is read once, so the timeout also covers the time spent on requests.
  const auto start = clock.now();
  auto delay = kFirstPollDelay;
  for (;;) {
    std::vector<std::string> still;
    for (auto& id : pending) {
      const auto document = TRY(with_context(get_document(client, workspace, project, id),
                                             fmt::format("poll document `{}`", id)));
      const auto status = record::get_string(document, "status");
      // A document with no `status` string is neither okay nor error, so it stays pending.
      if (status == kDocumentOkay) continue;
      if (status == kDocumentError) {
        wait.errored.push_back(std::move(id));
      } else {
        still.push_back(std::move(id));
      }
    }
    pending = std::move(still);
    if (pending.empty()) return wait;
    // The check follows a full pass, so at least one pass always runs. With timeout 0, whatever is
    // still pending after the first pass goes to still_processing without a sleep.
    if (elapsed_whole_seconds(clock, start) >= timeout) {
      wait.still_processing = std::move(pending);
      return wait;
    }
    // The check comes before the sleep, so the total time can exceed the timeout by up to one
    // delay plus one more pass.
    clock.sleep_for(delay);
    delay = next_poll_delay(delay);
  }
}

std::vector<std::string> import_problems(const record::Json& outcome, const DocumentWait* wait) {
  std::vector<std::string> problems;
  // Read once, because it shapes both the failure line and the wait line.
  const bool truncated = record::get_bool(outcome, "details_truncated").value_or(false);
  if (const auto failed = record::get_u64(outcome, "failure_count").value_or(0); failed != 0) {
    problems.push_back(fmt::format(
        "{} file(s) could not be imported{}", failed,
        truncated ? "; the server truncated the per-file details, so the output above does not "
                    "name all of them"
                  : ""));
  }
  // Without a wait, only the failure line can appear.
  if (wait == nullptr) return problems;

  // Two 32-bit counts: their sum fits.
  const std::uint64_t accepted = record::get_u64(outcome, "success_count").value_or(0) +
                                 record::get_u64(outcome, "duplicate_count").value_or(0);
  // Truncation replaces the count comparison, so at most one coverage line is produced.
  if (truncated) {
    problems.emplace_back(
        "--wait could not cover every document: the server truncated the per-file details, so "
        "some imported documents were never polled");
  } else if (wait->polled < accepted) {
    problems.push_back(fmt::format(
        "--wait could not cover every document: the server accepted {} file(s) but named only "
        "{} document id(s) in `details`, so the rest were never polled",
        accepted, wait->polled));
  }
  if (!wait->errored.empty()) {
    problems.push_back(fmt::format("{} document(s) finished with status `error`: {}",
                                   wait->errored.size(), fmt::join(wait->errored, ", ")));
  }
  if (!wait->still_processing.empty()) {
    problems.push_back(fmt::format(
        "{} document(s) were still processing when --timeout elapsed ({}); the import is still "
        "running on the server and has not been cancelled",
        wait->still_processing.size(), fmt::join(wait->still_processing, ", ")));
  }
  return problems;
}

Result<void> run_document_import(const ApiClient& client, std::string_view workspace,
                                 const ProjectDocumentCommand::Import& import, Clock& clock) {
  const auto files = TRY(resolve_import_files(client, import.item_ids, import.recursive));
  // For example, a recursive folder whose subtree holds only empty folders gives no files and
  // fails here, before any import.
  if (files.empty()) return fail("the ids you supplied expanded to no files. Nothing was imported.");
  // Example: 501 files with a limit of 500 fails with "501 files to import exceeds the --max-files
  // limit of 500".
  if (files.size() > import.max_files) {
    return failf("{} files to import exceeds the --max-files limit of {}. Narrow the selection "
                 "or raise --max-files. Nothing was imported.",
                 files.size(), import.max_files);
  }
  // The note appears only when expansion or repeats changed the count; two arguments naming the
  // same file print "1 file(s) resolved from 2 argument(s)".
  if (files.size() != import.item_ids.size()) {
    TRY(write_stderr(fmt::format("Importing {} file(s) resolved from {} argument(s)\n",
                                 files.size(), import.item_ids.size())));
  }

  const auto outcome =
      TRY(with_context(import_documents(client, workspace, import.project, files),
                       fmt::format("import documents into project `{}`", import.project)));
  // From here on the import has taken place, whatever follows.
  TRY(print_json_value(outcome));

  std::optional<DocumentWait> wait;
  if (import.wait) {
    auto ids = polled_document_ids(outcome);
    // The announced count is the ids named in `details`, which can be fewer than the files sent.
    TRY(write_stderr(
        fmt::format("Waiting up to {}s for {} document(s) to finish processing\u2026\n",
                    import.timeout, ids.size())));
    // A failed poll returns that error here, so import_problems never runs and the failure count
    // is not reported.
    wait = TRY(wait_for_documents(client, workspace, import.project, std::move(ids),
                                  import.timeout, clock));
  }
  const auto problems = import_problems(outcome, wait ? &*wait : nullptr);
  if (problems.empty()) return {};
  // Any problem fails the command even though the outcome was already printed; each problem goes
  // on its own "  - " line.
  return failf("import finished with problems:\n  - {}", fmt::join(problems, "\n  - "));
}

}  // namespace tessavorin
