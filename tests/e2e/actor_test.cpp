// `tessavorin actor` against the fake service: the request each command sends, what it prints,
// and the checks that stop a command before anything is sent.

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


// An actor as the service sends it: out of order, with a member the client does not know.
const Json kActorReply = Json::parse(R"({
  "updated_at": "2026-01-02", "display_name": "Ann", "id": "a1", "custom_id": "c/1",
  "actor_type": "ASSISTANT", "tags": ["vip", "cn"], "zzz_unknown": {"k": 1},
  "metadata": {"b": 1, "a": {"y": [true], "x": null}}, "created_by": "u1",
  "created_at": "2026-01-01", "description": "helper"
})");
// Expected print of kActorReply. Members come out in one fixed order whatever order the reply
// used, and the unknown `zzz_unknown` member is dropped. Metadata keys are sorted at every depth,
// so `a` comes before `b` and `x` before `y`. Arrays are split one item per line with two-space
// indents, and the text ends in a newline, so it is compared with stdout as it stands.
const std::string kActorOut = R"({
  "id": "a1",
  "custom_id": "c/1",
  "actor_type": "ASSISTANT",
  "display_name": "Ann",
  "description": "helper",
  "tags": [
    "vip",
    "cn"
  ],
  "metadata": {
    "a": {
      "x": null,
      "y": [
        true
      ]
    },
    "b": 1
  },
  "created_at": "2026-01-01",
  "created_by": "u1",
  "updated_at": "2026-01-02"
}
)";

// The smallest actor: every member it lacks prints as null, `tags` as [].
const Json kBareActorReply =
    Json::parse(R"({"id": "a2", "display_name": "Bo", "actor_type": "human"})");
// Unlike kActorOut, this text has no trailing newline, so it can be passed through indent() into a
// list; the `me` case appends the newline itself. The lowercase `human` type is printed as the
// service sent it.
const std::string kBareActorOut = R"({
  "id": "a2",
  "custom_id": null,
  "actor_type": "human",
  "display_name": "Bo",
  "description": null,
  "tags": [],
  "metadata": null,
  "created_at": null,
  "created_by": null,
  "updated_at": null
})";

// A workspace binding as the service sends it, with an `extra` member that the printed form leaves
// out.
const Json kBindingReply =
    Json::parse(R"({"status": "ACTIVE", "actor_id": "a1", "bound_at": "2026-03-01", "extra": 1})");
// Printed binding: the actor fields the reply lacks come out as null and `tags` as [], placed
// between `actor_id` and the binding's own `status` and `bound_at`. There is no trailing newline,
// so the bind cases add one.
const std::string kBindingOut = R"({
  "actor_id": "a1",
  "custom_id": null,
  "actor_type": null,
  "display_name": null,
  "tags": [],
  "status": "ACTIVE",
  "bound_at": "2026-03-01"
})";

// Each case gives the arguments, the fake service's reply, the one request expected, the exit
// status, stdout and stderr. Ids are percent-encoded within one path segment, so `c/1` becomes
// `c%2F1` and `a 1` becomes `a%201`, while the delete message echoes the id as typed. Workspace
// resolution, traced: an explicit `--workspace` is trimmed (` w2 ` sends `w2`), otherwise the
// remembered `w-mem` is used, and TESSAVORIN_WORKSPACE is used in the case that remembers none.
TEST(ActorCommand, SendsOneRequestAndPrintsTheResult) {
  // Query parameters follow a fixed order, not the order typed: page_size, continuation_token,
  // display_name_fuzzy, then one `tags` per entry. Traced: `--tags "vip, cn"` trims each entry
  // into `tags=vip&tags=cn`, `t&1` is sent as `t%261`, and the space in `A n` as `+`. A page size
  // of 0 is still sent. The output always has `items` and `continuation_token`, null when absent,
  // and the reply's `total` is not printed. Create and update bodies also use a fixed member
  // order, keep empty texts and sort metadata keys.
  const std::vector<Case> cases = {
      {"list without options ignores the remembered workspace",
       {"actor", "list"},
       Reply::envelope({{"items", {kBareActorReply}}, {"total", 9}}),
       Expected{"GET", "/api/v3/actors", ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareActorOut) +
           "\n  ],\n"
           "  \"continuation_token\": null\n}\n",
       ""},
      {"list filters and pages in a fixed order",
       {"actor", "list", "--tags", "vip, cn", "--name", "A n", "--continuation-token", "t&1",
        "--page-size", "20"},
       Reply::envelope({{"continuation_token", "next"}}),
       Expected{"GET",
                "/api/v3/actors?page_size=20&continuation_token=t%261&display_name_fuzzy=A+n&"
                "tags=vip&tags=cn",
                ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"next\"\n}\n",
       ""},
      {"list of a workspace prints bindings",
       {"actor", "list", "--workspace", "w/1", "--page-size", "0", "--tags", "a,b"},
       Reply::envelope({{"items", {kBindingReply}}, {"continuation_token", nullptr}}),
       Expected{"GET", "/api/v3/workspaces/w%2F1/actors?page_size=0&tags=a&tags=b", ""},
       0,
       "{\n  \"items\": [\n" + indent(kBindingOut) + "\n  ],\n  \"continuation_token\": null\n}\n",
       ""},
      {"create with only the required options sends empty texts as they are",
       {"actor", "create", "--custom-id", "", "--display-name", ""},
       Reply::envelope(kActorReply),
       Expected{"POST", "/api/v3/actors", R"({"custom_id":"","display_name":""})"},
       0,
       kActorOut,
       ""},
      {"create with every option",
       {"actor", "create", "--metadata", R"({"b":{"d":[1],"c":null},"a":2})", "--tags", "x, y",
        "--description", "d", "--display-name", "Ann", "--custom-id", "c1"},
       Reply::envelope(kActorReply),
       Expected{"POST", "/api/v3/actors",
                R"({"custom_id":"c1","display_name":"Ann","description":"d","tags":["x","y"],)"
                R"("metadata":{"a":2,"b":{"c":null,"d":[1]}}})"},
       0,
       kActorOut,
       ""},
      {"me",
       {"actor", "me"},
       Reply::envelope(kBareActorReply),
       Expected{"GET", "/api/v3/defaults/my-actor", ""},
       0,
       kBareActorOut + "\n",
       ""},
      {"get by custom id keeps a slash inside one segment",
       {"actor", "get", "c/1", "--by-custom-id"},
       Reply::envelope(kActorReply),
       Expected{"GET", "/api/v3/actors/c%2F1?by_custom_id=true", ""},
       0,
       kActorOut,
       ""},
      {"update with only --clear-tags sends an empty tag list",
       {"actor", "update", "a1", "--clear-tags"},
       Reply::envelope(kActorReply),
       Expected{"PATCH", "/api/v3/actors/a1", R"({"tags":[]})"},
       0,
       kActorOut,
       ""},
      {"update sends the given members in order, metadata keys sorted",
       {"actor", "update", "a1", "--metadata", R"({"b":1,"a":2})", "--tags", "t1,t2",
        "--description", "", "--display-name", "X"},
       Reply::envelope(kActorReply),
       Expected{"PATCH", "/api/v3/actors/a1",
                R"({"display_name":"X","description":"","tags":["t1","t2"],)"
                R"("metadata":{"a":2,"b":1}})"},
       0,
       kActorOut,
       ""},
      {"delete prints one line with the id as typed",
       {"actor", "delete", "a 1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v3/actors/a%201", ""},
       0,
       "Deleted actor `a 1`\n",
       ""},
      {"bind falls back to the remembered workspace",
       {"actor", "bind", "--actor", "a1"},
       Reply::envelope(kBindingReply),
       Expected{"POST", "/api/v3/workspaces/w-mem/actors", R"({"actor_id":"a1"})"},
       0,
       kBindingOut + "\n",
       ""},
      {"bind with --workspace uses it",
       {"actor", "bind", "--workspace", " w2 ", "--actor", "a1"},
       Reply::envelope(kBindingReply),
       Expected{"POST", "/api/v3/workspaces/w2/actors", R"({"actor_id":"a1"})"},
       0,
       kBindingOut + "\n",
       ""},
      {"bind takes the workspace from the environment when none is remembered",
       {"actor", "bind", "--actor", "a1"},
       Reply::envelope(kBindingReply),
       Expected{"POST", "/api/v3/workspaces/w-env/actors", R"({"actor_id":"a1"})"},
       0,
       kBindingOut + "\n",
       "",
       std::nullopt,
       {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"unbind",
       {"actor", "unbind", "--actor", "a/1"},
       Reply::envelope(nullptr),
       Expected{"DELETE", "/api/v3/workspaces/w-mem/actors/a%2F1", ""},
       0,
       "Unbound actor `a/1` from workspace `w-mem`\n",
       ""},
  };
  run_request_cases(cases);
}

// Failures go to stderr as `Error: <operation>` followed by a `Caused by:` chain, with exit status
// 1 and nothing on stdout. Only the 404 `NOT_FOUND` reply to `me` gets the hint about a deployment
// without the endpoint; a 500 whose code merely begins with NOT_FOUND keeps the plain chain. A
// reply that does not decode as an actor fails the command, and a single bad list item fails the
// whole list.
TEST(ActorCommand, ReportsFailuresWithTheOperation) {
  // Cases with neither reply nor expected request must fail before anything is sent. A `..` id is
  // refused because it would address a different resource, a blank `--workspace` counts as none
  // given, and `update` with nothing to change is refused outright. The bind and unbind cases pass
  // no remembered workspace, so the fallback has nothing to find.
  const std::vector<Case> cases = {
      {"me on a service without the endpoint",
       {"actor", "me"},
       Reply::api_error(404, "NOT_FOUND", "no such route"),
       Expected{"GET", "/api/v3/defaults/my-actor", ""},
       1,
       "",
       "Error: get my actor\n\nCaused by:\n"
       "    this Tessavorin deployment has no `/api/v3/defaults/my-actor` endpoint, so the "
       "calling key's actor cannot be looked up; upgrade the server or name the actor "
       "explicitly\n"
       "    no such route [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no such route\","
       "\"data\":null}\n"},
      {"me with another failure keeps its message",
       {"actor", "me"},
       Reply::api_error(500, "NOT_FOUNDX", "boom"),
       Expected{"GET", "/api/v3/defaults/my-actor", ""},
       1,
       "",
       "Error: get my actor\n\nCaused by:\n"
       "    boom [NOT_FOUNDX]\n"
       "    HTTP 500 Internal Server Error\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUNDX\",\"message\":\"boom\","
       "\"data\":null}\n"},
      {"a reply that is no actor names the operation and the URL",
       {"actor", "get", "c1", "--by-custom-id"},
       Reply::envelope({{"id", "a1"}, {"display_name", nullptr}}),
       Expected{"GET", "/api/v3/actors/c1?by_custom_id=true", ""},
       1,
       "",
       "Error: get actor by custom_id\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/actors/c1?by_custom_id=true: invalid type: "
       "null, expected a string\n",
       "w-mem",
       {},
       true},
      {"a list item that is no actor fails the whole list",
       {"actor", "list"},
       Reply::envelope({{"items", {{{"id", "a1"}}}}}),
       Expected{"GET", "/api/v3/actors", ""},
       1,
       "",
       "Error: list actors\n\nCaused by:\n"
       "    unexpected API data from {base}/api/v3/actors: missing field `display_name`",
       "w-mem",
       {},
       true},
      {"a path segment of .. is refused before sending",
       {"actor", "delete", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: delete actor `..`\n\nCaused by:\n"
       "    refusing to request `/api/v3/actors/..`: an id is empty, `.` or `..`, which would "
       "address a different resource\n"},
      {"bind without any workspace",
       {"actor", "bind", "--actor", "a1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: no workspace given and none remembered for profile `default`\n"
       "pick one to reuse:  tessavorin workspace use\n"
       "or name it here:    --workspace <id>\n",
       std::nullopt},
      {"unbind with a blank --workspace and nothing else to fall back on",
       {"actor", "unbind", "--workspace", " ", "--actor", "a1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: no workspace given and none remembered for profile `default`\n"
       "pick one to reuse:  tessavorin workspace use\n"
       "or name it here:    --workspace <id>\n",
       std::nullopt},
      {"update with nothing to change",
       {"actor", "update", "a1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: `actor update` requires at least one of --display-name, --description, --tags, "
       "--clear-tags, or --metadata\n"},
  };
  run_request_cases(cases);
}

// A fresh Cli that never logged in still gets the `update` refusal, and afterwards its
// configuration directory still does not exist. This shows the argument check fails before any
// configuration is created.
TEST(ActorCommand, UpdateCheckRunsBeforeTheConfigurationIsRead) {
  Cli cli;  // never logged in: no configuration directory at all
  const auto got = cli.run({"actor", "update", "a1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err,
            "Error: `actor update` requires at least one of --display-name, --description, "
            "--tags, --clear-tags, or --metadata\n");
  EXPECT_FALSE(std::filesystem::exists(cli.config_dir()));
}

// Each case pairs arguments with a text that the error output must contain; these are stopped
// before the command's handler runs. `--tags` clashes with `--clear-tags`. 4294967296 is 2^32 and
// is refused as a page size. An empty entry between commas is refused rather than skipped.
// Metadata must be a JSON object, `unbind` needs `--actor`, and `actor` alone prints its usage.
TEST(ActorCommand, UsageErrorsStopBeforeTheHandler) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"actor", "update", "a1", "--tags", "a", "--clear-tags"}, "cannot be used with"},
      {{"actor", "list", "--page-size", "4294967296"}, "--page-size <PAGE_SIZE>"},
      {{"actor", "list", "--tags", "a,,b"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"actor", "create", "--custom-id", "c", "--display-name", "d", "--metadata", "[1]"},
       "must be a JSON object, got an array"},
      {{"actor", "unbind", "--workspace", "w"}, "--actor <ACTOR>"},
      {{"actor"}, "Usage: tessavorin actor [OPTIONS] <COMMAND>"},
  };
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace
