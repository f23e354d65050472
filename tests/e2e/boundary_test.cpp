// `tessavorin boundary` against the fake service: the request each command sends, what it
// prints, and the checks that stop a command before anything is sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::EnvChange;
using tessavorin::testing::FakeService;
using tessavorin::testing::Reply;
using tessavorin::testing::indent;
using tessavorin::testing::run_request_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using Json = nlohmann::ordered_json;


// A boundary as the service sends it: out of order, with null members and members the client
// does not know (kept, printed last in name order).
const Json kBoundaryReply = Json::parse(R"({
  "zeta": {"k": [1]}, "updated_at": "t2", "agent_id": "g1", "project_ids": ["p1", "p2"],
  "name": "Scope", "custom_id": null, "id": "b1", "workspace_id": "w1", "alpha": "x",
  "nul": null
})");
// Printed form of kBoundaryReply: known members first in a fixed order (id, name, workspace_id,
// project_ids, agent_id, updated_at), with the null custom_id dropped. Unknown members follow in
// name order (alpha, nul, zeta), and the unknown null `nul` is kept. Indentation is two spaces,
// nested arrays included.
const std::string kBoundaryOut = R"({
  "id": "b1",
  "name": "Scope",
  "workspace_id": "w1",
  "project_ids": [
    "p1",
    "p2"
  ],
  "agent_id": "g1",
  "updated_at": "t2",
  "alpha": "x",
  "nul": null,
  "zeta": {
    "k": [
      1
    ]
  }
})";
// Smallest boundary: an id plus a known member that is null.
const Json kBareBoundaryReply = Json::parse(R"({"id": "b2", "name": null})");
// The null name is dropped, so only the id is printed.
const std::string kBareBoundaryOut = "{\n  \"id\": \"b2\"\n}";

