// `tessavorin datasource` against the fake service: the request each command sends and what it
// prints, the workspace it acts in, the edits of `annotate` (from flags, inline, a file or
// standard input), and that main's local checks run before any configuration is read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::Reply;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using tessavorin::testing::UsageCase;

// Every request in this file that uses the remembered workspace goes under this path. The default
// login remembers `w-mem` for profile `default`, as `write_batches` shows, and the delete case
// prints that workspace back.
constexpr const char* kDatasources = "/api/v3/workspaces/w-mem/db-datasources";
const std::string kD1 = std::string(kDatasources) + "/d1";

// A datasource as the service may send it: out of order, a counter in a string, versions as a
// number, an empty string and a boolean, and members the client does not know (one null).
const std::string kDsReply =
    R"({"updated_at":"2026-02-01","building_version":42,"zeta":null,"id":"d1",)"
    R"("schemas":["public"],"database_count":" 3 ","build_version":"","data_version":true,)"
    R"("name":"orders db","status":"ready","db_connection_id":"c1"})";
// The expected pretty print of `kDsReply`, indented by two spaces. Known members come in a fixed
// order whatever order they arrived in. The string " 3 " becomes the number 3 and the number 42
// becomes the string "42". The boolean `data_version` disappears, the empty `build_version` stays,
// and the unknown `zeta` follows the known members with its null.
const std::string kDsOut = R"({
  "id": "d1",
  "name": "orders db",
  "schemas": [
    "public"
  ],
  "db_connection_id": "c1",
  "database_count": 3,
  "build_version": "",
  "building_version": "42",
  "updated_at": "2026-02-01",
  "status": "ready",
  "zeta": null
})";

// Values that cannot be read are dropped rather than failing the command: a count of 2.5 is not a
// whole number and a null version holds nothing. That leaves only the id in the output.
const std::string kBareDsReply = R"({"id":"d2","database_count":2.5,"building_version":null})";
const std::string kBareDsOut = "{\n  \"id\": \"d2\"\n}";

// No trailing `Error:` cause lines follow: the whole stderr is these three lines, and they name
// the profile the default login uses.
const std::string kNoDatasourceWorkspace =
    "Error: no workspace given and none remembered for profile `default`\n"
    "pick one to reuse:  tessavorin workspace use\n"
    "or name it here:    --workspace <id>\n";

// Only the tail of the message: `batch_error` puts the option name (`--edits` or `--edits-file`)
// in front of it.
const std::string kNotABatch =
    " must be a JSON array of edits, each with `target` (`table` or `column`), `table_name`, "
    "`column_name` for a column, and `comment` and/or `embedding_enabled`";

// A batch of `count` table edits, each with a comment.
std::string table_batch(std::size_t count) {
  // With a count of 0 this returns "[]", which is the empty batch that annotate rejects.
  std::string text = "[";
  for (std::size_t k = 0; k < count; ++k) {
    // The comma goes before every edit but the first. For a count of 2 this gives
    // `[{..."t0"...},{..."t1"...}]`.
    if (k > 0) text += ",";
    // The doubled braces are fmt's escape for literal braces; only `{}` takes the index. This
    // gives each edit a distinct table name, t0, t1 and so on.
    text += fmt::format(R"({{"target":"table","table_name":"t{}","comment":"c"}})", k);
  }
  return text + "]";
}

// The same three edits given in a loose form: members out of order, a leading space, and newlines
// between edits and at the end. One edit is a table, one sets a column's indexing, and one sets a
// column's schema and an empty comment.
const std::string kThreeEdits =
    R"([{"comment":"One row per order","table_name":"orders","target":"table"},)"
    "\n"
    R"( {"target":"column","table_name":"orders","column_name":"status","embedding_enabled":true},)"
    R"({"target":"column","schema_name":"s","table_name":"o","column_name":"c","comment":""}])"
    "\n";
// How `kThreeEdits` must arrive at the service. It is compact and wrapped in `items`, and each
// edit's members are reordered to target, table_name, column_name, schema_name, comment,
// embedding_enabled. The empty comment is kept, not dropped.
const std::string kThreeEditsBody =
    R"({"items":[{"target":"table","table_name":"orders","comment":"One row per order"},)"
    R"({"target":"column","table_name":"orders","column_name":"status","embedding_enabled":true},)"
    R"({"target":"column","table_name":"o","column_name":"c","schema_name":"s","comment":""}]})";

// Each case gives a name, the arguments, the fake reply, the one request expected, the exit
// status, stdout and stderr. The cases below follow that field order.
TEST(DatasourceCommand, SendsOneRequestAndPrintsTheResult) {
  // In the second case, the query keys come out in one order whatever order the flags were given
  // in. Query values encode a space as `+` and `&` as `%26`. The workspace path segment encodes a
  // space as `%20` and a slash as `%2F`. A string total becomes a number, and missing items become
  // an empty list.
  const std::vector<Case> cases = {
      {"list without options sends no query; undeclared list members are dropped",
       {"datasource", "list"},
       Reply::envelope_text(R"({"extra":1,"items":[)" + kDsReply + "," + kBareDsReply + "]}"),
       Expected{"GET", kDatasources, ""},
       0,
       "{\n  \"items\": [\n" + indent(kDsOut) + ",\n" + indent(kBareDsOut) + "\n  ]\n}\n",
       ""},
      {"list through the alias with every option, in a fixed order; an empty name is sent",
       {"ds", "list", "--continuation-token", "t&1", "--page-size", "5", "--name", "",
        "--connection", "c 1", "--workspace", "w 1/x"},
       Reply::envelope_text(R"({"total":"7","continuation_token":"next"})"),
       Expected{"GET",
                "/api/v3/workspaces/w%201%2Fx/db-datasources?db_connection_id=c+1&name_fuzzy=&"
                "page_size=5&continuation_token=t%261",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 7,\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"create with the required options wraps the schema in a list",
       {"datasource", "create", "--connection", "c1", "--schema", "public", "--name", "n"},
       Reply::envelope_text(kDsReply),
       Expected{"POST", kDatasources, R"({"schemas":["public"],"name":"n","db_connection_id":"c1"})"},
       0,
       kDsOut + "\n",
       ""},
      {"create with every option, members in a fixed order",
       {"datasource", "create", "--table-filter", "^o", "--custom-id", "cid", "--description", "",
        "--name", " n ", "--schema", "s", "--connection", "c1"},
       Reply::envelope_text(kBareDsReply),
       Expected{"POST", kDatasources,
                R"({"schemas":["s"],"name":" n ","description":"","db_connection_id":"c1",)"
                R"("custom_id":"cid","table_filter_rule":"^o"})"},
       0,
       kBareDsOut + "\n",
       ""},
      {"get keeps a slash and a space inside one segment",
       {"datasource", "get", "d 1/2"},
       Reply::envelope_text(kDsReply),
       Expected{"GET", std::string(kDatasources) + "/d%201%2F2", ""},
       0,
       kDsOut + "\n",
       ""},
      {"get by custom id: the same path with the query",
       {"datasource", "get", "cid", "--by-custom-id"},
       Reply::envelope_text(kBareDsReply),
       Expected{"GET", std::string(kDatasources) + "/cid?by_custom_id=true", ""},
       0,
       kBareDsOut + "\n",
       ""},
      {"update with an empty description sends only that",
       {"datasource", "update", "d1", "--description", ""},
       Reply::envelope_text(kBareDsReply),
       Expected{"PATCH", kD1, R"({"description":""})"},
       0,
       kBareDsOut + "\n",
       ""},
      {"update with every option",
       {"datasource", "update", "d1", "--table-filter", ".*", "--description", "d", "--name", "n"},
       Reply::envelope_text(kBareDsReply),
       Expected{"PATCH", kD1, R"({"name":"n","description":"d","table_filter_rule":".*"})"},
       0,
       kBareDsOut + "\n",
       ""},
      {"delete prints the id as typed and the workspace; the data is not read",
       {"datasource", "delete", "a b"},
       Reply::envelope_text(R"({"anything":[1]})"),
       Expected{"DELETE", std::string(kDatasources) + "/a%20b", ""},
       0,
       "Deleted datasource `a b` in workspace `w-mem`\n",
       ""},
      {"build posts an empty object and does not wait",
       {"datasource", "build", "d1"},
       Reply::envelope_text(R"("queued")"),
       Expected{"POST", kD1 + "/build", "{}"},
       0,
       "Started an index build for datasource `d1`; `tessavorin datasource get d1 --workspace "
       "w-mem` shows `building_version` until it finishes\n",
       ""},
      {"tables with a name filter",
       {"datasource", "tables", "d1", "--name", "or d"},
       Reply::envelope_text(
           R"({"items":[{"table_type":"BASE TABLE","rows":9,"table_name":"orders","comment":null}],)"
           R"("total":1})"),
       Expected{"GET", kD1 + "/tables?name_fuzzy=or+d", ""},
       0,
       "{\n  \"items\": [\n    {\n      \"table_name\": \"orders\",\n      \"table_type\": \"BASE "
       "TABLE\",\n      \"rows\": 9\n    }\n  ],\n  \"total\": 1\n}\n",
       ""},
      {"tables without a filter sends no query",
       {"datasource", "tables", "d1"},
       Reply::envelope_text("{}"),
       Expected{"GET", kD1 + "/tables", ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"columns names the table in the query; lenient row limit, strict flag",
       {"datasource", "columns", "d1", "--table", "order items"},
       Reply::envelope_text(
           R"({"items":[{"max_embedding_rows":"1000","embedding_enabled":false,"column_name":"c",)"
           R"("data_type":"text","x":1}]})"),
       Expected{"GET", kD1 + "/columns?table_name=order+items", ""},
       0,
       "{\n  \"items\": [\n    {\n      \"column_name\": \"c\",\n      \"data_type\": \"text\",\n"
       "      \"embedding_enabled\": false,\n      \"max_embedding_rows\": 1000,\n      \"x\": 1\n"
       "    }\n  ]\n}\n",
       ""},
      {"annotate a table: an empty comment clears it",
       {"datasource", "annotate", "d1", "--table", "orders", "--comment", ""},
       Reply::envelope_text("null"),
       Expected{"PATCH", kD1 + "/schema-metadata",
                R"({"items":[{"target":"table","table_name":"orders","comment":""}]})"},
       0,
       "Applied 1 schema metadata edit(s) to datasource `d1`\n",
       ""},
      {"annotate a column's indexing",
       {"datasource", "annotate", "d1", "--embedding", "true", "--column", "status", "--table",
        "orders"},
       Reply::envelope_text(R"({"updated":1})"),
       Expected{"PATCH", kD1 + "/schema-metadata",
                R"({"items":[{"target":"column","table_name":"orders","column_name":"status",)"
                R"("embedding_enabled":true}]})"},
       0,
       "Applied 1 schema metadata edit(s) to datasource `d1`\n",
       ""},
      {"annotate a column with everything",
       {"datasource", "annotate", "d1", "--table", "t", "--column", "c", "--schema", "s",
        "--comment", "x", "--embedding", "false"},
       Reply::envelope_text("[]"),
       Expected{"PATCH", kD1 + "/schema-metadata",
                R"({"items":[{"target":"column","table_name":"t","column_name":"c",)"
                R"("schema_name":"s","comment":"x","embedding_enabled":false}]})"},
       0,
       "Applied 1 schema metadata edit(s) to datasource `d1`\n",
       ""},
      {"annotate with an inline batch",
       {"datasource", "annotate", "d1", "--edits", kThreeEdits},
       Reply::envelope_text("{}"),
       Expected{"PATCH", kD1 + "/schema-metadata", kThreeEditsBody},
       0,
       "Applied 3 schema metadata edit(s) to datasource `d1`\n",
       ""},
  };
  // The runner checks the request the fake service received and the process output against each
  // case.
  run_request_cases(cases);
}

// These cases need files or standard input, so they go through flow cases, which take routes,
// setup and stdin rather than one reply.
TEST(DatasourceCommand, ReadsBatchesFromFilesAndStandardInput) {
  // A case that supplies `setup` does without the default login, which is why the no-login cases
  // pass an empty one. This setup therefore logs in itself before writing the batch files.
  const auto write_batches = [](Cli& cli, const std::string& base) {
    cli.login(base, tessavorin::testing::kRequestCaseKey, "default", "w-mem");
    cli.write_file("three.json", kThreeEdits);
    // This is exactly the 200-edit limit. The 201-edit batch in
    // `LocalChecksComeBeforeTheConfiguration` is refused.
    cli.write_file("many.json", table_batch(200));
  };
  // The body the service must receive for the 200 edits, with all of them in a single `items`
  // array rather than split across requests.
  const std::string many_body = R"({"items":)" + table_batch(200) + "}";
  // The standard input case gives no setup, so it keeps the default login. It reads the batch from
  // `stdin_data` through the `-` path.
  const std::vector<FlowCase> cases = {
      {.name = "a file",
       .args = {"datasource", "annotate", "d1", "--edits-file", "three.json"},
       .routes = {{"PATCH", kD1 + "/schema-metadata", Reply::envelope_text("{}")}},
       .requests = {{"PATCH", kD1 + "/schema-metadata", kThreeEditsBody}},
       .out = "Applied 3 schema metadata edit(s) to datasource `d1`\n",
       .setup = write_batches},
      {.name = "standard input",
       .args = {"datasource", "annotate", "d1", "--edits-file", "-"},
       .routes = {{"PATCH", kD1 + "/schema-metadata", Reply::envelope_text("{}")}},
       .requests = {{"PATCH", kD1 + "/schema-metadata", kThreeEditsBody}},
       .out = "Applied 3 schema metadata edit(s) to datasource `d1`\n",
       .stdin_data = kThreeEdits},
      {.name = "200 edits go in one request",
       .args = {"datasource", "annotate", "d1", "--edits-file", "many.json"},
       .routes = {{"PATCH", kD1 + "/schema-metadata", Reply::envelope_text("{}")}},
       .requests = {{"PATCH", kD1 + "/schema-metadata", many_body}},
       .out = "Applied 200 schema metadata edit(s) to datasource `d1`\n",
       .setup = write_batches},
  };
  // The runner checks, for each case, every request the service received against `requests` and
  // stdout against `out`.
  run_flow_cases(cases);
}

// The workspace: a non-blank --workspace, else the profile's, else the environment's (trimmed);
// none at all fails with three lines and sends nothing, and a missing login fails first.
TEST(DatasourceCommand, ActsInTheResolvedWorkspace) {
  // The placeholder takes the workspace. The printed hint repeats the resolved workspace, so the
  // output shows which of the three sources won.
  const std::string build_line =
      "Started an index build for datasource `d1`; `tessavorin datasource get d1 --workspace "
      "{}` shows `building_version` until it finishes\n";
  // The route the fake service answers and the request the test expects share one path, so a
  // request sent to any other workspace gets no route and fails the case.
  const auto build_in = [](const std::string& workspace) {
    return std::pair(
        std::vector<tessavorin::testing::Route>{
            {"POST", "/api/v3/workspaces/" + workspace + "/db-datasources/d1/build",
             Reply::envelope_text("{}")}},
        std::vector<Expected>{
            {"POST", "/api/v3/workspaces/" + workspace + "/db-datasources/d1/build", "{}"}});
  };
  // Structured bindings split each pair, giving every case below its own routes and expected
  // requests.
  const auto [opt_routes, opt_requests] = build_in("w-opt");
  const auto [mem_routes, mem_requests] = build_in("w-mem");
  const auto [env_routes, env_requests] = build_in("w-env");
  // All three cases set `TESSAVORIN_WORKSPACE`, so the environment is present each time and only
  // the option and the profile decide whether it is used.
  const std::vector<FlowCase> cases = {
      {.name = "the option wins over the profile and the environment",
       .args = {"datasource", "build", "d1", "--workspace", "w-opt"},
       .routes = opt_routes,
       .requests = opt_requests,
       .out = fmt::format(fmt::runtime(build_line), "w-opt"),
       .env = {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {.name = "a blank option falls back to the profile",
       .args = {"datasource", "build", "d1", "--workspace", " "},
       .routes = mem_routes,
       .requests = mem_requests,
       .out = fmt::format(fmt::runtime(build_line), "w-mem"),
       .env = {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {.name = "the environment, trimmed, when the profile remembers none",
       .args = {"datasource", "build", "d1"},
       .routes = env_routes,
       .requests = env_requests,
       .out = fmt::format(fmt::runtime(build_line), "w-env"),
       .remembered = std::nullopt,
       .env = {{"TESSAVORIN_WORKSPACE", " w-env "}}},
  };
  // The second case shows that a blank `--workspace` counts as absent rather than as a workspace
  // named " ".
  run_flow_cases(cases);

  // Each argument list passes the local checks, so the only thing that can fail is workspace or
  // login resolution. The build entry also passes a blank `--workspace` to show it resolves
  // nothing.
  const std::vector<std::vector<std::string>> every_subcommand = {
      {"datasource", "list"},
      {"datasource", "create", "--connection", "c", "--schema", "s", "--name", "n"},
      {"datasource", "get", "d1"},
      {"datasource", "update", "d1", "--name", "n"},
      {"datasource", "delete", "d1"},
      {"datasource", "build", "d1", "--workspace", " "},
      {"datasource", "tables", "d1"},
      {"datasource", "columns", "d1", "--table", "t"},
      {"datasource", "annotate", "d1", "--table", "t", "--comment", "c"},
  };
  // Two failures are built for every subcommand, named by `args[1]` so a failing case shows which
  // subcommand broke.
  std::vector<FlowCase> unresolved;
  for (const auto& args : every_subcommand) {
    // There is no remembered workspace and no environment variable, and no routes are given, so
    // the run must fail with status 1 and the three-line message without reaching the service.
    unresolved.push_back({.name = "no workspace: " + args[1],
                          .args = args,
                          .status = 1,
                          .err = kNoDatasourceWorkspace,
                          .remembered = std::nullopt});
    // The environment does supply a workspace here, but the empty setup skips the login. The
    // credentials error must still come out, and it is not a workspace error.
    unresolved.push_back({.name = "no login: " + args[1],
                          .args = args,
                          .status = 1,
                          .err = "Error: resolve API credentials\n\nCaused by:\n"
                                 "    not logged in; run `tessavorin auth login`\n",
                          .env = {{"TESSAVORIN_WORKSPACE", "w-env"}},
                          .setup = [](Cli&, const std::string&) {}});
  }
  // Runs all 18 unresolved cases, two for each of the nine subcommands.
  run_flow_cases(unresolved);
}

// Every operation below receives the same 404 refusal. Each must print its own context line above
// the same cause block.
TEST(DatasourceCommand, FailuresNameTheOperation) {
  const auto refused = Reply::api_error(404, "NOT_FOUND", "no such datasource");
  // The cause block shows three indented lines: the service's message with its code in brackets,
  // the HTTP status line, and the raw response body.
  const std::string detail =
      "    no such datasource [NOT_FOUND]\n"
      "    HTTP 404 Not Found\n"
      "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no such datasource\","
      "\"data\":null}\n";
  // Pairs the arguments of one command with the request it sends and the context line its error
  // must start with.
  struct Operation {
    std::vector<std::string> args;
    Expected request;
    std::string context;
  };
  // The contexts differ in detail. The list names the workspace, create names no id, a custom-id
  // get says so, and columns names both the table and the datasource.
  const std::vector<Operation> operations = {
      {{"datasource", "list"}, {"GET", kDatasources, ""}, "list datasources in workspace `w-mem`"},
      {{"datasource", "create", "--connection", "c", "--schema", "s", "--name", "n"},
       {"POST", kDatasources, R"({"schemas":["s"],"name":"n","db_connection_id":"c"})"},
       "create datasource"},
      {{"datasource", "get", "d1"}, {"GET", kD1, ""}, "get datasource `d1`"},
      {{"datasource", "get", "d1", "--by-custom-id"},
       {"GET", kD1 + "?by_custom_id=true", ""},
       "get datasource by custom_id `d1`"},
      {{"datasource", "update", "d1", "--name", "n"},
       {"PATCH", kD1, R"({"name":"n"})"},
       "update datasource `d1`"},
      {{"datasource", "delete", "d1"}, {"DELETE", kD1, ""}, "delete datasource `d1`"},
      {{"datasource", "build", "d1"}, {"POST", kD1 + "/build", "{}"}, "build datasource `d1`"},
      {{"datasource", "tables", "d1"},
       {"GET", kD1 + "/tables", ""},
       "list tables of datasource `d1`"},
      {{"datasource", "columns", "d1", "--table", "t"},
       {"GET", kD1 + "/columns?table_name=t", ""},
       "list columns of `t` in datasource `d1`"},
      {{"datasource", "annotate", "d1", "--table", "t", "--comment", "c"},
       {"PATCH", kD1 + "/schema-metadata",
        R"({"items":[{"target":"table","table_name":"t","comment":"c"}]})"},
       "edit schema metadata of datasource `d1`"},
  };
  // Each operation becomes a request case that still expects its request to be sent, then exits 1
  // with empty stdout and the context over the shared detail.
  std::vector<Case> cases;
  for (const auto& op : operations) {
    cases.push_back({op.context, op.args, refused, op.request, 1, "",
                     "Error: " + op.context + "\n\nCaused by:\n" + detail});
  }
  // The guard message shows the path before any request is made, with the `..` or `.` segment left
  // unencoded.
  const std::string guard =
      "refusing to request `{}`: an id is empty, `.` or `..`, which would address a different "
      "resource\n";
  // Reply and request are both nullopt, so nothing is sent. The path is refused before any request
  // goes out, and the error still carries the operation's context.
  cases.push_back({"the path guard refuses a datasource id `..`",
                   {"datasource", "build", ".."},
                   std::nullopt,
                   std::nullopt,
                   1,
                   "",
                   "Error: build datasource `..`\n\nCaused by:\n    " +
                       fmt::format(fmt::runtime(guard), std::string(kDatasources) + "/../build")});
  // The guard covers the workspace segment as well as ids.
  cases.push_back({"the path guard refuses a workspace `.`",
                   {"datasource", "list", "--workspace", "."},
                   std::nullopt,
                   std::nullopt,
                   1,
                   "",
                   "Error: list datasources in workspace `.`\n\nCaused by:\n    " +
                       fmt::format(fmt::runtime(guard), "/api/v3/workspaces/./db-datasources")});
  // `embedding_enabled` must be a real boolean, though `max_embedding_rows` accepts a string in
  // the columns case above. The error gives the full URL, the decode error, the status line and
  // the body as received.
  cases.push_back({"a strict member of the wrong type",
                   {"datasource", "columns", "d1", "--table", "t"},
                   Reply::envelope_text(R"({"items":[{"embedding_enabled":"true"}]})"),
                   Expected{"GET", kD1 + "/columns?table_name=t", ""},
                   1,
                   "",
                   "Error: list columns of `t` in datasource `d1`\n\nCaused by:\n"
                   "    unexpected API data from {base}" + kD1 +
                       "/columns?table_name=t: invalid type: string, expected a boolean\n"
                       "    HTTP 200 OK\n"
                       "    {\"success\":true,\"data\":{\"items\":[{\"embedding_enabled\":"
                       "\"true\"}]}}\n"});
  // A datasource reply that is a JSON array and not an object fails decoding. The error names the
  // array as a sequence and the expected struct.
  cases.push_back({"a datasource that is no object",
                   {"datasource", "get", "d1"},
                   Reply::envelope_text("[]"),
                   Expected{"GET", kD1, ""},
                   1,
                   "",
                   "Error: get datasource `d1`\n\nCaused by:\n"
                   "    unexpected API data from {base}" + kD1 +
                       ": invalid type: sequence, expected struct DbDatasource\n"
                       "    HTTP 200 OK\n"
                       "    {\"success\":true,\"data\":[]}\n"});
  // Null items fail with an error, though missing items print as an empty list in the tables case.
  // The expected cause has no status or body lines.
  cases.push_back({"a list whose items are null",
                   {"datasource", "list"},
                   Reply::envelope_text(R"({"items":null})"),
                   Expected{"GET", kDatasources, ""},
                   1,
                   "",
                   "Error: list datasources in workspace `w-mem`\n\nCaused by:\n"
                   "    unexpected API data from {base}" + std::string(kDatasources) +
                       ": invalid type: null, expected a sequence\n",
                   "w-mem",
                   {},
                   true});
  // The runner checks each case, the 10 refusals and the four single failures alike, against the
  // request the fake service received and the process output.
  run_request_cases(cases);
}

// Main's local checks and the edits come before the configuration: these runs have a broken
// config.toml, and their only failure is their own.
TEST(DatasourceCommand, LocalChecksComeBeforeTheConfiguration) {
  // The config file cannot be parsed as TOML. Any case that read the configuration would fail with
  // a configuration error and not with the check it exists to show.
  const auto broken_config = [](Cli& cli, const std::string&) {
    // The empty batch file tests "holds no edits". The third file holds a byte that is not valid
    // UTF-8.
    cli.write_file(cli.config_file(), "this is [not toml");
    cli.write_file("empty.json", "[]\n");
    cli.write_file("latin1.json", "[{\"target\":\"table\",\"table_name\":\"caf\xe9\"}]");
  };
  // `stdin_data` defaults to empty, so only the two standard-input checks need to give it.
  struct Check {
    std::string name;
    std::vector<std::string> args;  // after `datasource annotate d1`, unless `update`
    std::string err;
    std::string stdin_data = {};
  };
  const auto batch_error = [](const std::string& label, const std::string& cause) {
    return "Error: " + label + kNotABatch + "\n\nCaused by:\n    " + cause + "\n";
  };
  // The batch errors give the position of the fault in the JSON text. A duplicate member is an
  // error rather than a silent overwrite, and an array is required even for one edit.
  const std::vector<Check> checks = {
      {"an update that changes nothing",
       {"update"},
       "Error: nothing to update: pass at least one of --name, --description, --table-filter\n"},
      {"a table edit without a comment",
       {"--table", "t", "--schema", "s"},
       "Error: nothing to change: pass --comment, or --embedding together with --column\n"},
      {"a column edit that changes nothing",
       {"--table", "t", "--column", "c"},
       "Error: nothing to change: pass --comment, or --embedding together with --column\n"},
      {"an unknown variant",
       {"--edits", R"([{"target":"view","table_name":"t","comment":"c"}])"},
       batch_error("--edits",
                   "unknown variant `view`, expected `table` or `column` at line 1 column 17")},
      {"an unknown member",
       {"--edits", R"([{"target":"table","table_name":"t","note":"c"}])"},
       batch_error("--edits",
                   "unknown field `note`, expected one of `table_name`, `schema_name`, `comment` "
                   "at line 1 column 42")},
      {"a duplicate member",
       {"--edits", R"([{"target":"table","target":"table"}])"},
       batch_error("--edits", "duplicate field `target` at line 1 column 27")},
      {"a missing member",
       {"--edits", R"([{"target":"column","table_name":"t","comment":"c"}])"},
       batch_error("--edits", "missing field `column_name` at line 1 column 51")},
      {"trailing text, from standard input",
       {"--edits-file", "-"},
       batch_error("--edits-file", "trailing characters at line 2 column 1"),
       "[{\"target\":\"table\",\"table_name\":\"t\",\"comment\":\"c\"}]\n,"},
      {"not an array",
       {"--edits", R"({"target":"table","table_name":"t","comment":"c"})"},
       batch_error("--edits", "invalid type: map, expected a sequence at line 1 column 0")},
      {"an empty batch from a file",
       {"--edits-file", "empty.json"},
       "Error: --edits-file holds no edits\n"},
      {"too many edits",
       {"--edits", table_batch(201)},
       "Error: --edits holds 201 edits; one request takes at most 200\n"},
      {"an edit that changes nothing",
       {"--edits", R"([{"target":"table","table_name":"a","comment":"c"},)"
                   R"({"target":"table","table_name":"b","comment":null}])"},
       "Error: --edits: edit 1 changes nothing (give it `comment` or `embedding_enabled`)\n"},
      {"an edits file that is not UTF-8",
       {"--edits-file", "latin1.json"},
       "Error: read edits file latin1.json\n\nCaused by:\n    not valid UTF-8\n"},
      {"standard input that is not UTF-8",
       {"--edits-file", "-"},
       "Error: read edits file from standard input\n\nCaused by:\n    not valid UTF-8\n",
       "[\xff]"},
  };
  // Every check uses the broken configuration, so passing one proves the failure came before the
  // configuration was read.
  std::vector<FlowCase> cases;
  for (const auto& c : checks) {
    // Only the check whose arguments are exactly `{"update"}` runs `datasource update d1` with no
    // options. Every other check appends its arguments to `datasource annotate d1`.
    std::vector<std::string> args = {"datasource", "update", "d1"};
    if (c.args != std::vector<std::string>{"update"}) {
      args = {"datasource", "annotate", "d1"};
      args.insert(args.end(), c.args.begin(), c.args.end());
    }
    cases.push_back({.name = c.name,
                     .args = args,
                     .status = 1,
                     .err = c.err,
                     .stdin_data = c.stdin_data,
                     .setup = broken_config});
  }
  // Only the prefix of stderr is compared, so the text of the cause under it is left open.
  cases.push_back({.name = "a missing edits file",
                   .args = {"datasource", "annotate", "d1", "--edits-file", "missing.json"},
                   .status = 1,
                   .err = "Error: read edits file missing.json\n\nCaused by:\n",
                   .err_is_prefix = true,
                   .setup = broken_config});
  // With good input the same broken configuration is what fails.
  cases.push_back({.name = "a good batch reaches the configuration",
                   .args = {"datasource", "annotate", "d1", "--edits", kThreeEdits},
                   .status = 1,
                   .err = "Error: resolve API credentials\n\nCaused by:\n",
                   .err_is_prefix = true,
                   .setup = broken_config});
  // The last case proves the broken configuration is real. With every local check passed, the
  // credentials step is what fails.
  run_flow_cases(cases);
}

TEST(DatasourceCommand, UsageErrors) {
  // Each case gives arguments and a piece of text the usage error must contain. These are
  // argument-parser errors, such as conflicting batch and single-edit flags, a blank value, a page
  // size outside 1 to 100, a custom id over 255 characters or with the reserved prefix, and an
  // `--embedding` value that must be exactly `true` or `false`.
  const std::vector<UsageCase> cases = {
      {{"datasource"}, "Manage database datasources: one indexed schema of a connection, in a "
                       "workspace"},
      {{"datasource", "annotate", "d1"}, "--table <TABLE>"},
      {{"datasource", "annotate", "d1", "--table", "t", "--edits", "[]"}, "cannot be used"},
      {{"datasource", "annotate", "d1", "--table", "t", "--edits-file", "-"}, "cannot be used"},
      {{"datasource", "annotate", "d1", "--edits", "[]", "--edits-file", "-"}, "cannot be used"},
      {{"datasource", "annotate", "d1", "--column", "c", "--edits", "[]"}, "--table <TABLE>"},
      {{"datasource", "annotate", "d1", "--schema", "s", "--edits", "[]"}, "--table <TABLE>"},
      {{"datasource", "annotate", "d1", "--comment", "c", "--edits", "[]"}, "--table <TABLE>"},
      {{"datasource", "annotate", "d1", "--table", "t", "--embedding", "true"},
       "--column <COLUMN>"},
      {{"datasource", "annotate", "d1", "--table", "t", "--column", "c", "--embedding", "True"},
       "[possible values: true, false]"},
      {{"datasource", "annotate", "d1", "--table", "t", "--column", "c", "--embedding", "yes"},
       "invalid value 'yes'"},
      {{"datasource", "annotate", "d1", "--table", " "}, "must not be empty"},
      {{"datasource", "annotate", "d1", "--edits-file", ""}, "--edits-file <PATH>"},
      {{"datasource", "create", "--schema", "s", "--name", "n"}, "--connection <CONNECTION_ID>"},
      {{"datasource", "create", "--connection", "c", "--schema", " ", "--name", "n"},
       "must not be empty"},
      {{"datasource", "create", "--connection", "c", "--schema", "s", "--name", "n",
        "--custom-id", std::string(256, 'x')},
       "must be at most 255 characters"},
      {{"datasource", "create", "--connection", "c", "--schema", "s", "--name", "n",
        "--custom-id", "_sys_a"},
       "the `_sys_` prefix is reserved"},
      {{"datasource", "list", "--page-size", "0"},
       "invalid value '0' for '--page-size <PAGE_SIZE>': must be from 1 to 100"},
      {{"datasource", "list", "--page-size", "101"},
       "invalid value '101' for '--page-size <PAGE_SIZE>': must be from 1 to 100"},
      {{"datasource", "list", "--connection", ""}, "must not be empty"},
      {{"datasource", "columns", "d1"}, "--table <TABLE>"},
      {{"datasource", "get", "a", "b"}, "unexpected argument"},
      {{"datasource", "update", "d1", "--table-filter", ""}, "must not be empty"},
  };
  // In `run_usage_cases`, only the listed fragment of each error is matched.
  run_usage_cases(cases);
}

TEST(DatasourceCommand, HelpListsTheSubcommandsAndTheBatchForm) {
  Cli cli;
  // The group alone, with no subcommand, exits 2 and writes its help to stderr.
  const auto group = cli.run({"datasource"});
  EXPECT_EQ(group.status, 2);
  // Each search starts from the previous match, so the subcommand names must appear in this order.
  // Each must also start an indented line, with two spaces before it and one after.
  std::size_t at = 0;
  for (const char* name : {"list", "create", "get", "update", "delete", "build", "tables",
                           "columns", "annotate"}) {
    const auto found = group.err.find(fmt::format("\n  {} ", name), at);
    ASSERT_NE(found, std::string::npos) << name << "\n" << group.err;
    // Keeping `at` at the match rather than past it still works, since no name below is found at
    // the same position as the one before.
    at = found;
  }
  // Asked through the `ds` alias, `--help` exits 0 and goes to stdout, unlike the bare group.
  const auto annotate = cli.run({"ds", "annotate", "--help"});
  EXPECT_EQ(annotate.status, 0);
  // The help must show a sample batch with one table edit and one column edit on one line, with a
  // space after each comma between members.
  EXPECT_NE(annotate.out.find(
                R"([{"target":"table","table_name":"orders","comment":"One row per order"}, )"
                R"({"target":"column","table_name":"orders","column_name":"status", )"
                R"("embedding_enabled":true}])"),
            std::string::npos)
      << annotate.out;
  EXPECT_NE(annotate.out.find("--embedding <true|false>"), std::string::npos) << annotate.out;
}

}  // namespace
