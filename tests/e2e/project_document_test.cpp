// `tessavorin project document` list, get, inspect, reload and delete against the fake service:
// the one request each sends, what it prints, the contexts of its failures, the workspace it
// acts in, and the command lines refused before anything is sent. Import and download have
// files of their own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::indent;
using tessavorin::testing::Reply;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Collection path for project p1 in workspace w-mem. Cases that name no workspace expect requests
// here, so w-mem is the workspace the harness remembers by default. Cases that change the
// workspace or project spell their full paths out instead.
const std::string kDocRoot = "/api/v3/workspaces/w-mem/projects/p1/memories/documents";

// A document as the service sends it: out of order, with members the client does not know
// (dropped, also inside `usage`) and an `error` object whose members print sorted.
const std::string kDocJson =
    R"({"zz":1,"created_at":"t1","document_type":"pdf","usage":{"x":1,)"
    R"("files_process_tokens":18446744073709551615},"error":{"b":1,"a":"x"},"status":"error",)"
    R"("name":"r.pdf","id":"d1"})";
// Expected printing of kDocJson. Keys follow the client's fixed order (id, name, status, error,
// usage, document_type, created_at), not the reply's order. The unknown zz and usage.x are
// dropped, the error object is re-sorted so a comes before b, and the largest u64 token count
// prints digit for digit instead of being rounded through floating point.
const std::string kDocOut = R"({
  "id": "d1",
  "name": "r.pdf",
  "status": "error",
  "error": {
    "a": "x",
    "b": 1
  },
  "usage": {
    "files_process_tokens": 18446744073709551615
  },
  "document_type": "pdf",
  "created_at": "t1"
})";
// Only the required members: every other key prints as null.
const std::string kBareJson = R"({"id":"d2","name":"","status":"pending"})";
// The optional keys still appear, as null, so a printed document has the same seven keys whether
// or not the service sent them. The empty name stays an empty string and is not replaced by null.
const std::string kBareOut = R"({
  "id": "d2",
  "name": "",
  "status": "pending",
  "error": null,
  "usage": null,
  "document_type": null,
  "created_at": null
})";

// Printed page with no items and no token. Cases expect it for a `{}` reply and for `{"items":[]}`
// alike, because items defaults to an empty array and continuation_token to null.
const std::string kEmptyPage = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";