// Each case gives the argv, the reply, the one request the reply must answer, the exit status and
// the exact standard output and error. In the list cases, a page prints items, then total only
// when the reply has one, then continuation_token, which is printed as null when absent. Page
// members the client does not know, such as `ignored`, are not printed. With nothing remembered,
// the workspace comes from TESSAVORIN_WORKSPACE with its blanks trimmed. Path ids encode a space
// as %20, while query values use `+`.
TEST(BoundaryCommand, SendsOneRequestAndPrintsTheResult) {
  // 255 characters is the longest name accepted; the usage cases refuse 256.
  const std::string name255(255, 'n');
  // Create and update bodies keep a fixed member order: name, workspace_id, custom_id,
  // project_ids, human_actor_id, agent_id, whatever order the flags came in. Names keep their
  // blanks. Other values and ids are trimmed, so " g " is sent as "g" and "p1, p2" as ["p1","p2"].
  // A clear flag sends "" for agent or human actor and [] for projects.
  const std::vector<Case> cases = {
      {"list in the remembered workspace",
       {"boundary", "list"},
       Reply::envelope(
           {{"items", {kBoundaryReply, kBareBoundaryReply}}, {"total", 3}, {"ignored", true}}),
       Expected{"GET", "/api/v3/boundaries?workspace_id=w-mem", ""},
       0,
       "{\n  \"items\": [\n" + indent(kBoundaryOut) + ",\n" + indent(kBareBoundaryOut) +
           "\n  ],\n  \"total\": 3,\n  \"continuation_token\": null\n}\n",
       ""},
      {"list with every option, in a fixed order",
       {"boundary", "list", "--name", "n x", "--continuation-token", "c=1", "--page-size", "100",
        "--workspace", "w 1"},
       Reply::envelope({{"continuation_token", "next"}}),
       Expected{"GET",
                "/api/v3/boundaries?workspace_id=w+1&page_size=100&continuation_token=c%3D1&"
                "name_fuzzy=n+x",
                ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list reads a page sent as an array",
       {"boundary", "list"},
       Reply::envelope(Json::parse(R"([[], 5, "tok"])")),
       Expected{"GET", "/api/v3/boundaries?workspace_id=w-env", ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 5,\n  \"continuation_token\": \"tok\"\n}\n",
       "",
       std::nullopt,
       {{"TESSAVORIN_WORKSPACE", " w-env "}}},
      {"create with only a name keeps its blanks",
       {"boundary", "create", "--name", "  My scope  "},
       Reply::envelope(kBoundaryReply),
       Expected{"POST", "/api/v3/boundaries", R"({"name":"  My scope  ","workspace_id":"w-mem"})"},
       0,
       kBoundaryOut + "\n",
       ""},
      {"create with every option",
       {"boundary", "create", "--agent", " g ", "--human-actor", " h ", "--projects", "p1, p2",
        "--custom-id", " cid ", "--name", name255, "--workspace", "w2"},
       Reply::envelope(kBareBoundaryReply),
       Expected{"POST", "/api/v3/boundaries",
                R"({"name":")" + name255 +
                    R"(","workspace_id":"w2","custom_id":"cid","project_ids":["p1","p2"],)"
                    R"("human_actor_id":"h","agent_id":"g"})"},
       0,
       kBareBoundaryOut + "\n",
       ""},
      {"get needs no workspace and keeps a slash inside one segment",
       {"boundary", "get", " b/1 "},
       Reply::envelope(kBoundaryReply),
       Expected{"GET", "/api/v3/boundaries/b%2F1", ""},
       0,
       kBoundaryOut + "\n",
       "",
       std::nullopt},
      {"get by custom id",
       {"boundary", "get", "--by-custom-id", "c1"},
       Reply::envelope(kBareBoundaryReply),
       Expected{"GET", "/api/v3/boundaries/c1?by_custom_id=true", ""},
       0,
       kBareBoundaryOut + "\n",
       ""},
      {"update that only clears the agent",
       {"boundary", "update", "b1", "--clear-agent"},
       Reply::envelope(kBareBoundaryReply),
       Expected{"PATCH", "/api/v3/boundaries/b1", R"({"agent_id":""})"},
       0,
       kBareBoundaryOut + "\n",
       "",
       std::nullopt},
      {"update that renames and clears the projects",
       {"boundary", "update", "b1", "--clear-projects", "--name", " N "},
       Reply::envelope(kBareBoundaryReply),
       Expected{"PATCH", "/api/v3/boundaries/b1", R"({"name":" N ","project_ids":[]})"},
       0,
       kBareBoundaryOut + "\n",
       ""},
      {"update with values and a clearing flag",
       {"boundary", "update", "b1", "--clear-human-actor", "--agent", "g", "--projects", "p"},
       Reply::envelope(kBareBoundaryReply),
       Expected{"PATCH", "/api/v3/boundaries/b1",
                R"({"project_ids":["p"],"human_actor_id":"","agent_id":"g"})"},
       0,
       kBareBoundaryOut + "\n",
       ""},
      {"delete prints the trimmed id",
       {"boundary", "delete", " b 1 "},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v3/boundaries/b%201", ""},
       0,
       "Deleted boundary `b 1`\n",
       "",
       std::nullopt},
  };
  run_request_cases(cases);
}

// Failures exit 1 with nothing on standard output and an `Error:` line naming the operation and
// its id or workspace, followed by a `Caused by:` chain. Cases without a reply or an expected
// request must stop before anything is sent. For a service error the chain gives the message with
// its code, the HTTP status and the raw body. Reply data the client cannot decode, such as an
// integer id or a negative total, is reported with the URL it came from.
TEST(BoundaryCommand, ReportsFailuresWithTheOperation) {
  const std::vector<Case> cases = {
      {"update with nothing to change",
       {"boundary", "update", "b1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: nothing to update; pass --name, --projects/--clear-projects, "
       "--human-actor/--clear-human-actor, or --agent/--clear-agent\n"},
      {"list without any workspace",
       {"boundary", "list"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: no workspace given and none remembered for profile `default`\n"
       "pick one to reuse:  tessavorin workspace use\n"
       "or name it here:    --workspace <id>\n",
       std::nullopt},
      {"create without any workspace",
       {"boundary", "create", "--name", "n"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: no workspace given and none remembered for profile `default`\n"
       "pick one to reuse:  tessavorin workspace use\n"
       "or name it here:    --workspace <id>\n",
       std::nullopt},
      {"get by custom id names the custom id",
       {"boundary", "get", "--by-custom-id", "c1"},
       Reply::api_error(404, "NOT_FOUND", "gone"),
       Expected{"GET", "/api/v3/boundaries/c1?by_custom_id=true", ""},
       1,
       "",
       "Error: get boundary by custom_id `c1`\n\nCaused by:\n"
       "    gone [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"gone\",\"data\":null}\n"},
      {"a boundary without a text id",
       {"boundary", "get", "b1"},
       Reply::envelope({{"id", 5}}),
       Expected{"GET", "/api/v3/boundaries/b1", ""},
       1,
       "",
       "Error: get boundary `b1`\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/boundaries/b1: invalid type: integer `5`, "
       "expected a string\n",
       "w-mem",
       {},
       true},
      {"a page with a negative total",
       {"boundary", "list"},
       Reply::envelope({{"items", Json::array()}, {"total", -1}}),
       Expected{"GET", "/api/v3/boundaries?workspace_id=w-mem", ""},
       1,
       "",
       "Error: list boundaries in workspace `w-mem`\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/boundaries?workspace_id=w-mem: invalid value: "
       "integer `-1`, expected u64\n",
       "w-mem",
       {},
       true},
      {"update of a service failure names the id",
       {"boundary", "update", "b1", "--name", "n"},
       Reply::api_error(409, "CONFLICT", "taken"),
       Expected{"PATCH", "/api/v3/boundaries/b1", R"({"name":"n"})"},
       1,
       "",
       "Error: update boundary `b1`\n\nCaused by:\n    taken [CONFLICT]\n",
       "w-mem",
       {},
       true},
      {"delete of .. is refused before sending",
       {"boundary", "delete", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: delete boundary `..`\n\nCaused by:\n"
       "    refusing to request `/api/v3/boundaries/..`: an id is empty, `.` or `..`, which would "
       "address a different resource\n"},
  };
  run_request_cases(cases);
}

// The nothing-to-update check must come before any configuration access: the same error is
// expected even though no profile exists.
TEST(BoundaryCommand, UpdateCheckRunsBeforeTheConfigurationIsRead) {
  // A new Cli has no login, so a read of the configuration would fail differently, or a write
  // would create the directory.
  Cli cli;  // never logged in: no configuration directory at all
  const auto got = cli.run({"boundary", "update", "b1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err,
            "Error: nothing to update; pass --name, --projects/--clear-projects, "
            "--human-actor/--clear-human-actor, or --agent/--clear-agent\n");
  // Proves the command did not create the configuration directory on its way to the error.
  EXPECT_FALSE(std::filesystem::exists(cli.config_dir()));
}

// Each case pairs argv with a substring of the usage error. The mutually exclusive value and clear
// flags are refused in both orders. Values are checked after trimming, so blank-only names and
// empty entries in --projects are refused. The page size must lie in 1..=100, so 0 and 101 fail
// while 100 passes above.
TEST(BoundaryCommand, UsageErrorsStopBeforeTheHandler) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"boundary", "update", "b1", "--projects", "p", "--clear-projects"}, "cannot be used with"},
      {{"boundary", "update", "b1", "--clear-agent", "--agent", "g"}, "cannot be used with"},
      {{"boundary", "update", "b1", "--human-actor", "h", "--clear-human-actor"},
       "cannot be used with"},
      {{"boundary", "create"}, "--name <NAME>"},
      {{"boundary", "create", "--name", "n", "--human-actor", "   "},
       "must not be empty; use the matching --clear-* flag to remove it"},
      {{"boundary", "update", "b1", "--agent", ""},
       "must not be empty; use the matching --clear-* flag to remove it"},
      {{"boundary", "create", "--name", std::string(256, 'n')},
       "must be at most 255 characters, got 256"},
      {{"boundary", "create", "--name", " \t "}, "must not be empty"},
      {{"boundary", "create", "--name", "n", "--projects", "p1,"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"boundary", "list", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"boundary", "list", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"boundary", "get", "  "}, "must not be empty"},
      {{"boundary"}, "Usage: tessavorin boundary [OPTIONS] <COMMAND>"},
  };
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace
