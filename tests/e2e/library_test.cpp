// `tessavorin library` against the fake service: the requests of every subcommand and what it
// prints, the multipart upload with its parts sent to storage (here the same fake service, so
// that a part carrying the API key would be seen), its retries and refusals, and the files it
// refuses before anything is sent.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::ExpectedRequest;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::RunOptions;
using tessavorin::testing::with_base;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// An item as the service sends it: members out of order, attributes unsorted, members the
// client does not know at both levels.
const std::string kItemJson =
    R"({"x_attrs":{"b":"2","a":"1"},"updated_at":"2026-02-02","zzz":{"k":1},"type":"file",)"
    R"("size":12,"name":"r.pdf","item_id":"i1","uri":"lib://i1","etag":"\"v1\"",)"
    R"("parent_item_id":"MY_SPACE","created_at":"2026-01-01"})";
// The fixed order in which every item prints, whatever order the service sends: uri, item_id,
// name, type, size, etag, parent_item_id, created_at, updated_at, then x_attrs with its keys
// sorted. The unknown "zzz" member is dropped. It has no trailing newline, so it can be indented
// inside a list and gets its "\n" where it is used.
const std::string kItemOut = R"({
  "uri": "lib://i1",
  "item_id": "i1",
  "name": "r.pdf",
  "type": "file",
  "size": 12,
  "etag": "\"v1\"",
  "parent_item_id": "MY_SPACE",
  "created_at": "2026-01-01",
  "updated_at": "2026-02-02",
  "x_attrs": {
    "a": "1",
    "b": "2"
  }
})";
// A folder with its optional members null and no attributes: only the four required print.
const std::string kFolderJson =
    R"({"uri":"lib://d1","item_id":"d1","name":"Docs","type":"directory","size":null,)"
    R"("etag":null,"parent_item_id":null,"created_at":null,"updated_at":null,"x_attrs":{}})";
// Null optional members and an empty x_attrs object are left out entirely rather than printed as
// null or {}, so only the four required members remain.
const std::string kFolderOut = R"({
  "uri": "lib://d1",
  "item_id": "d1",
  "name": "Docs",
  "type": "directory"
})";

// Reply to mkdir and to an upload's completion; the unknown "x" member must not reach the output.
const std::string kCreatedJson = R"({"name":"report.pdf","item_id":"f1","uri":"lib://f1","x":1})";
// Unlike kItemOut, this already ends in a newline because it is compared with the whole of stdout.
const std::string kCreatedOut = R"({
  "uri": "lib://f1",
  "item_id": "f1",
  "name": "report.pdf"
}
)";

