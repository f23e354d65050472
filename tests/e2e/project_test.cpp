// `tessavorin project` against the fake service: the request each subcommand sends, what it
// prints, how replies are read, which workspace it acts in, and the command lines refused
// before anything is sent.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FlowCase;
using tessavorin::testing::Reply;
using tessavorin::testing::indent;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Path of project p1 in the default workspace w-mem. It is a const char*, so appending to it needs
// std::string(kItemPath) first, as in the by-custom-id failure case.
constexpr const char* kItemPath = "/api/v3/workspaces/w-mem/projects/p1";

// A project as the service sends it: out of order, with a null member, members the client does
// not know (dropped), attached entries with and without their optional members, and metadata
// whose objects are out of order at every depth.
const std::string kProjectJson =
    R"({"zeta":1,"updated_at":"t2","metadata":{"b":{"z":1,"a":[{"y":1,"x":2}]},"a":null},)"
    R"("opendata":[{"name":"Finance","id":"fin","extra":1},{"id":"research/academic"}],)"
    R"("name":"Core","id":"p1","custom_id":"core-1","workspace_id":"w-mem","description":null,)"
    R"("created_at":"t1"})";
// Printing of kProjectJson. Keys come in fixed order and zeta is dropped, while a null description
// still prints. Each opendata entry keeps only id, name and description, with null for the ones
// missing, so extra is gone. Metadata is kept whole but sorted at every depth, including objects
// inside arrays, so y/x becomes x/y and b's members a/z.
const std::string kProjectOut = R"({
  "id": "p1",
  "name": "Core",
  "description": null,
  "opendata": [
    {
      "id": "fin",
      "name": "Finance",
      "description": null
    },
    {
      "id": "research/academic",
      "name": null,
      "description": null
    }
  ],
  "metadata": {
    "a": null,
    "b": {
      "a": [
        {
          "x": 2,
          "y": 1
        }
      ],
      "z": 1
    }
  },
  "custom_id": "core-1",
  "workspace_id": "w-mem",
  "created_at": "t1",
  "updated_at": "t2"
})";

// A project with only its required members: every other key prints, as null or [].
const std::string kBareProjectJson = R"({"id":"p2","name":""})";
// Expected printing of the bare project, with metadata filled in from the caller. The caller's
// text must already carry the indentation of its depth, as the metadata array case shows. The
// default "null" matches a reply with no metadata at all.
std::string bare_out(const std::string& metadata = "null") {
  return "{\n  \"id\": \"p2\",\n  \"name\": \"\",\n  \"description\": null,\n"
         "  \"opendata\": [],\n  \"metadata\": " +
         metadata +
         ",\n  \"custom_id\": null,\n  \"workspace_id\": null,\n  \"created_at\": null,\n"
         "  \"updated_at\": null\n}";
}

// Statistics with unknown members at the top and inside document_status, one nested unknown
// object, a zero count and the largest u64 value.
const std::string kStatsJson =
    R"({"zz":[1],"document_status":{"running":2,"okay":5,"pending":0,"error":1,"stuck":3,)"
    R"("a":{"d":1,"c":2}},"database_status":{"okay":18446744073709551615},"database_count":1,)"
    R"("document_count":8,"alpha":null})";
// Known counts print first, in the client's order, then unknown members sorted by name: alpha,
// then zz. Inside document_status, pending, running, okay and error come first, followed by the
// unknown a and stuck, sorted, with a's own members sorted to c then d. The zero count prints as 0
// and is not left out.
const std::string kStatsOut = R"({
  "document_count": 8,
  "database_count": 1,
  "document_status": {
    "pending": 0,
    "running": 2,
    "okay": 5,
    "error": 1,
    "a": {
      "c": 2,
      "d": 1
    },
    "stuck": 3
  },
  "database_status": {
    "okay": 18446744073709551615
  },
  "alpha": null,
  "zz": [
    1
  ]
})";