// Prefixes rest with the two group words. For example, doc({"get", "x"}) yields project document
// get x, and doc({}) yields only the group words, which the usage test uses to reach the group's
// own usage text.
std::vector<std::string> doc(std::vector<std::string> rest) {
  std::vector<std::string> args = {"project", "document"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Exact stderr when none of --workspace, the profile and TESSAVORIN_WORKSPACE supplies a
// workspace. Every subcommand must produce this same text, with nothing before or after it.
const std::string kNoWorkspace =
    "Error: no workspace given and none remembered for profile `default`\n"
    "pick one to reuse:  tessavorin workspace use\n"
    "or name it here:    --workspace <id>\n";

// Each case runs one command against the fake service with a canned reply, then compares the
// method, path with query and body of the request, the exit status, stdout and stderr.
TEST(ProjectDocument, SendsOneRequestAndPrintsTheResult) {
  // Stderr note for ids that the inspect reply does not cover. The command still exits 0 and
  // prints the items that did come back. Only the missing ids are named, so in the duplicate case
  // A appears once even though it was sent twice.
  const std::string no_details_for_a =
      "no details returned for 1 document(s): A (the server omits documents whose status is "
      "`error`; check with `document get`)\n";
  // The list reply's total is never printed, and continuation_token always prints, as null when
  // absent. Query keys come out as page_size, continuation_token, name_fuzzy whatever the order on
  // the command line. Spaces in a query become + (a+b%26c) but %20 in a path segment. A leading
  // plus on the page size is accepted and sent as 5. In inspect, ids are trimmed (" A " is sent as
  // "A") and duplicates are kept. Inspect items keep unknown members with keys sorted but drop
  // null ones, except that alpha stays.
  const std::vector<Case> cases = {
      {"list without options sends no query",
       doc({"list", "--project", "p1"}),
       Reply::envelope_text(R"({"total":9,"items":[)" + kDocJson + "," + kBareJson + "]}"),
       Expected{"GET", kDocRoot, ""},
       0,
       "{\n  \"items\": [\n" + indent(kDocOut) + ",\n" + indent(kBareOut) +
           "\n  ],\n  \"continuation_token\": null\n}\n",
       ""},
      {"list with page size and name, in a fixed order",
       doc({"list", "--name", "rep", "--page-size", "20", "--project", "p1"}),
       Reply::envelope_text(R"({"continuation_token":"next"})"),
       Expected{"GET", kDocRoot + "?page_size=20&name_fuzzy=rep", ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list through the alias, a plus sign and a token that needs encoding",
       {"proj", "doc", "list", "--project", "p1", "--continuation-token", "a b&c", "--page-size",
        "+5"},
       Reply::envelope_text("{}"),
       Expected{"GET", kDocRoot + "?page_size=5&continuation_token=a+b%26c", ""},
       0,
       kEmptyPage,
       ""},
      {"list sends empty texts as empty values",
       doc({"list", "--project", "p1", "--name", "", "--continuation-token", ""}),
       Reply::envelope_text(R"({"items":[]})"),
       Expected{"GET", kDocRoot + "?continuation_token=&name_fuzzy=", ""},
       0,
       kEmptyPage,
       ""},
      {"get keeps a slash and a space inside one segment",
       doc({"get", "--project", "p1", "a/b c", "--workspace", "w 2"}),
       Reply::envelope_text(kDocJson),
       Expected{"GET", "/api/v3/workspaces/w%202/projects/p1/memories/documents/a%2Fb%20c", ""},
       0,
       kDocOut + "\n",
       ""},
      {"get of a bare document prints every key",
       doc({"get", "--project", "p1", "d2"}),
       Reply::envelope_text(kBareJson),
       Expected{"GET", kDocRoot + "/d2", ""},
       0,
       kBareOut + "\n",
       ""},
      {"inspect sends duplicates and names a missing id once",
       doc({"inspect", "--project", "p1", " A ", "B", "A"}),
       Reply::envelope_text(
           R"({"items":[{"zeta":[1],"name":null,"document_id":"B","alpha":null,"status":"okay"}]})"),
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A","B","A"]})"},
       0,
       "{\n  \"items\": [\n    {\n      \"document_id\": \"B\",\n      \"status\": \"okay\",\n"
       "      \"alpha\": null,\n      \"zeta\": [\n        1\n      ]\n    }\n  ]\n}\n",
       no_details_for_a},
      {"inspect whose reply names every id writes no note",
       doc({"inspect", "--project", "p1", "A"}),
       Reply::envelope_text(R"({"items":[{"document_id":"A"}],"other":1})"),
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A"]})"},
       0,
       "{\n  \"items\": [\n    {\n      \"document_id\": \"A\"\n    }\n  ]\n}\n",
       ""},
      {"inspect items without document_id match nothing",
       doc({"inspect", "--project", "p1", "A", "B"}),
       Reply::envelope_text(R"({"items":[{"name":"A"}]})"),
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A","B"]})"},
       0,
       "{\n  \"items\": [\n    {\n      \"name\": \"A\"\n    }\n  ]\n}\n",
       "no details returned for 2 document(s): A, B (the server omits documents whose status is "
       "`error`; check with `document get`)\n"},
      {"inspect of an empty reply",
       doc({"inspect", "--project", "p1", "A"}),
       Reply::envelope_text("{}"),
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A"]})"},
       0,
       "{\n  \"items\": []\n}\n",
       no_details_for_a},
      {"reload posts no body and ignores the reply's data",
       doc({"reload", "--project", "p1", "d 1"}),
       Reply::envelope_text(R"({"status":"pending","x":[1]})"),
       Expected{"POST", kDocRoot + "/d%201/reload", ""},
       0,
       "Queued document `d 1` for processing again; follow it with `project document get`\n",
       ""},
      {"delete sends every id in one body",
       doc({"delete", "--project", "p1", "D1", "D2"}),
       Reply::envelope(nullptr),
       Expected{"DELETE", kDocRoot, R"({"ids":["D1","D2"]})"},
       0,
       "Deleted 2 document(s) from project `p1`: D1, D2\n",
       ""},
      {"delete counts and lists a repeated id",
       doc({"delete", "--project", "p1", "D", "D"}),
       Reply::envelope_text(R"({"deleted":1})"),
       Expected{"DELETE", kDocRoot, R"({"ids":["D","D"]})"},
       0,
       "Deleted 2 document(s) from project `p1`: D, D\n",
       ""},
  };
  // reload's output ignores the reply data, and delete confirms with the ids as typed, counting a
  // repeated id twice whatever the reply says was deleted.
  run_request_cases(cases);
}