// Each case lists, in order: its name, the CLI arguments, the service's reply, the single request
// the service must receive, the exit status, stdout and stderr. "{base}" in stderr stands for the
// fake service's address.
TEST(LibraryCommand, SendsOneRequestAndPrintsTheResult) {
  const std::vector<Case> cases = {
      {"get prints the known members in order, attributes sorted",
       {"library", "get", "i1"},
       Reply::envelope_text(R"({"item":)" + kItemJson + R"(,"extra":true})"),
       Expected{"GET", "/api/v1/drives/items/i1", ""},
       0,
       kItemOut + "\n",
       ""},
      {"get of an id with a slash asks for one segment; absent members are left out",
       {"lib", "get", "a/b c"},
       Reply::envelope_text(R"({"item":)" + kFolderJson + "}"),
       Expected{"GET", "/api/v1/drives/items/a%2Fb%20c", ""},
       0,
       kFolderOut + "\n",
       ""},
      {"list without an item lists the workspace root; an empty page has a null token",
       {"library", "list"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/api/v1/drives/items/MY_SPACE/children", ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n",
       ""},
      {"list pages and names the attribute keys in one pair",
       {"library", "list", "d1", "--xattr-keys", " b , a ", "--continuation-token", "t&1",
        "--page-size", "0"},
       Reply::envelope_text(R"({"continuation_token":"next","items":[)" + kItemJson + "," +
                            kFolderJson + R"(],"total":2})"),
       Expected{"GET",
                "/api/v1/drives/items/d1/children?page_size=0&continuation_token=t%261&"
                "with_xattr_keys=b%2Ca",
                ""},
       0,
       "{\n  \"items\": [\n" + indent(kItemOut) + ",\n" + indent(kFolderOut) +
           "\n  ],\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"mkdir in the workspace root",
       {"library", "mkdir", "Reports"},
       Reply::envelope_text(kCreatedJson),
       Expected{"POST", "/api/v1/drives/items",
                R"({"item_type":"folder","parent_item_id":"MY_SPACE","name":"Reports"})"},
       0,
       kCreatedOut,
       ""},
      {"mkdir sends the strategy it is given and the attributes sorted",
       {"library", "mkdir", "R 2", "--xattrs", R"({"z":"1","a":"\u00e9"})", "--on-conflict",
        "overwrite", "--parent", "d1"},
       Reply::envelope_text(kCreatedJson),
       Expected{"POST", "/api/v1/drives/items",
                R"({"item_type":"folder","parent_item_id":"d1","name":"R 2",)"
                R"("name_conflict_strategy":"overwrite","x_attrs":{"a":"é","z":"1"}})"},
       0,
       kCreatedOut,
       ""},
      {"xattr set sends the attributes and confirms the keys sorted",
       {"library", "xattr", "set", "i/1", "--attrs", R"({"z":"1","a":"2"})"},
       Reply::envelope(nullptr),
       Expected{"PUT", "/api/v1/drives/items/i%2F1/xattrs", R"({"x_attrs":{"a":"2","z":"1"}})"},
       0,
       "Set 2 extended attribute(s) on `i/1`: a, z\n",
       ""},
      {"xattr delete sends one key pair in the order given",
       {"library", "xattr", "delete", "i1", "--keys", " b , a "},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v1/drives/items/i1/xattrs?key=b%2Ca", ""},
       0,
       "Deleted extended attribute(s) b, a from `i1`\n",
       ""},
      {"delete",
       {"library", "delete", "d1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v1/drives/items/d1", ""},
       0,
       "Deleted item `d1`\n",
       ""},
      {"a service error keeps the operation",
       {"library", "delete", "d1"},
       Reply::api_error(404, "NOT_FOUND", "no such item"),
       Expected{"DELETE", "/api/v1/drives/items/d1", ""},
       1,
       "",
       "Error: delete library item\n\nCaused by:\n    no such item [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no such item\","
       "\"data\":null}\n"},
      {"an item without a type does not decode",
       {"library", "get", "i1"},
       Reply::envelope_text(R"({"item":{"uri":"u","item_id":"i1","name":"n"}})"),
       Expected{"GET", "/api/v1/drives/items/i1", ""},
       1,
       "",
       "Error: get library item\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v1/drives/items/i1: missing field `type`\n"
       "    HTTP 200 OK\n"
       "    {\"success\":true,\"data\":{\"item\":{\"uri\":\"u\",\"item_id\":\"i1\",\"name\":\"n\"}}}"
       "\n"},
      {"one bad item fails the whole page",
       {"library", "list"},
       Reply::envelope_text(R"({"items":[{"uri":"u","item_id":"i","name":"n","type":"file",)"
                            R"("x_attrs":{"k":1}}]})"),
       Expected{"GET", "/api/v1/drives/items/MY_SPACE/children", ""},
       1,
       "",
       "Error: list library items\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v1/drives/items/MY_SPACE/children: invalid type: "
       "integer `1`, expected a string\n"
       "    HTTP 200 OK\n"
       "    {\"success\":true,\"data\":{\"items\":[{\"uri\":\"u\",\"item_id\":\"i\",\"name\":\"n\","
       "\"type\":\"file\",\"x_attrs\":{\"k\":1}}]}}\n"},
  };
  // Both decode failures show the operation, the decoder's message, the HTTP status and the raw
  // body. One item with an integer attribute rejects the whole list rather than skipping that
  // item.
  run_request_cases(cases);
}

// The reply and the expected request are nullopt in every case here, so no route is registered and
// the service must see no request at all. The id check runs before anything is sent.
TEST(LibraryCommand, IdsThatWouldAddressAnotherResourceSendNothing) {
  // A shared tail for all five refusals; each case prepends the path the id would have produced,
  // such as "/api/v1/drives/items/../xattrs".
  const std::string refusal = "which would address a different resource\n";
  // The empty id in the delete case yields the path ending in "items/", which would name the
  // collection instead of an item.
  const std::vector<Case> cases = {
      {"get", {"library", "get", ".."}, std::nullopt, std::nullopt, 1, "",
       "Error: get library item\n\nCaused by:\n    refusing to request "
       "`/api/v1/drives/items/..`: an id is empty, `.` or `..`, " + refusal},
      {"list", {"library", "list", "."}, std::nullopt, std::nullopt, 1, "",
       "Error: list library items\n\nCaused by:\n    refusing to request "
       "`/api/v1/drives/items/./children`: an id is empty, `.` or `..`, " + refusal},
      {"delete", {"library", "delete", ""}, std::nullopt, std::nullopt, 1, "",
       "Error: delete library item\n\nCaused by:\n    refusing to request "
       "`/api/v1/drives/items/`: an id is empty, `.` or `..`, " + refusal},
      {"xattr set", {"library", "xattr", "set", "..", "--attrs", R"({"a":"1"})"}, std::nullopt,
       std::nullopt, 1, "",
       "Error: set extended attributes on `..`\n\nCaused by:\n    refusing to request "
       "`/api/v1/drives/items/../xattrs`: an id is empty, `.` or `..`, " + refusal},
      {"xattr delete", {"library", "xattr", "delete", ".", "--keys", "a"}, std::nullopt,
       std::nullopt, 1, "",
       "Error: delete extended attributes from `.`\n\nCaused by:\n    refusing to request "
       "`/api/v1/drives/items/./xattrs`: an id is empty, `.` or `..`, " + refusal},
  };
  // The xattr cases name the id in the top-level context ("set extended attributes on `..`"),
  // while the others name only the operation.
  run_request_cases(cases);
}

// ---- Upload ----------------------------------------------------------------------------------

constexpr const char* kSessionPath = "/api/v1/drives/items/upload";
// Both mkdir and an upload's completion POST here, so the upload tests tell them apart by order
// and by body.
constexpr const char* kItemsPath = "/api/v1/drives/items";
// A pre-signed part URL on the fake service: its secrets must never be shown.
std::string part_url(int number) {
  // The credential and signature values are marked per part ("sig1", "sig2") so the tests can
  // search stderr for them. Keeping "{base}" in front makes the URL absolute once the base is
  // filled in.
  return "{base}/storage/up-1/" + std::to_string(number) +
         "?X-Amz-Credential=AKIDEXAMPLE%2F20260101&X-Amz-Signature=sig" + std::to_string(number) +
         "&partNumber=" + std::to_string(number);
}
// with_base is given an empty base here, while the routes get the live address in run_upload, so
// the expected target is compared without the service's address.
std::string part_target(int number) {
  return with_base(part_url(number), "");
}
// The route path of a part has no query, whereas part_target carries the full query that the
// request must keep.
std::string part_path(int number) { return "/storage/up-1/" + std::to_string(number); }

// An upload session whose parts have these sizes, numbered 1, 2, ...
Reply session(const std::vector<int>& sizes, const std::string& upload_id = "up-1") {
  // Builds the part_items array by hand so that tests can hand out sizes the client must reject,
  // such as 0 or 10001 entries.
  std::string parts;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Parts are numbered from 1 in list order. For example, session({4, 4, 2}) gives parts 1, 2
    // and 3 of sizes 4, 4 and 2, each with its own URL.
    const int number = static_cast<int>(i) + 1;
    parts += (i == 0 ? "" : ",") + std::string(R"({"size":)") + std::to_string(sizes[i]) +
             R"(,"upload_url":")" + part_url(number) + R"(","number":)" + std::to_string(number) +
             "}";
  }
  // The default upload id "up-1" matches both the "/storage/up-1/..." part URLs and the upload_id
  // that completion() expects.
  return Reply::envelope_text(R"({"upload_id":")" + upload_id + R"(","part_items":[)" + parts +
                              R"(],"expires_at":"later"})");
}

// A storage reply that has no body. With nullopt the ETag header is omitted, which tests how the
// completion treats a part with no tag.
Reply stored(std::optional<std::string> etag) {
  Reply reply;
  if (etag) reply.headers.emplace_back("ETag", *etag);
  return reply;
}

// The body holds part_url(1), signature included, and an error code. This lets the failure tests
// check that neither the storage body nor the URL reaches stderr.
Reply status(int code) {
  Reply reply;
  reply.status = code;
  reply.body = "<Error><Code>SlowDown</Code><Url>" + part_url(1) + "</Url></Error>";
  return reply;
}

// A part as storage must receive it: the bytes alone, no credentials of the API.
Expected part(int number, std::string body) {
  // Computed before body is moved into the result, so the length still refers to the part's bytes.
  const std::string length = std::to_string(body.size());
  // Headers paired with nullopt must be absent: no API authorization may go to storage. The fixed
  // content-length, with no transfer-encoding, means each part is sent with its exact size and is
  // not chunked.
  return Expected{"PUT",
                  part_target(number),
                  std::move(body),
                  {{"authorization", std::nullopt},
                   {"content-type", "application/octet-stream"},
                   {"content-length", length},
                   {"transfer-encoding", std::nullopt}}};
}

// The session request carries only the file's total size, e.g. 10 for "0123456789". The plan's
// part sizes must add up to that number.
Expected session_request(int size) {
  return Expected{"POST", kSessionPath, R"({"file_size":)" + std::to_string(size) + "}"};
}

// tail is spliced after the "from" object and before the final brace, which is where the strategy
// and attributes sit in the expected body. name is inserted without escaping, so callers pass it
// already JSON-escaped.
std::string completion(const std::string& part_etags, const std::string& tail = "",
                       const std::string& name = "report.pdf",
                       const std::string& parent = "MY_SPACE") {
  return R"({"item_type":"file","parent_item_id":")" + parent + R"(","name":")" + name +
         R"(","from":{"upload_id":"up-1","part_etags":[)" + part_etags + "]}" + tail + "}";
}

// Logs the default profile in and writes the file to upload.
std::function<void(Cli&, const std::string&)> with_file(std::string path, std::string content) {
  // Both strings are moved into the closure, which runs later during run_flow_cases.
  return [path = std::move(path), content = std::move(content)](Cli& cli,
                                                                const std::string& base) {
    // Login comes first: a run without credentials fails before any file is looked at (see
    // ClientSetUpComesBeforeTheFileIsLookedAt).
    cli.login(base, kRequestCaseKey);
    cli.write_file(path, content);
  };
}

// This covers errors with a single cause. Chains of several causes print numbered "0:"/"1:" lines
// and are written out in full where they occur.
std::string upload_error(const std::string& cause) {
  return "Error: upload file to library\n\nCaused by:\n    " + cause + "\n";
}

// The cases share one order: the session, then each part, then the completion. A failure at any
// step leaves the later requests unsent, and the expected request lists show exactly that.
TEST(LibraryUpload, SendsThePartsToStorageAndCreatesTheFile) {
  // Worked split for "0123456789" with sizes {4, 4, 2}: part 1 gets "0123", part 2 "4567", part 3
  // "89". The three ETags exercise the three outcomes: quoted and then unquoted, bare and kept,
  // missing and left out.
  const std::vector<Route> three_parts = {
      {"POST", kSessionPath, session({4, 4, 2})},
      {"PUT", part_path(1), stored("\"etag-1\"")},
      {"PUT", part_path(2), stored("etag-2")},
      {"PUT", part_path(3), stored(std::nullopt)},
      {"POST", kItemsPath, Reply::envelope_text(kCreatedJson)},
  };
  // In the second case the storage ETag is an empty quoted string, and the completion lists part 1
  // with no etag. The third case shows that a refused completion still comes after every part was
  // stored.
  const std::vector<FlowCase> cases = {
      {.name = "three parts in order, each with its own bytes; ETags unquoted, a missing one "
               "left out",
       .args = {"library", "upload", "./docs/report.pdf"},
       .routes = three_parts,
       .requests = {session_request(10), part(1, "0123"), part(2, "4567"), part(3, "89"),
                    {"POST", kItemsPath,
                     completion(R"({"number":1,"etag":"etag-1"},{"number":2,"etag":"etag-2"},)"
                                R"({"number":3})")}},
       .out = kCreatedOut,
       .setup = with_file("docs/report.pdf", "0123456789")},
      {.name = "name, folder, strategy and attributes go into the completion",
       .args = {"library", "upload", "report.pdf", "--name", "Q3 \"final\"", "--parent", "d1",
                "--on-conflict", "replace", "--xattrs", R"({"team":"core","a":"b"})"},
       .routes = {{"POST", kSessionPath, session({3})},
                  {"PUT", part_path(1), stored("\"\"")},
                  {"POST", kItemsPath, Reply::envelope_text(kCreatedJson)}},
       .requests = {session_request(3), part(1, "abc"),
                    {"POST", kItemsPath,
                     completion(R"({"number":1})",
                                R"(,"name_conflict_strategy":"replace",)"
                                R"("x_attrs":{"a":"b","team":"core"})",
                                R"(Q3 \"final\")", "d1")}},
       .out = kCreatedOut,
       .setup = with_file("report.pdf", "abc")},
      {.name = "a completion the service refuses fails after every part was sent",
       .args = {"library", "upload", "report.pdf"},
       .routes = {{"POST", kSessionPath, session({1})},
                  {"PUT", part_path(1), stored("e")},
                  {"POST", kItemsPath, Reply::api_error(409, "CONFLICT", "name taken")}},
       .requests = {session_request(1), part(1, "x"),
                    {"POST", kItemsPath, completion(R"({"number":1,"etag":"e"})")}},
       .status = 1,
       .err = upload_error("name taken [CONFLICT]\n    HTTP 409 Conflict\n    "
                           "{\"success\":false,\"error_code\":\"CONFLICT\",\"message\":\"name "
                           "taken\",\"data\":null}"),
       .setup = with_file("report.pdf", "x")},
      {.name = "a refused part URL ends the upload at once, without a retry or the body",
       .args = {"library", "upload", "report.pdf"},
       .routes = {{"POST", kSessionPath, session({2, 1})}, {"PUT", part_path(1), status(403)}},
       .requests = {session_request(3), part(1, "ab")},
       .status = 1,
       .err = upload_error("pre-signed URL for part 1 of report.pdf was refused (HTTP 403); "
                           "upload sessions are short-lived \u2014 re-run the upload"),
       .setup = with_file("report.pdf", "abc")},
  };
  // In the 403 case the plan has two parts, yet only part 1 is sent, and only once. A refused URL
  // is treated as final, unlike the 503 retries further down.
  run_flow_cases(cases);
}

// Each plan is rejected after the session request and before any part goes to storage, so every
// case expects the session request alone. The message names the first rule the plan breaks.
TEST(LibraryUpload, UnusablePlansSendNoPart) {
  struct Plan {
    std::string name;
    std::string data;
    std::string reason;
  };
  // Only part 1's URL is reused across the plans. URL validity is not what most of them test, and
  // the number checks do not look at URLs.
  const std::string url = part_url(1);
  // For every plan that lists parts, a 10-byte file would otherwise match the sizes (5+5 or 10).
  // Each plan then fails on exactly one rule: the blank id, the gap, the empty URL, the 9-byte
  // total or the non-http URL. The ftp URL sits at part 2, which shows that every part's URL is
  // checked before part 1 is sent.
  const std::vector<Plan> plans = {
      {"blank upload id", R"({"upload_id":" \t","part_items":[{"number":1,"size":10,)"
                          R"("upload_url":")" + url + R"("}]})",
       "session has no upload_id"},
      {"no parts", R"({"upload_id":"up-1"})", "plan contains no parts"},
      {"a gap in the numbers",
       R"({"upload_id":"up-1","part_items":[{"number":1,"size":5,"upload_url":")" + url +
           R"("},{"number":3,"size":5,"upload_url":")" + url + R"("}]})",
       "part numbers are not a contiguous 1-based sequence (position 2 is numbered 3)"},
      {"an empty URL",
       R"({"upload_id":"up-1","part_items":[{"number":1,"size":10,"upload_url":""}]})",
       "a part is missing its upload URL"},
      {"sizes that do not add up",
       R"({"upload_id":"up-1","part_items":[{"number":1,"size":9,"upload_url":")" + url +
           R"("}]})",
       "parts total 9 bytes but the file is 10 bytes"},
      {"a later URL that is not http",
       R"({"upload_id":"up-1","part_items":[{"number":1,"size":5,"upload_url":")" + url +
           R"("},{"number":2,"size":5,"upload_url":"ftp://storage/up-1/2?X-Amz-Signature=s"}]})",
       "a part's upload URL is not an http or https URL"},
      {"a relative URL", R"({"upload_id":"up-1","part_items":[{"number":1,"size":10,)"
                         R"("upload_url":"/storage/up-1/1"}]})",
       "a part's upload URL is not an http or https URL"},
  };
  // These cases send the plan text as-is through envelope_text, so they can contain JSON that
  // session() could not build.
  std::vector<FlowCase> cases;
  for (const auto& plan : plans) {
    cases.push_back({.name = plan.name,
                     .args = {"library", "upload", "report.pdf"},
                     .routes = {{"POST", kSessionPath, Reply::envelope_text(plan.data)}},
                     .requests = {session_request(10)},
                     .status = 1,
                     .err = upload_error(
                         "upload session for report.pdf returned an unusable part plan: " +
                         plan.reason),
                     .setup = with_file("report.pdf", "0123456789")});
  }
  // Plans that would send a request for every part, most of them of no bytes: refused before
  // the first one goes to storage.
  std::vector<int> ten_then_empty(10001, 0);
  std::fill_n(ten_then_empty.begin(), 10, 1);
  // {4, 0, 6} also adds up to 10, so the only fault is the empty part 2.
  const std::vector<std::pair<std::vector<int>, std::string>> wasteful = {
      {{4, 0, 6}, "part 2 is empty (0 bytes)"},
      {ten_then_empty, "plan has 10001 parts; at most 10000 are allowed"},
  };
  for (const auto& [sizes, reason] : wasteful) {
    cases.push_back({.name = reason,
                     .args = {"library", "upload", "report.pdf"},
                     .routes = {{"POST", kSessionPath, session(sizes)}},
                     .requests = {session_request(10)},
                     .status = 1,
                     .err = upload_error(
                         "upload session for report.pdf returned an unusable part plan: " +
                         reason),
                     .setup = with_file("report.pdf", "0123456789")});
  }
  // 4294967296 is one more than the largest 32-bit unsigned value. The plan fails while it is
  // being decoded, before the plan rules run, and the error carries the decoder's message and the
  // raw reply.
  cases.push_back(
      {.name = "a part number beyond 32 bits does not decode",
       .args = {"library", "upload", "report.pdf"},
       .routes = {{"POST", kSessionPath,
                   Reply::envelope_text(R"({"upload_id":"u","part_items":[{"number":4294967296,)"
                                        R"("size":1,"upload_url":"x"}]})")}},
       .requests = {session_request(1)},
       .status = 1,
       .err = upload_error(
           "unexpected API data from {base}/api/v1/drives/items/upload: invalid value: integer "
           "`4294967296`, expected u32\n    HTTP 200 OK\n    {\"success\":true,\"data\":"
           "{\"upload_id\":\"u\",\"part_items\":[{\"number\":4294967296,\"size\":1,"
           "\"upload_url\":\"x\"}]}}"),
       .setup = with_file("report.pdf", "x")});
  run_flow_cases(cases);
}

// None of these cases registers routes or expects requests, so each refusal happens before the
// service is contacted.
TEST(LibraryUpload, OnlyARegularFileWithBytesIsSent) {
  // Shared message for anything that is not a regular file. Directories, FIFOs, devices and links
  // that point to them all get it.
  const auto not_regular = [](const std::string& path) {
    return upload_error(path + " is not a regular file; only regular files can be uploaded");
  };
  const std::vector<FlowCase> cases = {
      {.name = "a directory",
       .args = {"library", "upload", "docs"},
       .status = 1,
       .err = not_regular("docs"),
       .setup = with_file("docs/inside.txt", "x")},
      {.name = "a FIFO is never opened (opening it would wait for a writer)",
       .args = {"library", "upload", "pipe"},
       .status = 1,
       .err = not_regular("pipe"),
       .setup =
           [](Cli& cli, const std::string& base) {
             cli.login(base, kRequestCaseKey);
             // A FIFO is created in place of a file. If the client opened it, the run would block
             // waiting for a writer instead of failing.
             ASSERT_EQ(::mkfifo(cli.resolve("pipe").c_str(), 0600), 0);
           }},
      {.name = "a device", .args = {"library", "upload", "/dev/null"}, .status = 1,
       .err = not_regular("/dev/null")},
      {.name = "a link is followed to what it names",
       .args = {"library", "upload", "link"},
       .status = 1,
       .err = not_regular("link"),
       .setup =
           [](Cli& cli, const std::string& base) {
             cli.login(base, kRequestCaseKey);
             // The link names /dev, a directory, so following it must end in the not-regular
             // refusal.
             std::filesystem::create_directory_symlink("/dev", cli.resolve("link"));
           }},
      {.name = "an empty file",
       .args = {"library", "upload", "empty.bin"},
       .status = 1,
       .err = upload_error("cannot upload empty file empty.bin; the upload API requires at least "
                           "1 byte"),
       .setup = with_file("empty.bin", "")},
      {.name = "a missing file",
       .args = {"library", "upload", "missing.bin"},
       .status = 1,
       .err = "Error: upload file to library\n\nCaused by:\n    0: failed to stat missing.bin\n"
              "    1: No such file or directory\n"},
      {.name = "a path without a name fails before the file is looked at",
       .args = {"library", "upload", "docs/.."},
       .status = 1,
       .err = "Error: cannot derive a name from `docs/..`; pass --name\n"},
      {.name = "with a name any path passes that step",
       .args = {"library", "upload", "..", "--name", "up"},
       .status = 1,
       .err = not_regular("..")},
  };
  // "docs/.." fails on the name, not the file, and its error is not wrapped in "upload file to
  // library", so the name is derived first. With --name given, ".." reaches the file check and
  // fails there as a directory.
  run_flow_cases(cases);
  // The name is derived as the path library walks components.
  for (const char* path : {"/", ".", "..", "a/..", "./"}) {
    SCOPED_TRACE(path);
    // A fresh service and CLI for each path, so requests() holds only this run's requests and an
    // empty list proves nothing was sent.
    FakeService service;
    Cli cli;
    cli.login(service.base_url(), kRequestCaseKey);
    const auto got = cli.run({"library", "upload", path});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "Error: cannot derive a name from `" + std::string(path) + "`; pass --name\n");
    EXPECT_TRUE(service.requests().empty());
  }
}

TEST(LibraryUpload, ClientSetUpComesBeforeTheFileIsLookedAt) {
  // No login here. ".." would also fail on its name, but the credentials error comes first, which
  // shows that credentials are resolved before the name is derived.
  Cli cli;  // not logged in
  const auto got = cli.run({"library", "upload", ".."});
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(got.err.starts_with("Error: resolve API credentials\n")) << got.err;
}

// The log lines of a run without their timestamps: "LEVEL message fields".
std::vector<std::string> log_lines(const std::string& err) {
  // Matches a timestamp token ending in "Z", spaces, a level and the rest. Lines that do not fit,
  // such as the final "Error: ..." block, are dropped.
  static const std::regex kLine(R"(^\S+Z +(TRACE|DEBUG|INFO|WARN|ERROR) (.*)$)");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits on '\n' by hand. A final line without a newline is still read, because end falls back
  // to the string's size.
  while (start < err.size()) {
    auto end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    std::smatch m;
    // The timestamp is discarded, so comparisons don't depend on when the run happened.
    if (std::regex_match(line, m, kLine)) lines.push_back(m[1].str() + " " + m[2].str());
    start = end + 1;
  }
  return lines;
}

// Keeps the run's output, every request the service recorded and the base address, which is needed
// to build the expected redacted URLs.
struct UploadRun {
  tessavorin::testing::RunResult result;
  std::vector<tessavorin::testing::RecordedRequest> requests;
  std::string base;
};

// Uploads `content` as report.pdf against the routes, with the log at the given -v level.
UploadRun run_upload(const std::vector<Route>& routes, const std::string& content,
                     std::vector<std::string> verbose = {}) {
  FakeService service;
  const std::string base = service.base_url();
  for (const auto& route : routes) {
    // Each reply is copied so that "{base}" in its body can be replaced with this service's
    // address before it is registered.
    Reply reply = route.reply;
    reply.body = with_base(reply.body, base);
    service.on(route.method, route.path, reply);
  }
  Cli cli;
  cli.login(base, kRequestCaseKey);
  cli.write_file("report.pdf", content);
  RunOptions options;
  // The verbosity flags go before the subcommand words, e.g. "-vvv library upload report.pdf".
  options.args = std::move(verbose);
  for (const char* arg : {"library", "upload", "report.pdf"}) options.args.emplace_back(arg);
  // NO_COLOR keeps terminal color codes out of stderr, so log_lines' pattern and the exact string
  // comparisons can match.
  options.env = {{"NO_COLOR", "1"}};
  auto result = cli.run_with(options);
  // requests() is read after the run has finished, so it holds every request the upload made.
  return {std::move(result), service.requests(), base};
}

// The part number and the maximum of 4 attempts are fixed, because the retry tests only make part
// 2 fail (StorageThatStaysBusy counts lines instead).
std::string retry_line(int attempt, int wait_ms, const std::string& error) {
  return "WARN part upload failed; retrying part=2 attempt=" + std::to_string(attempt) +
         " max=4 retry_in_ms=" + std::to_string(wait_ms) + " error=" + error;
}

// Four routes for part 2 are answered in turn: 503, 503, 503, then the ETag. The waits double, 500
// + 1000 + 2000 ms, which is the 3.5 s noted above. No wait follows the successful fourth attempt.
TEST(LibraryUpload, BusyStorageIsRetriedWithGrowingWaits) {
  // The second part answers 503 three times, then takes the bytes: the waits are real (3.5 s).
  const auto got = run_upload({{"POST", kSessionPath, session({2, 2})},
                               {"PUT", part_path(1), stored("e1")},
                               {"PUT", part_path(2), status(503)},
                               {"PUT", part_path(2), status(503)},
                               {"PUT", part_path(2), status(503)},
                               {"PUT", part_path(2), stored("e2")},
                               {"POST", kItemsPath, Reply::envelope_text(kCreatedJson)}},
                              "abcd");
  EXPECT_EQ(got.result.status, 0) << got.result.err;
  EXPECT_EQ(got.result.out, kCreatedOut);
  const std::string busy = "storage backend returned HTTP 503 Service Unavailable";
  EXPECT_EQ(log_lines(got.result.err),
            (std::vector<std::string>{retry_line(1, 500, busy), retry_line(2, 1000, busy),
                                      retry_line(3, 2000, busy)}));
  // Seven requests: the session (index 0), part 1 (1), four attempts at part 2 (2 to 5) and the
  // completion (6).
  ASSERT_EQ(got.requests.size(), 7u);
  // Every retry resends the same bytes of part 2, "cd", not the file from its start.
  for (std::size_t i = 2; i <= 5; ++i) EXPECT_EQ(got.requests[i].body, "cd") << i;
  // The completion lists part 2's ETag from its successful attempt.
  EXPECT_EQ(got.requests[6].json()["from"]["part_etags"],
            nlohmann::ordered_json::parse(R"([{"number":1,"etag":"e1"},{"number":2,"etag":"e2"}])"));
}

TEST(LibraryUpload, StorageThatStaysBusyFailsAfterFourAttempts) {
  // A single 503 route answers all four attempts on the one part.
  const auto got = run_upload({{"POST", kSessionPath, session({1})},
                               {"PUT", part_path(1), status(503)}},
                              "a");
  EXPECT_EQ(got.result.status, 1);
  EXPECT_EQ(got.result.out, "");
  EXPECT_EQ(got.requests.size(), 5u);  // the session and four attempts, no completion
  EXPECT_TRUE(got.result.err.ends_with(
      "Error: upload file to library\n\nCaused by:\n"
      "    0: part 1 of 1 for report.pdf failed after 4 attempt(s)\n"
      "    1: storage backend returned HTTP 503 Service Unavailable\n"))
      << got.result.err;
  // Four attempts give only three warnings, because a retry line is logged only when another
  // attempt follows.
  EXPECT_EQ(log_lines(got.result.err).size(), 3u);  // no wait after the last attempt
  // The 503 body holds part_url(1). Finding neither "sig1" nor "SlowDown" shows that the URL and
  // the storage body are both kept out of the error.
  EXPECT_EQ(got.result.err.find("sig1"), std::string::npos);
  EXPECT_EQ(got.result.err.find("SlowDown"), std::string::npos);  // the body is never shown
}

TEST(LibraryUpload, ALostConnectionIsRetriedWithoutShowingTheUrl) {
  // The second part's connection closes without a reply: the upload, not the HTTP client, sends
  // the part again, so the warning says only what happened. (The chain of a part lost on every
  // attempt is shown in the unit tests, where the waits between attempts take no time.)
  Reply dropped;
  // The service closes the connection without answering, which the client sees as a transport
  // error rather than an HTTP status.
  dropped.drop = true;
  const auto got = run_upload({{"POST", kSessionPath, session({1, 1})},
                               {"PUT", part_path(1), stored("e1")},
                               {"PUT", part_path(2), dropped},
                               {"PUT", part_path(2), stored("e2")},
                               {"POST", kItemsPath, Reply::envelope_text(kCreatedJson)}},
                              "ab");
  EXPECT_EQ(got.result.status, 0) << got.result.err;
  EXPECT_EQ(got.result.out, kCreatedOut);
  // The first retry after a dropped connection waits 500 ms, the same as after a 503, and the
  // error text is the bare cause with no URL.
  EXPECT_EQ(log_lines(got.result.err),
            std::vector<std::string>{
                retry_line(1, 500, "connection closed before the reply arrived")});
  EXPECT_EQ(got.result.err.find("sig2"), std::string::npos) << got.result.err;
  // The session, part 1, the dropped part 2, part 2 again and the completion.
  EXPECT_EQ(got.requests.size(), 5u);
}