// Same text as the document group's message, because both groups resolve the workspace the same
// way.
const std::string kNoProjectWorkspace =
    "Error: no workspace given and none remembered for profile `default`\n"
    "pick one to reuse:  tessavorin workspace use\n"
    "or name it here:    --workspace <id>\n";

// The list cases show that page_size 0 and the u32 maximum are both sent as given, and that query
// keys keep the fixed order. A / in the workspace becomes %2F and = in a token %3D. Create keeps
// blanks and quotes in texts. For opendata, each comma-separated id is trimmed but duplicates
// stay, and the body key is industry_ids.
TEST(ProjectCommand, SendsOneRequestAndPrintsTheResult) {
  const std::vector<Case> cases = {
      {"list in the remembered workspace drops total and unknown members",
       {"project", "list"},
       Reply::envelope_text(R"({"total":3,"other":true,"items":[)" + kProjectJson + "," +
                            kBareProjectJson + "]}"),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects", ""},
       0,
       "{\n  \"items\": [\n" + indent(kProjectOut) + ",\n" + indent(bare_out()) +
           "\n  ],\n  \"continuation_token\": null\n}\n",
       ""},
      {"list with every option, in a fixed order",
       {"proj", "list", "--name", "n x", "--continuation-token", "c=1", "--page-size", "0",
        "--workspace", "w 1/2"},
       Reply::envelope_text(R"({"continuation_token":"next"})"),
       Expected{"GET",
                "/api/v3/workspaces/w%201%2F2/projects?page_size=0&continuation_token=c%3D1&"
                "name_fuzzy=n+x",
                ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list sends empty option values as empty values",
       {"project", "list", "--name", "", "--continuation-token", "", "--page-size",
        "4294967295"},
       Reply::envelope_text(R"({"items":[]})"),
       Expected{"GET",
                "/api/v3/workspaces/w-mem/projects?page_size=4294967295&continuation_token=&"
                "name_fuzzy=",
                ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n",
       ""},
      {"create with empty name and custom id sends them as empty texts",
       {"project", "create", "--name", "", "--custom-id", ""},
       Reply::envelope_text(kBareProjectJson),
       Expected{"POST", "/api/v3/workspaces/w-mem/projects", R"({"name":"","custom_id":""})"},
       0,
       bare_out() + "\n",
       ""},
      {"create with every option keeps blanks and duplicate opendata ids",
       {"project", "create", "--opendata-ids", " research/academic , fin,fin", "--description",
        " d ", "--custom-id", " c\"1 ", "--name", " N ", "--workspace", "w2"},
       Reply::envelope_text(kProjectJson),
       Expected{"POST", "/api/v3/workspaces/w2/projects",
                R"({"name":" N ","custom_id":" c\"1 ","description":" d ",)"
                R"("industry_ids":["research/academic","fin","fin"]})"},
       0,
       kProjectOut + "\n",
       ""},
      {"get keeps a slash inside one segment",
       {"project", "get", "p/1?x"},
       Reply::envelope_text(kProjectJson),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p%2F1%3Fx", ""},
       0,
       kProjectOut + "\n",
       ""},
      {"get by custom id",
       {"project", "get", "--by-custom-id", "core 1"},
       Reply::envelope_text(kBareProjectJson),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/core%201?by_custom_id=true", ""},
       0,
       bare_out() + "\n",
       ""},
      {"update with no option sends an empty object",
       {"project", "update", "p1"},
       Reply::envelope_text(kBareProjectJson),
       Expected{"PATCH", kItemPath, "{}"},
       0,
       bare_out() + "\n",
       ""},
      {"update with only a name leaves the opendata alone",
       {"project", "update", "p1", "--name", ""},
       Reply::envelope_text(kBareProjectJson),
       Expected{"PATCH", kItemPath, R"({"name":""})"},
       0,
       bare_out() + "\n",
       ""},
      {"update that clears the opendata",
       {"project", "update", "p1", "--clear-opendata"},
       Reply::envelope_text(kBareProjectJson),
       Expected{"PATCH", kItemPath, R"({"industry_ids":[]})"},
       0,
       bare_out() + "\n",
       ""},
      {"update with every value option",
       {"project", "update", "p1", "--opendata-ids", "b,a", "--description", "", "--name", "N",
        "--workspace", "w2"},
       Reply::envelope_text(kProjectJson),
       Expected{"PATCH", "/api/v3/workspaces/w2/projects/p1",
                R"({"name":"N","description":"","industry_ids":["b","a"]})"},
       0,
       kProjectOut + "\n",
       ""},
      {"delete prints one line naming the id and the workspace",
       {"project", "delete", "p 1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v3/workspaces/w-mem/projects/p%201", ""},
       0,
       "Deleted project `p 1` in workspace `w-mem`\n",
       ""},
      {"delete accepts any data in a successful reply",
       {"project", "delete", "p1", "--workspace", "w2"},
       Reply::envelope_text(R"({"deleted":[1,"x"]})"),
       Expected{"DELETE", "/api/v3/workspaces/w2/projects/p1", ""},
       0,
       "Deleted project `p1` in workspace `w2`\n",
       ""},
      {"stats keeps unknown members after the counts, at each level",
       {"project", "stats", "p1"},
       Reply::envelope_text(kStatsJson),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p1/statistics", ""},
       0,
       kStatsOut + "\n",
       ""},
      {"statistics through both aliases, null counts and statuses left out",
       {"proj", "statistics", "p/1"},
       Reply::envelope_text(
           R"({"document_count":null,"document_status":null,)"
           R"("database_status":{"okay":null,"error":2}})"),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p%2F1/statistics", ""},
       0,
       "{\n  \"database_status\": {\n    \"error\": 2\n  }\n}\n",
       ""},
      {"statistics without any counter",
       {"project", "stats", "p1"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p1/statistics", ""},
       0,
       "{}\n",
       ""},
  };
  // Update sends only the options given, and --clear-opendata sends an empty industry_ids. Delete
  // names the workspace and ignores the reply data. Stats leaves out null counts and statuses
  // entirely instead of printing null, so a `{}` reply prints `{}`.
  run_request_cases(cases);
}

// One reply of `project get p1` (or of another subcommand) read as a record: printed as shown,
// or refused with the reader's message inside the exact report of an undecodable reply.
struct DecodeCase {
  // Case name as reported by the harness.
  std::string name;
  std::string data;  // the envelope's `data`, as raw JSON text
  std::string result;  // the output, or the reader's message when `fails`
  // Defaults to true, so a failing case lists only name, data and message. Cases that read
  // successfully pass false and give the expected output without its trailing newline.
  bool fails = true;
  // Command line run for this case; list and stats cases replace it together with context and
  // target.
  std::vector<std::string> args = {"project", "get", "p1"};
  // First line of the expected error. Get does not name the id here, while stats cases name it.
  std::string context = "get project";
  // Path the request must go to, also quoted in the error. Every decode command sends a GET.
  std::string target = kItemPath;
};

// Expands each decode case into a request case. The fake service answers 200 with data inside a
// success envelope. A successful case expects the printed record with a newline and empty stderr.
// A failing case expects exit status 1, empty stdout and the full undecodable report.
void run_decode_cases(const std::vector<DecodeCase>& cases) {
  std::vector<Case> runs;
  for (const auto& c : cases) {
    // The reply body as the error is expected to echo it. This assumes envelope_text wraps data
    // exactly this way, so data must be written compactly.
    const std::string body = R"({"success":true,"data":)" + c.data + "}";
    runs.push_back(Case{
        c.name, c.args, Reply::envelope_text(c.data), Expected{"GET", c.target, ""},
        c.fails ? 1 : 0, c.fails ? "" : c.result + "\n",
        c.fails ? "Error: " + c.context + "\n\nCaused by:\n    unexpected API data from {base}" +
                      c.target + ": " + c.result + "\n    HTTP 200 OK\n    " + body + "\n"
                : ""});
  }
  run_request_cases(runs);
}

// Each case feeds raw data to one reader and checks either the printed record or the reader's
// message.
TEST(ProjectCommand, ReadsRepliesAsRecords) {
  const std::string stats = "/api/v3/workspaces/w-mem/projects/p1/statistics";
  const std::string list = "/api/v3/workspaces/w-mem/projects";
  const std::vector<std::string> stats_args = {"project", "stats", "p1"};
  const std::vector<std::string> list_args = {"project", "list"};
  const std::string stats_context = "get statistics of project `p1`";
  // The older key industries is read as opendata, but sending both counts as a duplicate. Opendata
  // and items may be missing but not null. When both id and name are missing, id is the one
  // reported. Metadata accepts any JSON value. A count beyond u64 is read as floating point and
  // refused as such, and counts inside a status are checked like top-level ones.
  const std::vector<DecodeCase> cases = {
      {"the older spelling `industries`",
       R"({"id":"p2","name":"","industries":[{"id":"a","description":"d"}]})",
       "{\n  \"id\": \"p2\",\n  \"name\": \"\",\n  \"description\": null,\n  \"opendata\": [\n"
       "    {\n      \"id\": \"a\",\n      \"name\": null,\n      \"description\": \"d\"\n    }\n"
       "  ],\n  \"metadata\": null,\n  \"custom_id\": null,\n  \"workspace_id\": null,\n"
       "  \"created_at\": null,\n  \"updated_at\": null\n}",
       false},
      {"both spellings", R"({"id":"p","name":"n","opendata":[],"industries":[]})",
       "duplicate field `opendata`"},
      {"opendata null", R"({"id":"p","name":"n","opendata":null})",
       "invalid type: null, expected a sequence"},
      {"no id", R"({"name":"n"})", "missing field `id`"},
      {"no name", R"({"id":"p"})", "missing field `name`"},
      {"neither id nor name", R"({"opendata":[]})", "missing field `id`"},
      {"name null", R"({"id":"p","name":null})", "invalid type: null, expected a string"},
      {"an attached entry without id", R"({"id":"p","name":"n","opendata":[{"name":"x"}]})",
       "missing field `id`"},
      {"an attached entry that is not an object", R"({"id":"p","name":"n","opendata":["fin"]})",
       "invalid type: string, expected struct AttachedOpendata"},
      {"a project that is not an object", R"(["p","n"])",
       "invalid type: sequence, expected struct Project"},
      {"metadata array", R"({"metadata":[{"b":1,"a":2},"x"],"id":"p2","name":""})",
       bare_out("[\n    {\n      \"a\": 2,\n      \"b\": 1\n    },\n    \"x\"\n  ]"), false},
      {"metadata text", R"({"metadata":"m","id":"p2","name":""})", bare_out("\"m\""), false},
      {"metadata number", R"({"metadata":-1.5,"id":"p2","name":""})", bare_out("-1.5"), false},
      {"metadata boolean", R"({"metadata":false,"id":"p2","name":""})", bare_out("false"),
       false},
      {"metadata null", R"({"metadata":null,"id":"p2","name":""})", bare_out(), false},
      {"a page whose items are null", R"({"items":null})",
       "invalid type: null, expected a sequence", true, list_args, "list projects", list},
      {"a page with one bad project", R"({"items":[{"id":"p","name":"n"},{"id":"q"}]})",
       "missing field `name`", true, list_args, "list projects", list},
      {"a negative count", R"({"document_count":-1})",
       "invalid value: integer `-1`, expected u64", true, stats_args, stats_context, stats},
      {"a fractional count", R"({"database_count":3.5})",
       "invalid type: floating point `3.5`, expected u64", true, stats_args, stats_context,
       stats},
      {"a count beyond u64", R"({"document_count":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64", true, stats_args,
       stats_context, stats},
      {"a bad count inside a status", R"({"document_status":{"okay":-2}})",
       "invalid value: integer `-2`, expected u64", true, stats_args, stats_context, stats},
      {"a status that is not an object", R"({"database_status":[1]})",
       "invalid type: sequence, expected struct StatusSummary", true, stats_args, stats_context,
       stats},
      {"statistics that are not an object", "7",
       "invalid type: integer `7`, expected struct ProjectStatistics", true, stats_args,
       stats_context, stats},
  };
  run_decode_cases(cases);
}

// Every failure names its operation. Get, update and delete do not name the id, and only stats
// quotes it as typed. A refused path is shown in full and nothing is sent.
TEST(ProjectCommand, FailuresCarryTheOperation) {
  const std::string gone =
      "    gone [NOT_FOUND]\n    HTTP 404 Not Found\n"
      "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"gone\",\"data\":null}\n";
  // Captures gone by reference, which is safe because the lambda is only called while the test
  // body runs.
  const auto failed = [&](std::string context) {
    return "Error: " + context + "\n\nCaused by:\n" + gone;
  };
  const auto refused = [](std::string context, std::string path) {
    return "Error: " + context + "\n\nCaused by:\n    refusing to request `" + path +
           "`: an id is empty, `.` or `..`, which would address a different resource\n";
  };
  const Reply not_found = Reply::api_error(404, "NOT_FOUND", "gone");
  // An empty stats id leaves a double slash in the refused path, and `.` and `..` are refused for
  // ids and for the workspace alike.
  const std::vector<Case> cases = {
      {"list", {"project", "list"}, not_found,
       Expected{"GET", "/api/v3/workspaces/w-mem/projects", ""}, 1, "",
       failed("list projects")},
      {"create", {"project", "create", "--name", "n", "--custom-id", "c"}, not_found,
       Expected{"POST", "/api/v3/workspaces/w-mem/projects", R"({"name":"n","custom_id":"c"})"},
       1, "", failed("create project")},
      {"get", {"project", "get", "p1"}, not_found, Expected{"GET", kItemPath, ""}, 1, "",
       failed("get project")},
      {"get by custom id", {"project", "get", "p1", "--by-custom-id"}, not_found,
       Expected{"GET", std::string(kItemPath) + "?by_custom_id=true", ""}, 1, "",
       failed("get project by custom_id")},
      {"update", {"project", "update", "p1"}, not_found, Expected{"PATCH", kItemPath, "{}"}, 1,
       "", failed("update project")},
      {"a failed delete prints no confirmation", {"project", "delete", "p1"}, not_found,
       Expected{"DELETE", kItemPath, ""}, 1, "", failed("delete project")},
      {"stats names the id as typed", {"project", "stats", "p 1"}, not_found,
       Expected{"GET", "/api/v3/workspaces/w-mem/projects/p%201/statistics", ""}, 1, "",
       failed("get statistics of project `p 1`")},
      {"an empty stats id is refused before sending", {"project", "stats", ""}, std::nullopt,
       std::nullopt, 1, "",
       refused("get statistics of project ``", "/api/v3/workspaces/w-mem/projects//statistics")},
      {"get of . is refused before sending", {"project", "get", "."}, std::nullopt, std::nullopt,
       1, "", refused("get project", "/api/v3/workspaces/w-mem/projects/.")},
      {"delete of .. is refused before sending", {"project", "delete", ".."}, std::nullopt,
       std::nullopt, 1, "", refused("delete project", "/api/v3/workspaces/w-mem/projects/..")},
      {"a workspace of .. is refused before sending", {"project", "list", "--workspace", ".."},
       std::nullopt, std::nullopt, 1, "",
       refused("list projects", "/api/v3/workspaces/../projects")},
  };
  run_request_cases(cases);
}

// Workspace precedence is --workspace, then the profile's remembered workspace, then
// TESSAVORIN_WORKSPACE. A blank --workspace counts as absent, so the remembered w-mem is used.
TEST(ProjectCommand, ActsInTheWorkspaceNamedOrRemembered) {
  const Reply empty_page = Reply::envelope_text("{}");
  const std::string empty_out = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";
  const auto listed = [&](std::string workspace) {
    return Expected{"GET", "/api/v3/workspaces/" + workspace + "/projects", ""};
  };
  const std::vector<Case> cases = {
      {"--workspace wins over the profile and the environment",
       {"project", "list", "--workspace", "w-cli"}, empty_page, listed("w-cli"), 0, empty_out,
       "", "w-mem", {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"the profile wins over the environment", {"project", "list"}, empty_page,
       listed("w-mem"), 0, empty_out, "", "w-mem", {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"the environment when nothing is remembered", {"project", "list"}, empty_page,
       listed("w-env"), 0, empty_out, "", std::nullopt, {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"a blank --workspace is skipped", {"project", "list", "--workspace", " "}, empty_page,
       listed("w-mem"), 0, empty_out, ""},
  };
  run_request_cases(cases);

  // Without any workspace every subcommand fails after the client was built, with the
  // workspace error alone.
  const std::vector<std::vector<std::string>> commands = {
      {"project", "list"},
      {"project", "create", "--name", "n", "--custom-id", "c"},
      {"project", "get", "p1", "--by-custom-id"},
      {"project", "update", "p1", "--clear-opendata"},
      {"project", "delete", "p1"},
      {"project", "stats", "p1"},
  };
  // args[1] is the subcommand, used as the case name. The nullopt leaves no remembered workspace,
  // and no environment is given.
  std::vector<Case> missing;
  for (const auto& args : commands) {
    missing.push_back(Case{args[1], args, std::nullopt, std::nullopt, 1, "", kNoProjectWorkspace,
                           std::nullopt});
  }
  run_request_cases(missing);
}

// With no login and no workspace, the credential error is the one reported, so credentials are
// resolved before the workspace.
TEST(ProjectCommand, ALoginIsCheckedBeforeTheWorkspace) {
  std::vector<FlowCase> cases;
  // One case for list and one for stats.
  for (const auto& sub : {"list", "stats"}) {
    FlowCase c{.name = sub, .args = {"project", sub}};
    // stats needs its id so that parsing succeeds and the failure can come from the credential
    // check.
    if (c.args[1] == "stats") c.args.push_back("p1");
    c.status = 1;
    c.err = "Error: resolve API credentials\n\nCaused by:\n"
            "    not logged in; run `tessavorin auth login`\n";
    // No login, so the profile holds neither credentials nor a workspace.
    c.setup = [](Cli&, const std::string&) {};  // no login, no workspace anywhere
    cases.push_back(std::move(c));
  }
  run_flow_cases(cases);
}

// --clear-opendata and --opendata-ids conflict in either order, and create needs both --name and
// --custom-id. Opendata lists refuse empty entries and blank input. --page-size refuses negatives
// and anything above the u32 maximum. A repeated flag is an error. A bare group or its alias
// prints the group usage.
TEST(ProjectCommand, UsageErrorsStopBeforeTheHandler) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"project", "update", "p1", "--opendata-ids", "a", "--clear-opendata"},
       "the argument '--clear-opendata' cannot be used with '--opendata-ids <IDS>'"},
      {{"project", "update", "p1", "--clear-opendata", "--opendata-ids", "a"},
       "cannot be used with"},
      {{"project", "create", "--name", "n"}, "--custom-id <CUSTOM_ID>"},
      {{"project", "create", "--custom-id", "c"}, "--name <NAME>"},
      {{"project", "create", "--name", "n", "--custom-id", "c", "--opendata-ids", "a,,b"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"project", "update", "p1", "--opendata-ids", " "}, "must not be empty"},
      {{"project", "list", "--page-size", "4294967296"}, "--page-size <PAGE_SIZE>"},
      {{"project", "list", "--page-size", "-1"}, "--page-size <PAGE_SIZE>"},
      {{"project", "stats"}, "<ID>"},
      {{"project", "get", "p1", "--by-custom-id", "--by-custom-id"}, "--by-custom-id"},
      {{"project"}, "Usage: tessavorin project [OPTIONS] <COMMAND>"},
      {{"proj"}, "Usage: tessavorin project [OPTIONS] <COMMAND>"},
  };
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace
