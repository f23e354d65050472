// `tessavorin project document import` against the fake service, which also plays the Library:
// the lookups, the folder expansion with its order, paging and deduplication, the refusals
// before anything is imported, the import request and its printed outcome, the waiting with
// its polls, and the problem report that fails the command after the outcome was printed.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using Expected = tessavorin::testing::ExpectedRequest;

// Drives the import command through table-driven flow cases that each give the CLI arguments, the
// routes the fake service answers, the requests it must receive in order, and the expected exit
// status, stdout and stderr. Route helpers (lookup, file, folder, children, import_reply,
// document) and expected-request helpers (looked_up, listed, imported, polled) are built from the
// same two base paths, so a reply and its matching expectation share one spelling. outcome_out
// renders the pretty-printed ImportOutcome that cases compare byte for byte. The last test builds
// its FakeService by hand so it can read when each recorded request arrived.
const std::string kDocs = "/api/v3/workspaces/w-mem/projects/p1/memories/documents";
// Ends in a slash so an id appends directly; folder listings add `/children` after the id.
const std::string kItems = "/api/v1/drives/items/";

// ---- the Library ----

std::string item_json(const std::string& id, const std::string& type) {
  // The id fills uri, item_id and name alike, spliced in without escaping, so ids used with these
  // helpers contain no quotes or backslashes.
  return R"({"uri":"lib://)" + id + R"(","item_id":")" + id + R"(","name":")" + id +
         R"(","type":")" + type + R"("})";
}

// The lookup of `argument`, answered with an item whose id is `item_id`.
Route lookup(const std::string& argument, const std::string& item_id, const std::string& type) {
  // `argument` is the path segment as requested, already percent-encoded by the caller, while
  // `item_id` may differ from it; lookup("F%201", "f1", "pdf") lets a case check that the command
  // imports the returned id `f1`, not what was typed.
  return {"GET", kItems + argument, Reply::envelope_text(R"({"item":)" + item_json(item_id, type) + "}")};
}
// Files carry type `file` and folders `directory`; children below marks non-folders `pdf`, and
// those are imported as files too, so only `directory` is treated as a folder in these cases.
Route file(const std::string& id) { return lookup(id, id, "file"); }
Route folder(const std::string& id) { return lookup(id, id, "directory"); }

// One page of a folder's children: (id, folder?) pairs, then the token when there is one.
Route children(const std::string& folder_id,
               const std::vector<std::pair<std::string, bool>>& items,
               const std::optional<std::string>& token = std::nullopt) {
  // Entries are joined with commas, so an empty vector yields `"items":[]`, which is how the
  // empty-subfolder refusal is built.
  std::string list;
  for (const auto& [id, is_folder] : items) {
    list += (list.empty() ? "" : ",") + item_json(id, is_folder ? "directory" : "pdf");
  }
  std::string data = R"({"items":[)" + list + "]";
  // With a token, children("D", {{"f1", false}}, "t 1") adds `,"continuation_token":"t 1"` before
  // the closing brace.
  if (token) data += R"(,"continuation_token":")" + *token + "\"";
  // The route path carries no query, so the pages of one folder share a path and are told apart
  // only by the order they are registered in, as in the paging case.
  return {"GET", kItems + folder_id + "/children", Reply::envelope_text(data + "}")};
}

// A GET is expected with an empty body.
Expected get(const std::string& path) { return {"GET", path, ""}; }
Expected looked_up(const std::string& id) { return get(kItems + id); }
// The first page has no query; later pages pass `?continuation_token=` with the token
// form-encoded, so `t 1` is expected as `t+1`.
Expected listed(const std::string& id, const std::string& query = "") {
  return get(kItems + id + "/children" + query);
}

// ---- the import ----

Expected imported(const std::vector<std::string>& ids) {
  // Each id is quoted and comma-joined; imported({"F1", "fb"}) gives
  // {"drive_item_ids":["F1","fb"]}, so the expected id order is part of the expectation.
  std::string list;
  for (const auto& id : ids) list += (list.empty() ? "\"" : ",\"") + id + "\"";
  return {"POST", kDocs, R"({"drive_item_ids":[)" + list + "]}"};
}
Route import_reply(const std::string& outcome) {
  // `outcome` is placed raw inside the envelope, which lets cases send partial, empty or
  // out-of-range outcomes.
  return {"POST", kDocs, Reply::envelope_text(outcome)};
}

// One expected entry of `details`: `result` is empty when the service omitted it, and an absent
// item or document prints as null.
struct Detail {
  std::string result;
  std::optional<std::string> item, document;
};

std::string json_text(const std::optional<std::string>& text) {
  // Quotes present text without escaping it.
  return text ? "\"" + *text + "\"" : "null";
}

// The printed ImportOutcome.
std::string outcome_out(unsigned ok, unsigned failed, unsigned duplicates,
                        const std::vector<Detail>& details = {}, bool truncated = false) {
  // An empty details list prints inline as `[]`; otherwise each entry is indented and
  // comma-separated except the last.
  std::string list = "[]";
  if (!details.empty()) {
    list = "[\n";
    for (std::size_t i = 0; i < details.size(); ++i) {
      const auto& d = details[i];
      list += indent("{\n  \"result\": \"" + d.result + "\",\n  \"drive_item_id\": " +
                     json_text(d.item) + ",\n  \"document_id\": " + json_text(d.document) +
                     "\n}") +
              (i + 1 < details.size() ? ",\n" : "\n");
    }
    // The closing bracket sits at the same two-space depth as the keys.
    list += "  ]";
  }
  // Every key is written in this fixed order whatever the service sent, and counts default to
  // zero, which is why outcome_out(0, 0, 0) matches a `{}` reply.
  return "{\n  \"success_count\": " + std::to_string(ok) + ",\n  \"failure_count\": " +
         std::to_string(failed) + ",\n  \"duplicate_count\": " + std::to_string(duplicates) +
         ",\n  \"details\": " + list + ",\n  \"details_truncated\": " +
         (truncated ? "true" : "false") + "\n}\n";
}

// The fixed prefix names project p1, matching kDocs; the rest is appended in order, so flags may
// come before, between or after ids.
std::vector<std::string> import_args(std::vector<std::string> rest) {
  std::vector<std::string> args = {"project", "document", "import", "--project", "p1"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The cause chain printed for a kNotFound reply: message with code, HTTP status, then the raw
// envelope; it starts with a blank line so it follows the context on the error line.
const std::string kGone =
    "\n\nCaused by:\n    gone [NOT_FOUND]\n    HTTP 404 Not Found\n"
    "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"gone\",\"data\":null}\n";
const Reply kNotFound = Reply::api_error(404, "NOT_FOUND", "gone");

TEST(ProjectDocumentImport, ResolvesTheArgumentsIntoFiles) {
  // Only success_count is sent; the other counts print as zero.
  const std::string ok = R"({"success_count":1})";
  // In the folder case, the directly named F1 goes first, then folders expand last in, first out:
  // B is listed before A, B's subfolder C before A, and F1 met again inside B is dropped, giving
  // F1, fb, fc, fa. In these cases the `Importing` note appears only where the file count differs
  // from the argument count.
  const std::vector<FlowCase> cases = {
      {.name = "one file imports the id its lookup returned, with no note",
       .args = import_args({"F 1"}),
       .routes = {lookup("F%201", "f1", "pdf"), import_reply(ok)},
       .requests = {looked_up("F%201"), imported({"f1"})},
       .out = outcome_out(1, 0, 0)},
      {.name = "the same file twice is imported once",
       .args = import_args({"F1", "F1"}),
       .routes = {file("F1"), import_reply(ok)},
       .requests = {looked_up("F1"), looked_up("F1"), imported({"F1"})},
       .out = outcome_out(1, 0, 0),
       .err = "Importing 1 file(s) resolved from 2 argument(s)\n"},
      {.name = "folders expand last in, first out, after the files named directly",
       .args = import_args({"--recursive", "A", "F1", "B"}),
       .routes = {folder("A"), file("F1"), folder("B"), children("A", {{"fa", false}}),
                  children("B", {{"fb", false}, {"C", true}, {"F1", false}}),
                  children("C", {{"fc", false}}), import_reply(ok)},
       .requests = {looked_up("A"), looked_up("F1"), looked_up("B"), listed("B"), listed("C"),
                    listed("A"), imported({"F1", "fb", "fc", "fa"})},
       .out = outcome_out(1, 0, 0),
       .err = "Importing 4 file(s) resolved from 3 argument(s)\n"},
      {.name = "a folder is read page by page",
       .args = import_args({"D", "--recursive"}),
       .routes = {folder("D"), children("D", {{"f1", false}}, "t 1"),
                  children("D", {{"f2", false}}, "t2"), children("D", {{"f3", false}}),
                  import_reply(ok)},
       .requests = {looked_up("D"), listed("D"), listed("D", "?continuation_token=t+1"),
                    listed("D", "?continuation_token=t2"), imported({"f1", "f2", "f3"})},
       .out = outcome_out(1, 0, 0),
       .err = "Importing 3 file(s) resolved from 1 argument(s)\n"},
      {.name = "a folder inside its own subtree is expanded once",
       .args = import_args({"A", "--recursive", "A"}),
       .routes = {folder("A"), children("A", {{"B", true}, {"f1", false}}),
                  children("B", {{"A", true}, {"f2", false}, {"B", true}}), import_reply(ok)},
       .requests = {looked_up("A"), looked_up("A"), listed("A"), listed("B"),
                    imported({"f1", "f2"})},
       .out = outcome_out(1, 0, 0)},
      {.name = "exactly --max-files files, given with a plus sign",
       .args = import_args({"F1", "F2", "--max-files", "+2"}),
       .routes = {file("F1"), file("F2"), import_reply(ok)},
       .requests = {looked_up("F1"), looked_up("F2"), imported({"F1", "F2"})},
       .out = outcome_out(1, 0, 0)},
  };
  // Each case runs as its own command against its own routes.
  run_flow_cases(cases);
}

// Every refusal here happens before any POST, after all lookups have been made.
TEST(ProjectDocumentImport, RefusalsImportNothing) {
  // The several-folders message names `a`, the argument as typed, not its returned id `A`; a
  // failed lookup is reported instead of the folder refusal; `--max-files 0` refuses even one
  // file; and `..` is refused before any request, so that case has no routes.
  const std::vector<FlowCase> cases = {
      {.name = "one folder without --recursive",
       .args = import_args({"F1", "D1"}),
       .routes = {file("F1"), folder("D1")},
       .requests = {looked_up("F1"), looked_up("D1")},
       .status = 1,
       .err = "Error: `D1` is a folder; pass --recursive to import every file inside it. Nothing "
              "was imported.\n"},
      {.name = "several folders, each in backquotes, as typed",
       .args = import_args({"F1", "a", "b"}),
       .routes = {file("F1"), lookup("a", "A", "directory"), folder("b")},
       .requests = {looked_up("F1"), looked_up("a"), looked_up("b")},
       .status = 1,
       .err = "Error: `a`, `b` are folders; pass --recursive to import every file inside them. "
              "Nothing was imported.\n"},
      {.name = "a failed lookup wins over a refused folder",
       .args = import_args({"a", "X"}),
       .routes = {folder("a"), {"GET", kItems + "X", kNotFound}},
       .requests = {looked_up("a"), looked_up("X")},
       .status = 1,
       .err = "Error: look up library item `X`" + kGone},
      {.name = "a folder that cannot be listed",
       .args = import_args({"--recursive", "a"}),
       .routes = {folder("a"), {"GET", kItems + "a/children", kNotFound}},
       .requests = {looked_up("a"), listed("a")},
       .status = 1,
       .err = "Error: list children of library folder `a`" + kGone},
      {.name = "only empty subfolders",
       .args = import_args({"--recursive", "A"}),
       .routes = {folder("A"), children("A", {{"B", true}}), children("B", {})},
       .requests = {looked_up("A"), listed("A"), listed("B")},
       .status = 1,
       .err = "Error: the ids you supplied expanded to no files. Nothing was imported.\n"},
      {.name = "more files than --max-files",
       .args = import_args({"--recursive", "D", "--max-files", "2"}),
       .routes = {folder("D"), children("D", {{"f1", false}, {"f2", false}, {"f3", false}})},
       .requests = {looked_up("D"), listed("D")},
       .status = 1,
       .err = "Error: 3 files to import exceeds the --max-files limit of 2. Narrow the selection "
              "or raise --max-files. Nothing was imported.\n"},
      {.name = "--max-files 0 refuses every import",
       .args = import_args({"F1", "--max-files", "0"}),
       .routes = {file("F1")},
       .requests = {looked_up("F1")},
       .status = 1,
       .err = "Error: 1 files to import exceeds the --max-files limit of 0. Narrow the selection "
              "or raise --max-files. Nothing was imported.\n"},
      {.name = "an id that would address another resource",
       .args = import_args({".."}),
       .status = 1,
       .err = "Error: look up library item `..`\n\nCaused by:\n    refusing to request "
              "`/api/v1/drives/items/..`: an id is empty, `.` or `..`, which would address a "
              "different resource\n"},
  };
  run_flow_cases(cases);
}

// When an outcome decodes, it is written to stdout before problems fail the command; when the POST
// or its decoding fails, stdout stays empty.
TEST(ProjectDocumentImport, PrintsTheOutcomeThenReportsProblems) {
  // 4294967295 is the largest u32 and decodes, while 4294967296 fails with `expected u32`. Unknown
  // members `zz` and `x` are dropped, a missing drive_item_id prints null, and `{}` prints an
  // empty result with two nulls.
  const std::vector<FlowCase> cases = {
      {.name = "an empty outcome prints every key",
       .args = import_args({"F1"}),
       .routes = {file("F1"), import_reply("{}")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .out = outcome_out(0, 0, 0)},
      {.name = "details print both ids, null when absent; unknown members are dropped",
       .args = import_args({"F1"}),
       .routes = {file("F1"),
                  import_reply(R"({"zz":1,"details":[{"document_id":"d1","result":"ok","x":2},)"
                               R"({}],"duplicate_count":4294967295})")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .out = outcome_out(0, 0, 4294967295u, {{"ok", std::nullopt, "d1"}, {"", {}, {}}})},
      {.name = "files the service refused fail the command after the outcome",
       .args = import_args({"F1"}),
       .routes = {file("F1"), import_reply(R"({"failure_count":2})")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .status = 1,
       .out = outcome_out(0, 2, 0),
       .err = "Error: import finished with problems:\n  - 2 file(s) could not be imported\n"},
      {.name = "truncated details are named",
       .args = import_args({"F1"}),
       .routes = {file("F1"), import_reply(R"({"failure_count":1,"details_truncated":true})")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .status = 1,
       .out = outcome_out(0, 1, 0, {}, true),
       .err = "Error: import finished with problems:\n  - 1 file(s) could not be imported; the "
              "server truncated the per-file details, so the output above does not name all of "
              "them\n"},
      {.name = "a refused import prints nothing",
       .args = import_args({"F1"}),
       .routes = {file("F1"), {"POST", kDocs, kNotFound}},
       .requests = {looked_up("F1"), imported({"F1"})},
       .status = 1,
       .err = "Error: import documents into project `p1`" + kGone},
      {.name = "an outcome that does not decode prints nothing",
       .args = import_args({"F1"}),
       .routes = {file("F1"), import_reply(R"({"success_count":4294967296})")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .status = 1,
       .err = "Error: import documents into project `p1`\n\nCaused by:\n    unexpected API data "
              "from {base}" + kDocs + ": invalid value: integer `4294967296`, expected u32\n"
              "    HTTP 200 OK\n    {\"success\":true,\"data\":{\"success_count\":4294967296}}\n"},
  };
  run_flow_cases(cases);
}

// `status` decides whether polling treats the document as done, failed or still processing; the
// name is fixed because the command's output does not use it.
Route document(const std::string& id, const std::string& status) {
  return {"GET", kDocs + "/" + id,
          Reply::envelope_text(R"({"id":")" + id + R"(","name":"n","status":")" + status + "\"}")};
}
// Documents are polled by id under the same project path the import was posted to.
Expected polled(const std::string& id) { return get(kDocs + "/" + id); }

// Written to stderr before any poll; `count` is the number of document ids found in details,
// repeats included, so two entries for d1 give 2.
std::string waiting(unsigned timeout, unsigned count) {
  return "Waiting up to " + std::to_string(timeout) + "s for " + std::to_string(count) +
         " document(s) to finish processing\u2026\n";
}

// Waits that end within the first pass: no time passes in them.
TEST(ProjectDocumentImport, WaitsForTheDocumentsItWasTold) {
  // success_count is 3 but only two details carry a document_id, so --wait can poll two and
  // reports the third as never polled.
  const std::string two_named =
      R"({"success_count":3,"details":[{"result":"ok","drive_item_id":"F1","document_id":"d1"},)"
      R"({"result":"ok","document_id":"d2"},{"result":"no id"}]})";
  // The detail without drive_item_id or document_id prints both as null and keeps its result text.
  const std::vector<Detail> two_named_out = {
      {"ok", "F1", "d1"}, {"ok", {}, "d2"}, {"no id", {}, {}}};
  // In these cases `okay` ends a document, `error` marks it failed, and `pending`, `queued` and
  // `running` leave it processing; the default timeout is 600. Problems are listed as refused
  // files, then wait coverage, then errored documents, then timed-out ones, and a failed poll
  // stops before d2 is requested.
  const std::vector<FlowCase> cases = {
      {.name = "documents the service did not name are reported",
       .args = import_args({"F1", "--wait"}),
       .routes = {file("F1"), import_reply(two_named), document("d1", "okay"),
                  document("d2", "okay")},
       .requests = {looked_up("F1"), imported({"F1"}), polled("d1"), polled("d2")},
       .status = 1,
       .out = outcome_out(3, 0, 0, two_named_out),
       .err = waiting(600, 2) +
              "Error: import finished with problems:\n  - --wait could not cover every "
              "document: the server accepted 3 file(s) but named only 2 document id(s) in "
              "`details`, so the rest were never polled\n"},
      {.name = "no document id: the line is written and nothing is polled",
       .args = import_args({"F1", "--wait", "--timeout", "+30"}),
       .routes = {file("F1"), import_reply("{}")},
       .requests = {looked_up("F1"), imported({"F1"})},
       .out = outcome_out(0, 0, 0),
       .err = waiting(30, 0)},
      {.name = "a repeated id is polled twice",
       .args = import_args({"F1", "--wait"}),
       .routes = {file("F1"),
                  import_reply(R"({"success_count":1,"duplicate_count":1,"details":[)"
                               R"({"document_id":"d1"},{"document_id":"d1"}]})"),
                  document("d1", "okay")},
       .requests = {looked_up("F1"), imported({"F1"}), polled("d1"), polled("d1")},
       .out = outcome_out(1, 0, 1, {{"", {}, "d1"}, {"", {}, "d1"}}),
       .err = waiting(600, 2)},
      {.name = "--timeout 0 is one pass, and what is pending is still processing",
       .args = import_args({"F1", "--wait", "--timeout", "0"}),
       .routes = {file("F1"),
                  import_reply(R"({"success_count":2,"details":[{"document_id":"d1"},)"
                               R"({"document_id":"d2"}]})"),
                  document("d1", "pending"), document("d2", "queued")},
       .requests = {looked_up("F1"), imported({"F1"}), polled("d1"), polled("d2")},
       .status = 1,
       .out = outcome_out(2, 0, 0, {{"", {}, "d1"}, {"", {}, "d2"}}),
       .err = waiting(0, 2) +
              "Error: import finished with problems:\n  - 2 document(s) were still processing "
              "when --timeout elapsed (d1, d2); the import is still running on the server and "
              "has not been cancelled\n"},
      {.name = "every problem, in order",
       .args = import_args({"F1", "--wait", "--timeout", "0"}),
       .routes = {file("F1"),
                  import_reply(R"({"failure_count":1,"details_truncated":true,"details":[)"
                               R"({"document_id":"d1"},{"document_id":"d2"}]})"),
                  document("d1", "error"), document("d2", "running")},
       .requests = {looked_up("F1"), imported({"F1"}), polled("d1"), polled("d2")},
       .status = 1,
       .out = outcome_out(0, 1, 0, {{"", {}, "d1"}, {"", {}, "d2"}}, true),
       .err = waiting(0, 2) +
              "Error: import finished with problems:\n"
              "  - 1 file(s) could not be imported; the server truncated the per-file details, "
              "so the output above does not name all of them\n"
              "  - --wait could not cover every document: the server truncated the per-file "
              "details, so some imported documents were never polled\n"
              "  - 1 document(s) finished with status `error`: d1\n"
              "  - 1 document(s) were still processing when --timeout elapsed (d2); the import "
              "is still running on the server and has not been cancelled\n"},
      {.name = "a failed poll ends the command at once",
       .args = import_args({"F1", "--wait"}),
       .routes = {file("F1"),
                  import_reply(R"({"success_count":2,"details":[{"document_id":"d1"},)"
                               R"({"document_id":"d2"}]})"),
                  {"GET", kDocs + "/d1", kNotFound}},
       .requests = {looked_up("F1"), imported({"F1"}), polled("d1")},
       .status = 1,
       .out = outcome_out(2, 0, 0, {{"", {}, "d1"}, {"", {}, "d2"}}),
       .err = waiting(600, 2) + "Error: poll document `d1`" + kGone},
  };
  run_flow_cases(cases);
}

// One document running at the first pass and done at the second: one sleep of a second lies
// between the passes, and a document in `error` is not polled again.
TEST(ProjectDocumentImport, SleepsBetweenPasses) {
  // Two replies are registered for the d2 path: `running` for the first pass and `okay` for the
  // second.
  FakeService service;
  // Reuses the lookup's reply so F1 resolves as a file.
  service.on("GET", kItems + "F1", file("F1").reply);
  service.on("POST", kDocs,
             Reply::envelope_text(R"({"success_count":2,"details":[{"document_id":"d1"},)"
                                  R"({"document_id":"d2"}]})"));
  service.on("GET", kDocs + "/d1", document("d1", "error").reply);
  service.on("GET", kDocs + "/d2", document("d2", "running").reply);
  service.on("GET", kDocs + "/d2", document("d2", "okay").reply);
  Cli cli;
  // Workspace w-mem matches the one in kDocs.
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  const auto got = cli.run(import_args({"F1", "--wait"}));
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, outcome_out(2, 0, 0, {{"", {}, "d1"}, {"", {}, "d2"}}));
  EXPECT_EQ(got.err, waiting(600, 2) +
                         "Error: import finished with problems:\n  - 1 document(s) finished "
                         "with status `error`: d1\n");
  const auto requests = service.requests();
  // Lookup, import, d1, d2, then d2 again: d1 ended in `error` at the first pass, so the second
  // pass polls only d2.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[2].path, kDocs + "/d1");
  EXPECT_EQ(requests[3].path, kDocs + "/d2");
  EXPECT_EQ(requests[4].path, kDocs + "/d2");
  // The gap between the two d2 polls spans the one-second sleep; 950 ms leaves room for timer
  // slack, and the 10-second ceiling rules out a far longer wait.
  const auto gap = requests[4].received_at - requests[3].received_at;
  EXPECT_GE(gap, std::chrono::milliseconds(950));
  EXPECT_LT(gap, std::chrono::seconds(10));
}

}  // namespace