// This case needs a reply hook, so the service is wired by hand here, not through run_upload.
TEST(LibraryUpload, AFileThatChangesSizeStopsBeforeTheNextPart) {
  FakeService service;
  Cli cli;
  const std::string base = service.base_url();
  cli.login(base, kRequestCaseKey);
  cli.write_file("report.pdf", "0123456789");
  const auto file = cli.resolve("report.pdf");
  Reply first = stored("e1");
  // When part 1 arrives, one byte is appended, taking the file from 10 to 11 bytes between part 1
  // and part 2.
  first.on_request = [file](const auto&) { std::ofstream(file, std::ios::app) << "!"; };
  Reply plan = session({5, 5});
  // Done by hand here for the same reason run_upload does it: the part URLs must point at this
  // service.
  plan.body = with_base(plan.body, base);
  service.on("POST", kSessionPath, plan);
  service.on("PUT", part_path(1), first);
  const auto got = cli.run({"library", "upload", "report.pdf"});
  EXPECT_EQ(got.status, 1);
  // The error reports the size the session was created for and the size found when the file was
  // checked again before the next part.
  EXPECT_EQ(got.err, upload_error("report.pdf changed size during upload (session created for 10 "
                                  "bytes, file is now 11); re-run the upload"));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);  // part 2 is never sent
  // Part 1 went out with the original first five bytes; the change is caught only before part 2.
  EXPECT_EQ(requests[1].body, "01234");
}

// At -vvv the part URLs still appear in the logs, but with the credential and signature values
// replaced. The API key never appears either.
TEST(LibraryUpload, TraceShowsPresignedUrlsOnlyRedacted) {
  const auto got = run_upload({{"POST", kSessionPath, session({2})},
                               {"PUT", part_path(1), stored("e1")},
                               {"POST", kItemsPath, Reply::envelope_text(kCreatedJson)}},
                              "ab", {"-vvv"});
  EXPECT_EQ(got.result.status, 0) << got.result.err;
  EXPECT_EQ(got.result.out, kCreatedOut);
  const std::string& err = got.result.err;
  // The key used for login is searched for too, so a trace of the API requests must not leak it.
  for (const char* secret : {"sig1", "AKIDEXAMPLE", kRequestCaseKey}) {
    EXPECT_EQ(err.find(secret), std::string::npos) << secret << " in\n" << err;
  }
  std::vector<std::string> parts;
  // Only the per-part lines are compared, because trace output contains many other lines whose
  // text these tests do not fix.
  for (const auto& line : log_lines(err)) {
    if (line.find("part upload response") != std::string::npos ||
        line.find("uploading part") != std::string::npos) {
      parts.push_back(line);
    }
  }
  // The DEBUG line gives the part's offset and size within the file, e.g. offset 0 and size 2 for
  // the single 2-byte part. The TRACE line keeps partNumber, since only the credential values are
  // redacted.
  EXPECT_EQ(parts, (std::vector<std::string>{
                       "DEBUG uploading part part=1 total=1 offset=0 size=2",
                       "TRACE part upload response status=200 url=" + got.base +
                           "/storage/up-1/1?X-Amz-Credential=REDACTED&X-Amz-Signature=REDACTED&"
                           "partNumber=1"}));
  // The session's reply is traced with its part URLs redacted too.
  EXPECT_NE(err.find(R"(X-Amz-Signature=REDACTED&partNumber=1","number":1)"), std::string::npos)
      << err;
}

TEST(LibraryCommand, UsageErrors) {
  // Each entry pairs arguments with a fragment of the expected usage message; no service is
  // involved. Points to note: "4294967296" is out of range for the page size, and "-1" is refused.
  // A trailing comma or a blank key list is refused, and so is "--keys" given twice. The conflict
  // strategies are lowercase only ("Rename" fails). An attribute object must be non-empty, a JSON
  // object and hold string values.
  tessavorin::testing::run_usage_cases({
      {{"library"}, "Usage: tessavorin library [OPTIONS] <COMMAND>"},
      {{"library", "xattr"}, "Usage: tessavorin library xattr [OPTIONS] <COMMAND>"},
      {{"library", "ls"}, "unrecognized subcommand 'ls'"},
      {{"library", "get"}, "<ITEM_ID>"},
      {{"library", "mkdir"}, "<NAME>"},
      {{"library", "upload"}, "<FILE>"},
      {{"library", "upload", ""}, "invalid value '' for '<FILE>': must not be empty"},
      {{"library", "xattr", "set", "i1"}, "--attrs <JSON>"},
      {{"library", "xattr", "delete", "i1"}, "--keys <KEYS>"},
      {{"library", "list", "--page-size", "4294967296"}, "--page-size <PAGE_SIZE>"},
      {{"library", "list", "--page-size", "-1"}, "--page-size"},
      {{"library", "list", "--xattr-keys", "a,"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"library", "xattr", "delete", "i1", "--keys", " "}, "must not be empty"},
      {{"library", "xattr", "delete", "i1", "--keys", "a", "--keys", "b"}, "--keys"},
      {{"library", "mkdir", "x", "--on-conflict", "Rename"},
       "[possible values: rename, deny, overwrite, replace]"},
      {{"library", "mkdir", "x", "--xattrs", "{}"}, "must name at least one attribute"},
      {{"library", "upload", "f", "--xattrs", R"({"team":1})"},
       "value of `team` must be a JSON string, got `1`; quote it"},
      {{"library", "xattr", "set", "i1", "--attrs", "[]"},
       R"(must be a JSON object, e.g. '{"team":"core"}')"},
  });
}

}  // namespace