// Each failure's first line names the operation and the project or document as typed, and the
// cause follows under Caused by. A failed command always prints nothing to stdout.
TEST(ProjectDocument, FailuresCarryTheOperation) {
  const Reply not_found = Reply::api_error(404, "NOT_FOUND", "gone");
  // Expected stderr for a service error: the message with its error code, the HTTP status line,
  // then the raw reply body, each indented four spaces under Caused by.
  const auto failed = [](std::string context) {
    return "Error: " + context +
           "\n\nCaused by:\n    gone [NOT_FOUND]\n    HTTP 404 Not Found\n"
           "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"gone\",\"data\":null}"
           "\n";
  };
  // Expected stderr when a path segment is empty, `.` or `..`. The path is built in full and
  // quoted, and nothing is sent, which is why these cases give neither a reply nor an expected
  // request.
  const auto refused = [](std::string context, std::string path) {
    return "Error: " + context + "\n\nCaused by:\n    refusing to request `" + path +
           "`: an id is empty, `.` or `..`, which would address a different resource\n";
  };
  // Expected stderr when a 200 reply arrives but its data cannot be read as the command's record.
  // The report shows the target path, the reader's message, the status line and the whole success
  // envelope with data echoed unchanged.
  const auto undecodable = [](std::string context, std::string target, std::string data,
                              std::string message) {
    return "Error: " + context + "\n\nCaused by:\n    unexpected API data from {base}" + target +
           ": " + message + "\n    HTTP 200 OK\n    {\"success\":true,\"data\":" + data + "}\n";
  };
  // The project id p 1 is encoded in the path but quoted raw in the context. An empty project is
  // refused with its double slash shown, and a workspace of `..` is checked the same way as ids.
  // The usage token count is read as u64, so a single -1 fails the whole list rather than one
  // item. Inspected items keep unknown members but must each be an object, so the bare string "B"
  // fails the reply.
  const std::vector<Case> cases = {
      {"list", doc({"list", "--project", "p 1"}), not_found,
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p%201/memories/documents", ""}, 1, "",
       failed("list documents in project `p 1`")},
      {"get", doc({"get", "--project", "p1", "d1"}), not_found,
       Expected{"GET", kDocRoot + "/d1", ""}, 1, "", failed("get document `d1`")},
      {"inspect", doc({"inspect", "--project", "p1", "A"}), not_found,
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A"]})"}, 1, "",
       failed("inspect documents in project `p1`")},
      {"reload", doc({"reload", "--project", "p1", "d1"}), not_found,
       Expected{"POST", kDocRoot + "/d1/reload", ""}, 1, "", failed("reload document `d1`")},
      {"a refused delete prints nothing", doc({"delete", "--project", "p1", "D1", "D2"}),
       not_found, Expected{"DELETE", kDocRoot, R"({"ids":["D1","D2"]})"}, 1, "",
       failed("delete documents from project `p1`")},
      {"get of .. is refused before sending", doc({"get", "--project", "p1", ".."}),
       std::nullopt, std::nullopt, 1, "", refused("get document `..`", kDocRoot + "/..")},
      {"an empty project is refused before sending", doc({"get", "--project", "", "d1"}),
       std::nullopt, std::nullopt, 1, "",
       refused("get document `d1`", "/api/v3/workspaces/w-mem/projects//memories/documents/d1")},
      {"reload of . is refused before sending", doc({"reload", "--project", "p1", "."}),
       std::nullopt, std::nullopt, 1, "", refused("reload document `.`", kDocRoot + "/./reload")},
      {"delete in the workspace ..", doc({"delete", "--project", "p1", "--workspace", "..", "D"}),
       std::nullopt, std::nullopt, 1, "",
       refused("delete documents from project `p1`",
               "/api/v3/workspaces/../projects/p1/memories/documents")},
      {"a document without status", doc({"get", "--project", "p1", "d1"}),
       Reply::envelope_text(R"({"id":"d1","name":"n"})"), Expected{"GET", kDocRoot + "/d1", ""}, 1,
       "",
       undecodable("get document `d1`", kDocRoot + "/d1", R"({"id":"d1","name":"n"})",
                   "missing field `status`")},
      {"a document whose name is null", doc({"get", "--project", "p1", "d1"}),
       Reply::envelope_text(R"({"id":"d1","name":null,"status":"okay"})"),
       Expected{"GET", kDocRoot + "/d1", ""}, 1, "",
       undecodable("get document `d1`", kDocRoot + "/d1",
                   R"({"id":"d1","name":null,"status":"okay"})",
                   "invalid type: null, expected a string")},
      {"a negative token count", doc({"list", "--project", "p1"}),
       Reply::envelope_text(R"({"items":[{"id":"d","name":"n","status":"s","usage":{"files_process_tokens":-1}}]})"),
       Expected{"GET", kDocRoot, ""}, 1, "",
       undecodable("list documents in project `p1`", kDocRoot,
                   R"({"items":[{"id":"d","name":"n","status":"s","usage":{"files_process_tokens":-1}}]})",
                   "invalid value: integer `-1`, expected u64")},
      {"an inspected item that is not an object", doc({"inspect", "--project", "p1", "A"}),
       Reply::envelope_text(R"({"items":[{"document_id":"A"},"B"]})"),
       Expected{"POST", kDocRoot + "/inspect", R"({"document_ids":["A"]})"}, 1, "",
       undecodable("inspect documents in project `p1`", kDocRoot + "/inspect",
                   R"({"items":[{"document_id":"A"},"B"]})",
                   "invalid type: string, expected struct InspectedDocument")},
  };
  // The refused cases pass nullopt for the reply, so the fake service holds no route for them.
  run_request_cases(cases);
}

// Workspace precedence is --workspace first, then the profile's remembered workspace, then
// TESSAVORIN_WORKSPACE. In each case the eighth member is the remembered workspace, nullopt for
// none, and the ninth the environment.
TEST(ProjectDocument, ActsInTheWorkspaceNamedOrRemembered) {
  const std::vector<Case> cases = {
      {"--workspace wins over the profile and the environment",
       doc({"list", "--project", "p1", "--workspace", "w-cli"}), Reply::envelope_text("{}"),
       Expected{"GET", "/api/v3/workspaces/w-cli/projects/p1/memories/documents", ""}, 0,
       kEmptyPage, "", "w-mem", {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"the environment when nothing is remembered", doc({"list", "--project", "p1"}),
       Reply::envelope_text("{}"),
       Expected{"GET", "/api/v3/workspaces/w-env/projects/p1/memories/documents", ""}, 0,
       kEmptyPage, "", std::nullopt, {{"TESSAVORIN_WORKSPACE", "w-env"}}},
  };
  // The profile-over-environment case is not repeated here. The project test covers that order.
  run_request_cases(cases);

  // Without any workspace every subcommand fails with the workspace error alone, before any
  // request and before any local choice of its own (an empty --output included).
  const std::vector<std::vector<std::string>> commands = {
      doc({"import", "--project", "p1", "F1"}),
      doc({"list", "--project", "p1"}),
      doc({"get", "--project", "p1", "d1"}),
      doc({"download", "--project", "p1", "d1", "--output", ""}),
      doc({"inspect", "--project", "p1", "d1"}),
      doc({"reload", "--project", "p1", "d1"}),
      doc({"delete", "--project", "p1", "d1"}),
  };
  // Import and download belong to this list too. They have files of their own, but the missing
  // workspace must stop them as well, even before download gets to reject its empty --output.
  std::vector<Case> missing;
  // args[2] is the subcommand word, used as the case name. The trailing nullopt leaves no
  // workspace remembered, and no environment is given, so no source supplies one.
  for (const auto& args : commands) {
    missing.push_back(
        Case{args[2], args, std::nullopt, std::nullopt, 1, "", kNoWorkspace, std::nullopt});
  }
  run_request_cases(missing);
}

// Pre-signed storage links in an inspection are the command's output: printed whole, but never
// shown with their signature in the trace of the reply.
TEST(ProjectDocument, InspectionLinksArePrintedButNotLogged) {
  // Written by hand instead of through run_request_cases, because stderr here is searched for
  // pieces rather than compared exactly.
  FakeService service;
  // A link whose query carries a credential and a signature. Each is looked for in stderr
  // separately, so hiding only one of them would still fail the test.
  const std::string link =
      "https://bucket.example/p.json?X-Amz-Credential=AKIAEXAMPLE&X-Amz-Signature=deadbeef";
  // The link sits under a member the client has no field for. Inspect keeps unknown members of an
  // item, so the link must reach stdout unchanged.
  service.on("POST", kDocRoot + "/inspect",
             Reply::envelope({{"items", {{{"document_id", "A"}, {"parsed_s3_url", link}}}}}));
  Cli cli;
  // Logs in to the fake service under the default profile with w-mem remembered, so the inspect
  // request goes to kDocRoot/inspect.
  cli.login(service.base_url(), "tsk_test_0123456789abcdef", "default", "w-mem");
  // -vvv sits after the group words and before the subcommand, and it turns on the trace that
  // includes the HTTP reply.
  const auto got = cli.run(doc({"-vvv", "inspect", "--project", "p1", "A"}));
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "{\n  \"items\": [\n    {\n      \"document_id\": \"A\",\n"
                     "      \"parsed_s3_url\": \"" + link + "\"\n    }\n  ]\n}\n");
  // Proves the reply was traced at all. Without this check, the two absence checks below would
  // also pass if nothing had been logged.
  EXPECT_NE(got.err.find("HTTP response"), std::string::npos) << got.err;
  EXPECT_EQ(got.err.find("deadbeef"), std::string::npos) << got.err;
  EXPECT_EQ(got.err.find("AKIAEXAMPLE"), std::string::npos) << got.err;
}

// Each case pairs a command line the argument parser rejects with a piece of text its message must
// contain. The parser stops before any handler runs, so no service is involved.
TEST(ProjectDocument, UsageErrorsStopBeforeTheHandler) {
  // An inspect with 101 ids, d0 through d100.
  std::vector<std::string> inspect_101 = doc({"inspect", "--project", "p1"});
  // The parser accepts up to d99 and names d100 in its error, so the limit is 100 ids per inspect.
  for (int i = 0; i < 101; ++i) inspect_101.push_back("d" + std::to_string(i));
  // A blank id fails because ids are trimmed before the empty check. --max-files takes a u64, so
  // -1 and one past the largest u64 are refused. --timeout takes whole seconds, and a single
  // leading plus is allowed but ++1 is not. --page-size takes a u32, so 4294967296 is one too
  // many. The option is --name even though the query key is name_fuzzy. Repeating --wait,
  // --project or -o is an error. With no subcommand, both the group name and the alias pair print
  // the group usage.
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {doc({"list"}), "--project <PROJECT>"},
      {doc({"import", "--project", "p1"}), "<ITEM_ID>..."},
      {doc({"get", "--project", "p1"}), "<DOCUMENT_ID>"},
      {doc({"download", "--project", "p1"}), "<DOCUMENT_ID>"},
      {doc({"inspect", "--project", "p1"}), "<DOCUMENT_ID>"},
      {doc({"reload", "--project", "p1"}), "<DOCUMENT_ID>"},
      {doc({"delete", "--project", "p1"}), "<DOCUMENT_ID>"},
      {doc({"get", "--project", "p1", "d1", "d2"}), "unexpected argument 'd2'"},
      {inspect_101, "d100"},
      {doc({"inspect", "--project", "p1", "A", "  "}), "must not be empty"},
      {doc({"import", "--project", "p1", "F", "--max-files", "-1"}), "--max-files <MAX_FILES>"},
      {doc({"import", "--project", "p1", "F", "--max-files", "18446744073709551616"}),
       "--max-files <MAX_FILES>"},
      {doc({"import", "--project", "p1", "F", "--timeout", "1.5"}), "--timeout <SECS>"},
      {doc({"import", "--project", "p1", "F", "--timeout", "++1"}), "--timeout <SECS>"},
      {doc({"import", "--project", "p1", "F", "--wait", "--wait"}), "--wait"},
      {doc({"list", "--project", "p1", "--page-size", "4294967296"}), "--page-size <PAGE_SIZE>"},
      {doc({"list", "--project", "p1", "--name-fuzzy", "x"}), "--name-fuzzy"},
      {doc({"list", "--project", "p1", "--project", "p2"}), "--project <PROJECT>"},
      {doc({"download", "--project", "p1", "d1", "-o", "a", "-o", "b"}), "--output <PATH>"},
      {doc({}), "Usage: tessavorin project document [OPTIONS] <COMMAND>"},
      {{"proj", "doc"}, "Usage: tessavorin project document [OPTIONS] <COMMAND>"},
  };
  // Each case fails with the parser's own message and never reaches the workspace check.
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace
