// `tessavorin project database` against the fake service: the request each subcommand sends and
// what it prints, how replies and instruction streams are read, the instruction files and the
// local checks made before any configuration is read, and the command lines refused.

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

using namespace std::chrono_literals;
using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::kStreamEventLimitCause;
using tessavorin::testing::kStreamLineLimitCause;
using tessavorin::testing::long_text_frame;
using tessavorin::testing::long_text_frame_quoted;
using tessavorin::testing::Ms;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::RunOptions;
using tessavorin::testing::indent;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using tessavorin::testing::sse_event_past_limit;
using tessavorin::testing::sse_line_past_limit;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Paths for workspace `w-mem` and project `p1`; w-mem is the workspace the setups below pass to
// cli.login. kCollection addresses the project's database memories, kMemory the one with id db1.
constexpr const char* kCollection = "/api/v3/workspaces/w-mem/projects/p1/memories/databases";
constexpr const char* kMemory = "/api/v3/workspaces/w-mem/projects/p1/memories/databases/db1";
// Generation target shared by the plain-envelope cases and the event-stream cases.
const std::string kGenerate = std::string(kMemory) + "/instruction/generate";

// A memory as the service sends it: out of order, with null members (left out), an `error`
// object and members the client does not know (kept, after the known ones, sorted).
const std::string kMemoryJson =
    R"({"zeta":[1],"created_by":"u1","status":"okay","id":"db1","error":{"b":1,"a":"x"},)"
    R"("name":"Sales","instruction":"Use orders.","project_id":"p1","db_datasource_id":"ds1",)"
    R"("created_at":"t1","alpha":null})";
// The memory as printed. The known members come first in a fixed order from id to created_by, then
// the unknown ones sorted, alpha before zeta. The unknown `alpha` keeps its null, and the keys
// inside the `error` object are sorted too. There is no trailing line feed, so cases add one or
// nest the text with indent.
const std::string kMemoryOut = R"({
  "id": "db1",
  "name": "Sales",
  "instruction": "Use orders.",
  "status": "okay",
  "error": {
    "a": "x",
    "b": 1
  },
  "project_id": "p1",
  "db_datasource_id": "ds1",
  "created_at": "t1",
  "created_by": "u1",
  "alpha": null,
  "zeta": [
    1
  ]
})";
// A list item: no instruction, nulls left out, an `error` text.
const std::string kItemJson = R"({"id":"db2","instruction":null,"status":"error","error":"bad"})";
// The item as printed, without a trailing line feed: the null instruction is gone and the `error`
// text stays a string.
const std::string kItemOut =
    "{\n  \"id\": \"db2\",\n  \"status\": \"error\",\n  \"error\": \"bad\"\n}";

// The single draft frame used across the stream cases, ending in the blank line that closes an
// event, and the output it yields.
const std::string kDraftOut = "{\n  \"instruction\": \"Use orders.\"\n}\n";
const std::string kDraftFrame = "data: {\"instruction\":\"Use orders.\"}\n\n";

// Every generate-instruction request asks for a stream, with body {"stream":true} and an accept
// header naming text/event-stream, even in the cases where the reply is a plain envelope.
Expected generate_request() {
  return Expected{"POST", kGenerate, R"({"stream":true})", {{"accept", "text/event-stream"}}};
}

// Builds the full error report: the operation, a blank line, `Caused by:`, then the cause with
// every line shifted four spaces, and a closing line feed. For example, failure("get x", "a\nb")
// gives "Error: get x\n\nCaused by:\n    a\n    b\n".
std::string failure(const std::string& context, const std::string& cause) {
  std::string out = "Error: " + context + "\n\nCaused by:\n";
  return out + indent(cause) + "\n";
}

// List output keeps items, total and continuation_token in that order and drops the page's unknown
// member `other`, unlike a memory's unknown members; a null total and a null token are left out.
// The project id is sent untrimmed, with its spaces and slash percent-encoded into one path
// segment. The query puts page_size before continuation_token, with `=` encoded as %3D.
TEST(ProjectDatabaseCommand, SendsOneRequestAndPrintsTheResult) {
  // Create and update send only the members given, in the order name, db_datasource_id,
  // instruction, keeping names and an inline instruction exactly as typed; --clear-instruction
  // sends an empty instruction. Delete and reload accept any reply data and print a fixed line
  // naming the ids as typed, and reload posts an empty object. A plain envelope to
  // generate-instruction is printed when it holds an `instruction`; with null data the command
  // fails and echoes the data under the cause.
  const std::vector<Case> cases = {
      {"list prints items, total and token in that order",
       {"project", "database", "list", "--project", "p1"},
       Reply::envelope_text(R"({"continuation_token":"c2","other":1,"total":2,"items":[)" +
                            kMemoryJson + "," + kItemJson + "]}"),
       Expected{"GET", kCollection, ""},
       0,
       "{\n  \"items\": [\n" + indent(kMemoryOut) + ",\n" + indent(kItemOut) +
           "\n  ],\n  \"total\": 2,\n  \"continuation_token\": \"c2\"\n}\n",
       ""},
      {"list through the alias, with both paging options, a project id kept untrimmed",
       {"proj", "db", "list", "--continuation-token", "c=1", "--page-size", "100", "--project",
        " p 1/2 ", "--workspace", "w2"},
       Reply::envelope_text("{}"),
       Expected{"GET",
                "/api/v3/workspaces/w2/projects/%20p%201%2F2%20/memories/databases?"
                "page_size=100&continuation_token=c%3D1",
                ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"list with a page size of 1 and a null token",
       {"project", "database", "list", "--project", "p1", "--page-size", "1"},
       Reply::envelope_text(R"({"items":[{}],"continuation_token":null,"total":null})"),
       Expected{"GET", std::string(kCollection) + "?page_size=1", ""},
       0,
       "{\n  \"items\": [\n    {}\n  ]\n}\n",
       ""},
      {"create without an instruction sends the name and the datasource only",
       {"project", "database", "create", "--project", "p1", "--name", " Sales ", "--datasource",
        "ds 1"},
       Reply::envelope_text(kMemoryJson),
       Expected{"POST", kCollection, R"({"name":" Sales ","db_datasource_id":"ds 1"})"},
       0,
       kMemoryOut + "\n",
       ""},
      {"create with an inline instruction sends it as typed",
       {"project", "database", "create", "--project", "p1", "--datasource", "ds1", "--name", "S",
        "--instruction", " Use \"orders\".\n"},
       Reply::envelope_text("{}"),
       Expected{"POST", kCollection,
                R"({"name":"S","db_datasource_id":"ds1","instruction":" Use \"orders\".\n"})"},
       0,
       "{}\n",
       ""},
      {"get keeps a slash of the id inside one segment",
       {"project", "database", "get", "--project", "p1", "db/1"},
       Reply::envelope_text(kMemoryJson),
       Expected{"GET", std::string(kCollection) + "/db%2F1", ""},
       0,
       kMemoryOut + "\n",
       ""},
      {"get of a memory with nothing present prints an empty object",
       {"project", "database", "get", "db1", "--project", "p1"},
       Reply::envelope_text(
           R"({"id":null,"name":null,"instruction":null,"status":null,"error":null,)"
           R"("project_id":null,"db_datasource_id":null,"created_at":null,"created_by":null})"),
       Expected{"GET", kMemory, ""},
       0,
       "{}\n",
       ""},
      {"update with only a name",
       {"project", "database", "update", "db1", "--project", "p1", "--name", " S "},
       Reply::envelope_text(kMemoryJson),
       Expected{"PATCH", kMemory, R"({"name":" S "})"},
       0,
       kMemoryOut + "\n",
       ""},
      {"update that clears the instruction sends it empty",
       {"project", "database", "update", "db1", "--project", "p1", "--clear-instruction"},
       Reply::envelope_text(kItemJson),
       Expected{"PATCH", kMemory, R"({"instruction":""})"},
       0,
       kItemOut + "\n",
       ""},
      {"update with a name and a cleared instruction",
       {"project", "database", "update", "db1", "--project", "p1", "--clear-instruction",
        "--name", "S"},
       Reply::envelope_text(kItemJson),
       Expected{"PATCH", kMemory, R"({"name":"S","instruction":""})"},
       0,
       kItemOut + "\n",
       ""},
      {"update with an inline instruction",
       {"project", "database", "update", "db1", "--project", "p1", "--instruction", "x"},
       Reply::envelope_text(kItemJson),
       Expected{"PATCH", kMemory, R"({"instruction":"x"})"},
       0,
       kItemOut + "\n",
       ""},
      {"delete prints one line naming the ids as typed",
       {"project", "database", "delete", "db 1", "--project", "p1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", std::string(kCollection) + "/db%201", ""},
       0,
       "Deleted database memory `db 1` from project `p1`\n",
       ""},
      {"delete accepts any data",
       {"project", "database", "delete", "db1", "--project", "p1"},
       Reply::envelope_text(R"({"deleted":[1]})"),
       Expected{"DELETE", kMemory, ""},
       0,
       "Deleted database memory `db1` from project `p1`\n",
       ""},
      {"reload posts an empty object",
       {"project", "database", "reload", "db1", "--project", "p1"},
       Reply::envelope_text(R"("queued")"),
       Expected{"POST", std::string(kMemory) + "/reload", "{}"},
       0,
       "Started a schema reload for database memory `db1`\n",
       ""},
      {"generate-instruction accepts a plain envelope holding the draft",
       {"project", "database", "generate-instruction", "db1", "--project", "p1"},
       Reply::envelope_text(R"({"instruction":"Use orders.","tables":["a"]})"),
       generate_request(),
       0,
       "{\n  \"instruction\": \"Use orders.\",\n  \"tables\": [\n    \"a\"\n  ]\n}\n",
       ""},
      {"generate-instruction fails on a plain envelope without a draft",
       {"project", "database", "generate-instruction", "db1", "--project", "p1"},
       Reply::envelope(nullptr),
       generate_request(),
       1,
       "",
       failure("generate an instruction for database memory `db1`",
               "instruction response carried no draft\nnull")},
  };
  run_request_cases(cases);
}

// `project database list` (or `get`) over one reply: printed as shown, or refused with the
// reader's message inside the exact report of an undecodable reply.
struct DecodeCase {
  std::string name;
  std::string data;    // the envelope's `data`, as raw JSON text
  std::string result;  // the output without its line feed, or the reader's message
  // When set, result is the reader's message and the command must exit 1 with the full report.
  bool fails = false;
  // False runs `get db1` against kMemory instead of `list` against kCollection.
  bool list = true;
};

// Turns each decode case into a request case for project p1. The expected failure cause quotes the
// reader's message after the URL, then the status line HTTP 200 OK, then the response body.
void run_decode_cases(const std::vector<DecodeCase>& cases) {
  std::vector<Case> runs;
  for (const auto& c : cases) {
    const std::string target = c.list ? kCollection : kMemory;
    std::vector<std::string> args = {"project", "database", c.list ? "list" : "get"};
    // Only `get` takes the memory id, placed before the project flag.
    if (!c.list) args.push_back("db1");
    args.insert(args.end(), {"--project", "p1"});
    const std::string context =
        c.list ? "list database memories in project `p1`" : "get database memory `db1`";
    // The body quoted in a failure report; it has to match what Reply::envelope_text(c.data) sends
    // byte for byte, because the report is compared as text.
    const std::string body = R"({"success":true,"data":)" + c.data + "}";
    runs.push_back(Case{c.name, args, Reply::envelope_text(c.data), Expected{"GET", target, ""},
                        c.fails ? 1 : 0, c.fails ? "" : c.result + "\n",
                        c.fails ? failure(context, "unexpected API data from {base}" + target +
                                                       ": " + c.result + "\nHTTP 200 OK\n" + body)
                                : ""});
  }
  run_request_cases(runs);
}

// Expected list output for a page with no items and a total; kNoTotal is the same page with the
// total dropped.
std::string with_total(const std::string& total) {
  return "{\n  \"items\": [],\n  \"total\": " + total + "\n}";
}
const std::string kNoTotal = "{\n  \"items\": []\n}";

// A total is read leniently: an integer, or a text holding one after trimming blanks and an
// optional sign, so " -3 " gives -3 and "+7" gives 7. Anything else is dropped without an error: a
// fraction, a boolean, an object, a lone sign, an empty text, or 9223372036854775808, one past the
// largest signed 64-bit value. -9223372036854775808 still fits. Wrong types for items, an item,
// the token, the page, a memory or its name do fail the command.
TEST(ProjectDatabaseCommand, ReadsRepliesAsRecords) {
  const std::vector<DecodeCase> cases = {
      {"a total as an integer", R"({"total":7})", with_total("7")},
      {"the smallest total", R"({"total":-9223372036854775808})",
       with_total("-9223372036854775808")},
      {"a total as a text", R"({"total":"42"})", with_total("42")},
      {"a negative total text with spaces around", R"({"total":" -3 "})", with_total("-3")},
      {"a total text with a plus sign", R"({"total":"+7"})", with_total("7")},
      {"a total with a fraction", R"({"total":4.5})", kNoTotal},
      {"a total text with a fraction", R"({"total":"4.5"})", kNoTotal},
      {"a total text that is not a number", R"({"total":"abc"})", kNoTotal},
      {"a lone sign", R"({"total":"-"})", kNoTotal},
      {"an empty total text", R"({"total":""})", kNoTotal},
      {"a total beyond the signed range", R"({"total":9223372036854775808})", kNoTotal},
      {"a total text beyond the signed range", R"({"total":"9223372036854775808"})", kNoTotal},
      {"a boolean total", R"({"total":true})", kNoTotal},
      {"a total object", R"({"total":{"n":1}})", kNoTotal},
      {"items null", R"({"items":null})", "invalid type: null, expected a sequence", true},
      {"items that are not an array", R"({"items":{}})", "invalid type: map, expected a sequence",
       true},
      {"an item that is not an object", R"({"items":[1]})",
       "invalid type: integer `1`, expected struct DatabaseMemory", true},
      {"a token that is not a text", R"({"continuation_token":5})",
       "invalid type: integer `5`, expected a string", true},
      {"a page that is not an object", "[]",
       "invalid type: sequence, expected struct DatabaseMemoryList", true},
      {"a name given as a number", R"({"name":5})",
       "invalid type: integer `5`, expected a string", true, false},
      {"a memory that is not an object", R"("db1")",
       "invalid type: string, expected struct DatabaseMemory", true, false},
      {"an error as a text, null members left out",
       R"({"error":"bad","instruction":null,"name":"S"})",
       "{\n  \"name\": \"S\",\n  \"error\": \"bad\"\n}", false, false},
  };
  run_decode_cases(cases);
}

// Every subcommand names its own operation in the report; under the cause come the API error's
// message and code, the HTTP status line and the raw body.
TEST(ProjectDatabaseCommand, FailuresCarryTheOperation) {
  const std::string gone =
      "gone [NOT_FOUND]\nHTTP 404 Not Found\n"
      R"({"success":false,"error_code":"NOT_FOUND","message":"gone","data":null})";
  // The cause reported when an id would make a path segment empty, `.` or `..`; it quotes the
  // whole path that would have been requested.
  const auto refused = [](std::string path) {
    return "refusing to request `" + path +
           "`: an id is empty, `.` or `..`, which would address a different resource";
  };
  const Reply not_found = Reply::api_error(404, "NOT_FOUND", "gone");
  // The context quotes the project as typed, `p 1`, while the path carries p%201. The last three
  // cases give no reply and no expected request because the guard stops the command before
  // sending. An empty id leaves a double slash in the refused path, and a project id of `.` is
  // caught as well as `..`.
  const std::vector<Case> cases = {
      {"list", {"project", "db", "list", "--project", "p 1"}, not_found,
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p%201/memories/databases", ""}, 1, "",
       failure("list database memories in project `p 1`", gone)},
      {"create", {"project", "db", "create", "--project", "p1", "--name", "n", "--datasource", "d"},
       not_found, Expected{"POST", kCollection, R"({"name":"n","db_datasource_id":"d"})"}, 1,
       "", failure("create database memory in project `p1`", gone)},
      {"get", {"project", "db", "get", "db1", "--project", "p1"}, not_found,
       Expected{"GET", kMemory, ""}, 1, "", failure("get database memory `db1`", gone)},
      {"update", {"project", "db", "update", "db1", "--project", "p1", "--name", "n"}, not_found,
       Expected{"PATCH", kMemory, R"({"name":"n"})"}, 1, "",
       failure("update database memory `db1`", gone)},
      {"a failed delete prints no confirmation", {"project", "db", "delete", "db1", "--project", "p1"},
       not_found, Expected{"DELETE", kMemory, ""}, 1, "",
       failure("delete database memory `db1`", gone)},
      {"reload", {"project", "db", "reload", "db1", "--project", "p1"}, not_found,
       Expected{"POST", std::string(kMemory) + "/reload", "{}"}, 1, "",
       failure("reload database memory `db1`", gone)},
      {"generate-instruction", {"project", "db", "generate-instruction", "db1", "--project", "p1"},
       not_found, generate_request(), 1, "",
       failure("generate an instruction for database memory `db1`", gone)},
      {"a memory id of .. is refused before sending",
       {"project", "db", "get", "..", "--project", "p1"}, std::nullopt, std::nullopt, 1, "",
       failure("get database memory `..`", refused(std::string(kCollection) + "/.."))},
      {"a project id of . is refused before sending",
       {"project", "db", "generate-instruction", "db1", "--project", "."}, std::nullopt,
       std::nullopt, 1, "",
       failure("generate an instruction for database memory `db1`",
               refused("/api/v3/workspaces/w-mem/projects/./memories/databases/db1/instruction/"
                       "generate"))},
      {"an empty memory id is refused before sending",
       {"project", "db", "reload", "", "--project", "p1"}, std::nullopt, std::nullopt, 1, "",
       failure("reload database memory ``", refused(std::string(kCollection) + "//reload"))},
  };
  run_request_cases(cases);
}

// The instruction files of `create` and `update`, and the checks made before any configuration
// is read.
TEST(ProjectDatabaseCommand, ReadsInstructionFiles) {
  // Setup that writes the instruction file and logs in with the workspace w-mem that kCollection
  // and kMemory use.
  const auto file = [](std::string content) {
    return [content = std::move(content)](Cli& cli, const std::string& base) {
      cli.write_file("instruction.md", content);
      cli.login(base, tessavorin::testing::kRequestCaseKey, "default", "w-mem");
    };
  };
  // Expected bodies, with the instruction given as raw JSON text so escapes can be written out.
  const auto created = [](std::string instruction) {
    return Expected{"POST", kCollection,
                    R"({"name":"n","db_datasource_id":"d","instruction":)" + instruction + "}"};
  };
  const auto updated = [](std::string instruction) {
    return Expected{"PATCH", kMemory, R"({"instruction":)" + instruction + "}"};
  };
  // The file name is the last argument, so a case can swap it for `-` or another name.
  const std::vector<std::string> create = {"project", "db",       "create",          "--project",
                                           "p1",      "--name",   "n",               "--datasource",
                                           "d",       "--instruction-file", "instruction.md"};
  const std::vector<std::string> update = {"project",   "db", "update", "db1",
                                           "--project", "p1", "--instruction-file",
                                           "instruction.md"};
  const std::vector<Route> create_route = {{"POST", kCollection, Reply::envelope_text("{}")}};
  const std::vector<Route> update_route = {{"PATCH", kMemory, Reply::envelope_text("{}")}};

  // Exactly one final line ending, LF or CRLF, is removed from the file. A second line feed, a
  // lone carriage return, leading blanks and inner line endings stay. A file without a final line
  // ending is sent as it is, and é shows that non-ASCII text is sent unescaped.
  std::vector<FlowCase> cases = {
      {.name = "one line feed is dropped", .args = create, .routes = create_route,
       .requests = {created(R"("word")")}, .out = "{}\n", .setup = file("word\n")},
      {.name = "one CRLF is dropped", .args = create, .routes = create_route,
       .requests = {created(R"("word")")}, .out = "{}\n", .setup = file("word\r\n")},
      {.name = "only one of two line feeds is dropped", .args = update, .routes = update_route,
       .requests = {updated(R"("word\n")")}, .out = "{}\n", .setup = file("word\n\n")},
      {.name = "a lone carriage return is kept", .args = update, .routes = update_route,
       .requests = {updated(R"("word\r")")}, .out = "{}\n", .setup = file("word\r")},
      {.name = "leading blanks and inner lines are kept", .args = update,
       .routes = update_route, .requests = {updated(R"("  a\r\n\tb  ")")}, .out = "{}\n",
       .setup = file("  a\r\n\tb  \n")},
      {.name = "without a final line ending", .args = update, .routes = update_route,
       .requests = {updated(R"("é")")}, .out = "{}\n", .setup = file("é")},
  };
  // `-` reads standard input to its end.
  FlowCase from_stdin{.name = "standard input", .args = create, .routes = create_route,
                      .requests = {created(R"("line 1\nline 2")")}, .out = "{}\n",
                      .stdin_data = "line 1\nline 2\n"};
  // Replaces the file name with `-`; the trailing line feed of standard input is dropped the same
  // way as a file's.
  from_stdin.args.back() = "-";
  cases.push_back(from_stdin);
  run_flow_cases(cases);
}

// Since configuration is unreadable in every case, each expected message can only come from a
// check made before configuration is read.
TEST(ProjectDatabaseCommand, LocalChecksRunBeforeAnyConfigurationIsRead) {
  const std::string empty =
      "Error: the instruction file is empty, so nothing was sent; to remove the instruction, "
      "use --clear-instruction\n";
  const std::vector<std::string> create = {"project", "db",     "create",       "--project",
                                           "p1",      "--name", "n",            "--datasource",
                                           "d",       "--instruction-file", "instruction.md"};
  const std::vector<std::string> update = {"project",   "db", "update", "db1",
                                           "--project", "p1", "--instruction-file",
                                           "instruction.md"};
  // No login and a configuration directory that cannot even be read: only the local check
  // can report.
  const auto no_config = [](std::string content) {
    return [content = std::move(content)](Cli& cli, const std::string&) {
      cli.write_file("instruction.md", content);
      cli.set_env("TESSAVORIN_CONFIG_DIR", "/dev/null/nowhere");
    };
  };
  std::vector<FlowCase> cases;
  // Content counts as blank when it is empty or holds only whitespace, including the ideographic
  // space U+3000, so each of these contents is refused for create and update alike.
  for (const auto& content : {std::string(), std::string("\n"), std::string("\r\n"),
                              std::string(" \t\n\n"), std::string("\u3000\n")}) {
    cases.push_back({.name = "create, blank file", .args = create, .status = 1, .err = empty,
                     .setup = no_config(content)});
    cases.push_back({.name = "update, blank file", .args = update, .status = 1, .err = empty,
                     .setup = no_config(content)});
  }
  // The file written by the setup goes unused here; standard input holding one line feed is blank
  // too.
  FlowCase blank_stdin{.name = "blank standard input", .args = update, .status = 1, .err = empty,
                       .stdin_data = "\n", .setup = no_config("unused")};
  blank_stdin.args.back() = "-";
  cases.push_back(blank_stdin);
  // Only the start of the report is fixed: it names the file, and the cause after `Caused by:` is
  // left unchecked.
  FlowCase missing{.name = "a missing file", .args = update, .status = 1,
                   .err = "Error: read instruction file missing.md\n\nCaused by:\n",
                   .err_is_prefix = true, .setup = no_config("unused")};
  missing.args.back() = "missing.md";
  cases.push_back(missing);
  // An update with no flag to change anything is refused locally as well.
  cases.push_back({.name = "nothing to update",
                   .args = {"project", "db", "update", "db1", "--project", "p1"},
                   .status = 1,
                   .err = "Error: nothing to update: pass at least one of --name, --instruction, "
                          "--instruction-file, --clear-instruction\n",
                   .setup = no_config("unused")});
  run_flow_cases(cases);

  // The other subcommands have no local check: without a login they fail at the credentials.
  std::vector<FlowCase> logged_out;
  // The setup is a no-op, so there is no login and the command stops at the credentials; only list
  // takes no memory id.
  for (const auto& sub : {"list", "get", "delete", "reload", "generate-instruction"}) {
    FlowCase c{.name = sub, .args = {"project", "db", sub, "--project", "p1"}};
    if (c.args[2] != "list") c.args.push_back("db1");
    c.status = 1;
    c.err = "Error: resolve API credentials\n\nCaused by:\n"
            "    not logged in; run `tessavorin auth login`\n";
    c.setup = [](Cli&, const std::string&) {};
    logged_out.push_back(std::move(c));
  }
  run_flow_cases(logged_out);
}

// With nothing remembered, TESSAVORIN_WORKSPACE supplies the workspace. Without it, each
// subcommand fails before sending and points to both ways of naming a workspace, so those cases
// expect no reply and no request.
TEST(ProjectDatabaseCommand, ActsInTheWorkspaceNamedOrRemembered) {
  const std::string no_workspace =
      "Error: no workspace given and none remembered for profile `default`\n"
      "pick one to reuse:  tessavorin workspace use\n"
      "or name it here:    --workspace <id>\n";
  std::vector<Case> cases = {
      {"the environment when nothing is remembered",
       {"project", "db", "get", "db1", "--project", "p1"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/api/v3/workspaces/w-env/projects/p1/memories/databases/db1", ""},
       0,
       "{}\n",
       "",
       std::nullopt,
       {{"TESSAVORIN_WORKSPACE", "w-env"}}},
  };
  for (const auto& sub : {"list", "get", "delete", "reload", "generate-instruction"}) {
    std::vector<std::string> args = {"project", "db", sub, "--project", "p1"};
    if (args[2] != "list") args.push_back("db1");
    cases.push_back(
        Case{sub, args, std::nullopt, std::nullopt, 1, "", no_workspace, std::nullopt});
  }
  run_request_cases(cases);
}

// The instruction stream: events are read as they arrive, the first draft is printed and the
// rest of the stream is left unread.
TEST(ProjectDatabaseCommand, GeneratesAnInstructionFromTheStream) {
  const std::vector<std::string> args = {"project", "database", "generate-instruction", "db1",
                                         "--project", "p1"};
  const std::string context = "generate an instruction for database memory `db1`";
  // Each chunk pairs a delay in milliseconds with text the fake service writes to the event
  // stream. Splits can fall inside a line or inside an event.
  struct StreamCase {
    std::string name;
    std::vector<std::pair<Ms, std::string>> chunks;
    std::string out;  // the draft printed, or empty when the command fails
    // The failure cause, used only when out is empty.
    std::string cause = {};
  };
  // The cause when the stream closes without a draft or reaches an `end` event. Only lowercase
  // `end` ends the stream, `End` is an ordinary event, and a draft carried by the end event itself
  // is not taken.
  const std::string ended = "instruction stream ended without a draft";
  // Only objects with a string `instruction` count as drafts. Comments, retry lines, blank data,
  // progress events, and data that is an array, a text, a number or an object without one are all
  // skipped. Several data lines join into one payload, a CR and LF split across chunks still end
  // one line, and the last event counts even without a closing blank line. A non-empty `data`
  // object is the draft's source and only its members are printed. An empty one makes the frame no
  // draft, and a `data` text is kept as a member.
  const std::vector<StreamCase> stream_cases = {
      {"comments, keep-alives and other events are skipped",
       {{Ms{0}, ": connected\n\nretry: 100\n\n"},
        {Ms{50}, "data:\n\ndata:   \n\nevent: progress\n\nevent: progress\ndata: \t\n\n"},
        {Ms{50}, "id: 3\ndata: [1]\n\ndata: \"text\"\n\ndata: 5\n\ndata: {}\n\n"},
        {Ms{50}, "data: {\"progress\":0.5}\n\n" + kDraftFrame}},
       kDraftOut},
      {"a JSON object over two data lines with CRLF line ends, split across chunks",
       {{Ms{0}, "event: draft\r\ndata: {\"instruction\":\r\n"},
        {Ms{50}, "data: \"A\\nB\",\"model\":\"m\"}\r"},
        {Ms{50}, "\n\r\n"}},
       "{\n  \"instruction\": \"A\\nB\",\n  \"model\": \"m\"\n}\n"},
      {"a draft inside `data` keeps the members of `data` only",
       {{Ms{0}, "data: {\"success\":true,\"meta\":1,\"data\":{\"tables\":[\"t\"],"
                "\"instruction\":\"x\"}}\n\n"}},
       "{\n  \"instruction\": \"x\",\n  \"tables\": [\n    \"t\"\n  ]\n}\n"},
      {"a draft beside an empty `data` object is no draft",
       {{Ms{0}, "data: {\"instruction\":\"no\",\"data\":{}}\n\n" + kDraftFrame}},
       kDraftOut},
      {"a draft beside a `data` text keeps it",
       {{Ms{0}, "data: {\"instruction\":\"x\",\"data\":\"d\"}\n\n"}},
       "{\n  \"instruction\": \"x\",\n  \"data\": \"d\"\n}\n"},
      {"an event named End is an ordinary event",
       {{Ms{0}, "event: End\n" + kDraftFrame}},
       kDraftOut},
      {"the last event needs no blank line",
       {{Ms{0}, "data: {\"instruction\":\"Use orders.\"}"}},
       kDraftOut},
      {"an error event without data",
       {{Ms{0}, ": hi\n\nevent: error\n\n"}},
       "",
       "instruction generation failed\n(no event data)"},
      {"an error event with a code",
       {{Ms{0}, "event: error\ndata:  {\"error_code\":\"QUOTA\",\"message\":\"no\"} \n\n"}},
       "",
       "instruction generation failed [QUOTA]\n{\"error_code\":\"QUOTA\",\"message\":\"no\"}"},
      {"an error event with a blank code",
       {{Ms{0}, "event: error\ndata: {\"error_code\":\" \"}\n\n"}},
       "",
       "instruction generation failed\n{\"error_code\":\" \"}"},
      {"an error event whose data is not JSON",
       {{Ms{0}, "event: error\ndata: out of credits\n\n"}},
       "",
       "instruction generation failed\nout of credits"},
      {"a frame with success false",
       {{Ms{0}, "data: {\"success\":false,\"message\":\"boom\"}\n\n" + kDraftFrame}},
       "",
       "instruction generation failed\n{\"success\":false,\"message\":\"boom\"}"},
      {"a frame with a null error code",
       {{Ms{0}, "data: {\"success\":true,\"error_code\":null,\"instruction\":\"x\"}\n\n"}},
       "",
       "instruction generation failed\n"
       "{\"success\":true,\"error_code\":null,\"instruction\":\"x\"}"},
      {"a frame that is not JSON",
       {{Ms{0}, "data: thinking...\n\n" + kDraftFrame}},
       "",
       "instruction stream sent a frame that is not JSON: expected ident at line 1 column 2\n"
       "thinking..."},
      {"an instruction that is not a text",
       {{Ms{0}, "data: {\"instruction\":null,\"b\":1}\n\n"}},
       "",
       "instruction draft has an unexpected shape: invalid type: null, expected a string\n"
       "{\"b\":1,\"instruction\":null}"},
      {"an end event", {{Ms{0}, "data: [1]\n\nevent: end\ndata: {\"instruction\":\"x\"}\n\n"}},
       "", ended},
      {"a stream that closes without a draft", {{Ms{0}, ": hi\n\ndata: {}\n\n"}}, "", ended},
      {"an empty stream", {}, "", ended},
      {"a line that is not UTF-8",
       {{Ms{0}, "data: \xff\xfe\n\n" + kDraftFrame}},
       "",
       "0: failed to read event stream <response>\n1: stream did not contain valid UTF-8"},
      {"a line past the limit",
       {{Ms{0}, ": hi\n\n" + sse_line_past_limit() + kDraftFrame}},
       "",
       std::string("0: failed to read event stream <response>\n1: ") + kStreamLineLimitCause},
      {"an event past the limit",
       {{Ms{0}, ": hi\n\n" + sse_event_past_limit() + kDraftFrame}},
       "",
       std::string("0: failed to read event stream <response>\n1: ") + kStreamEventLimitCause},
      {"a long frame that is not JSON is quoted cut",
       {{Ms{0}, "data: " + long_text_frame() + "\n\n"}},
       "",
       "instruction stream sent a frame that is not JSON: expected value at line 1 column 1\n" +
           long_text_frame_quoted()},
      {"a long frame whose instruction is not a text is quoted cut",
       {{Ms{0}, "data: {\"instruction\":null,\"b\":\"" + std::string(5000, 'x') + "\"}\n\n"}},
       "",
       "instruction draft has an unexpected shape: invalid type: null, expected a string\n"
       "{\"b\":\"" + std::string(2042, 'x') + "…"},
      {"a long error event is quoted cut",
       {{Ms{0}, "event: error\ndata: " + long_text_frame() + "\n\n"}},
       "",
       "instruction generation failed\n" + long_text_frame_quoted()},
  };
  // Read failures, such as bytes that are not UTF-8, an over-long line or an over-long event, are
  // reported as a numbered cause chain instead of as a failed generation.
  std::vector<FlowCase> cases;
  // An empty out means exit status 1 and the operation's report; otherwise the draft goes to
  // standard output. Failing frames stop the command even when a draft follows: an `error` event,
  // `success` false, or any `error_code` member, even a null one. An error code appears in
  // brackets unless blank, and the event data is trimmed. The shape error quotes the frame with
  // keys sorted, cut after 2048 characters and an ellipsis: `{"b":"` plus 2042 `x`.
  for (const auto& c : stream_cases) {
    cases.push_back(FlowCase{.name = c.name,
                             .args = args,
                             .routes = {{"POST", kGenerate, Reply::sse(c.chunks)}},
                             .requests = {generate_request()},
                             .status = c.out.empty() ? 1 : 0,
                             .out = c.out,
                             .err = c.out.empty() ? failure(context, c.cause) : ""});
  }
  run_flow_cases(cases);
}

// The service may keep the stream open after the draft: the command ends at once, without
// reading on.
TEST(ProjectDatabaseCommand, EndsAtTheFirstDraftWhileTheStreamStaysOpen) {
  // The third chunk waits 60 seconds, beyond both the run limit and the 15-second check, so
  // passing shows the command exits after the draft without reading on. The single recorded
  // request shows that nothing is sent again.
  FakeService service;
  service.on("POST", kGenerate,
             Reply::sse({{Ms{0}, ": hi\n\n"}, {Ms{100}, kDraftFrame}, {Ms{60000}, "data: {}\n\n"}}));
  Cli cli;
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
  RunOptions options;
  options.args = {"project", "db", "generate-instruction", "db1", "--project", "p1"};
  options.timeout = Ms{20000};  // far below the stream's next event
  const auto start = std::chrono::steady_clock::now();
  const auto got = cli.run_with(options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, kDraftOut);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(service.requests().size(), 1u);
}

// Drafting may stay silent for longer than the client's default 30-second limit; the request's
// own limit lets it finish.
TEST(ProjectDatabaseCommand, ASilentStretchBeyondTheDefaultLimitIsWaitedOut) {
  // The 31-second gap between the two chunks is the silent stretch; the run limit of 90 seconds
  // keeps the harness from cutting the run first.
  FakeService service;
  service.on("POST", kGenerate, Reply::sse({{Ms{0}, ": working\n\n"}, {Ms{31000}, kDraftFrame}}));
  Cli cli;
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
  RunOptions options;
  options.args = {"project", "db", "generate-instruction", "db1", "--project", "p1"};
  options.timeout = Ms{90000};
  const auto got = cli.run_with(options);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, kDraftOut);
  EXPECT_EQ(got.err, "");
}

// A project id must not be empty or blank, and page sizes 0 and 101 are refused while 1 and 100
// are accepted above. A blank datasource or inline instruction and an empty name are refused,
// although other values are sent untrimmed. --instruction, --instruction-file and
// --clear-instruction exclude each other, and `proj db` prints the same usage as `project
// database`.
TEST(ProjectDatabaseCommand, UsageErrorsStopBeforeTheHandler) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"project", "db", "list"}, "--project <PROJECT>"},
      {{"project", "db", "list", "--project", ""}, "must not be empty"},
      {{"project", "db", "get", "db1", "--project", " \t"}, "must not be empty"},
      {{"project", "db", "list", "--project", "p1", "--page-size", "0"}, "--page-size"},
      {{"project", "db", "list", "--project", "p1", "--page-size", "101"}, "--page-size"},
      {{"project", "db", "create", "--project", "p1", "--name", "n"}, "--datasource"},
      {{"project", "db", "create", "--project", "p1", "--datasource", "d"}, "--name <NAME>"},
      {{"project", "db", "create", "--project", "p1", "--datasource", " ", "--name", "n"},
       "must not be empty"},
      {{"project", "db", "create", "--project", "p1", "--datasource", "d", "--name", "n",
        "--instruction", " "},
       "must not be empty"},
      {{"project", "db", "update", "db1", "--project", "p1", "--name", ""}, "must not be empty"},
      {{"project", "db", "create", "--project", "p1", "--datasource", "d", "--name", "n",
        "--instruction", "x", "--instruction-file", "f"},
       "cannot be used with"},
      {{"project", "db", "update", "db1", "--project", "p1", "--clear-instruction",
        "--instruction", "x"},
       "cannot be used with"},
      {{"project", "db", "update", "db1", "--project", "p1", "--instruction-file", "f",
        "--clear-instruction"},
       "cannot be used with"},
      {{"project", "db", "get", "--project", "p1"}, "<DATABASE_ID>"},
      {{"project", "database"}, "Usage: tessavorin project database [OPTIONS] <COMMAND>"},
      {{"proj", "db"}, "Usage: tessavorin project database [OPTIONS] <COMMAND>"},
  };
  run_usage_cases(cases);
}

}  // namespace
