// `tessavorin team` against the fake service: the request each command sends, what it prints,
// the guard that reads the team before a deletion or a hand-over, and the owner key of a new
// team, shown once on standard output and never in the log.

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
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using Flow = tessavorin::testing::FlowCase;

// Path of the key's own team: read by `get` and by the guard, patched by `rename` and `update`,
// deleted by `delete`.
constexpr const char* kTeamPath = "/admin/v1/team";
// Collection path where `create` posts a new team.
constexpr const char* kTeamsPath = "/admin/v1/teams";
// Transfer target, posted to only after the guard's read succeeds.
constexpr const char* kTransferPath = "/admin/v1/team/transfer-ownership";
// The one-time owner key; the tests search for it on standard output and standard error.
constexpr const char* kOwnerKey = "tsk_live_0wnerK3yOfTheNewTeam77";

// A team as the service sends it: out of order, with members the client does not know.
const std::string kTeamReply =
    R"({"zeta":{"b":1},"owner_principal_id":"p1","type":"org","caller_role":"owner",)"
    R"("created_at":-7,"name":"Acme","id":"t-1","alpha":[true]})";
// Known members in a fixed order, a negative `created_at` accepted, unknown members after them
// with `alpha` before `zeta` although `zeta` arrived first.
const std::string kTeamOut = R"({
  "id": "t-1",
  "name": "Acme",
  "type": "org",
  "owner_principal_id": "p1",
  "created_at": -7,
  "caller_role": "owner",
  "alpha": [
    true
  ],
  "zeta": {
    "b": 1
  }
})";

// The smallest team: `caller_role` prints as null.
std::string bare_team(const std::string& id, const std::string& type) {
  // No `caller_role`; id and type vary so the guard tests can mismatch either one.
  return R"({"id":")" + id + R"(","name":"Acme","type":")" + type +
         R"(","owner_principal_id":"p1","created_at":5})";
}
// The missing `caller_role` prints as null.
const std::string kBareTeamOut = R"({
  "id": "t-1",
  "name": "Acme",
  "type": "org",
  "owner_principal_id": "p1",
  "created_at": 5,
  "caller_role": null
})";

// Printed on standard error when `--issue-api-key` was given and the reply holds no key, whether
// `api_key` is absent, null, or has a null `key`.
const std::string kKeyNote =
    "note: the response carries no key; it is only sent on the first, non-replayed response. "
    "If it was lost, create a key for the new team in the Tessavorin console.\n";

// A created team whose owner key carries its one-time key; the nested team keeps its own
// unknown members, the reply's own follow `api_key`.
const std::string kCreatedReply = std::string(R"({"z":0,"api_key":{"key":")") + kOwnerKey +
                                  R"(","name":"Acme API key","id":"k1","key_prefix":"tsk_0w",)"
                                  R"("q":1},"team":)" + kTeamReply + "}";
// `text` with every line after the first indented by two more spaces, as a record prints as a
// member of another.
std::string nested(const std::string& text) {
  // Copies `text`, adding two spaces after each newline: `"{\n  \"id\""` becomes `"{\n    \"id\""`
  // and the closing `"\n}"` becomes `"\n  }"`.
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

// `team` prints before `api_key` although the reply sends `api_key` first; within it `key_suffix`
// appears as null though absent, `key` keeps its value, and the unknown `q` and top-level `z` come
// last.
const std::string kCreatedOut = "{\n  \"team\": " + nested(kTeamOut) + R"(,
  "api_key": {
    "id": "k1",
    "name": "Acme API key",
    "key_prefix": "tsk_0w",
    "key_suffix": null,
    "key": ")" + kOwnerKey + R"(",
    "q": 1
  },
  "z": 0
}
)";

// `api_key` is spliced after the team: the empty string leaves the member out, otherwise it must
// begin with a comma.
std::string created_without_key(const std::string& api_key) {
  return R"({"team":)" + bare_team("t-1", "org") + api_key + "}";
}
// Print of a created team whose reply had no usable `api_key` member.
const std::string kTeamOnlyOut =
    "{\n  \"team\": " + nested(kBareTeamOut) + ",\n  \"api_key\": null\n}\n";

// Fields in order: name, arguments, reply, expected request, exit status, standard output,
// standard error; names and idempotency keys are trimmed, `update` sends what `rename` sends, an
// absent flag sends no Idempotency-Key, and the key note follows only when a key was asked for.
TEST(TeamCommand, SendsOneRequestAndPrintsTheResult) {
  const std::vector<Case> cases = {
      {"get prints the team, unknown members last",
       {"team", "get"},
       Reply::envelope_text(kTeamReply),
       Expected{"GET", kTeamPath, ""},
       0,
       kTeamOut + "\n",
       ""},
      {"get of a team without caller_role prints it as null",
       {"team", "get"},
       Reply::envelope_text(bare_team("t-1", "org")),
       Expected{"GET", kTeamPath, ""},
       0,
       kBareTeamOut + "\n",
       ""},
      {"rename sends the trimmed name and the idempotency key",
       {"team", "rename", "--name", " New name ", "--idempotency-key", " r1 "},
       Reply::envelope_text(kTeamReply),
       Expected{"PATCH", kTeamPath, R"({"name":"New name"})", {{"Idempotency-Key", "r1"}}},
       0,
       kTeamOut + "\n",
       ""},
      {"update is rename",
       {"team", "update", "--name", "X"},
       Reply::envelope_text(bare_team("t-1", "org")),
       Expected{"PATCH", kTeamPath, R"({"name":"X"})", {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareTeamOut + "\n",
       ""},
      {"create without an owner key sends the name alone and never notes a missing key",
       {"team", "create", "--name", "Acme"},
       Reply::envelope_text(created_without_key("")),
       Expected{"POST", kTeamsPath, R"({"name":"Acme"})", {{"Idempotency-Key", std::nullopt}}},
       0,
       kTeamOnlyOut,
       ""},
      {"create with an owner key prints it once and notes nothing",
       {"team", "create", "--idempotency-key", "c1", "--api-key-name", " K ", "--issue-api-key",
        "--name", "Acme"},
       Reply::envelope_text(kCreatedReply),
       Expected{"POST", kTeamsPath, R"({"name":"Acme","issue_api_key":true,"api_key_name":"K"})",
                {{"Idempotency-Key", "c1"}}},
       0,
       kCreatedOut,
       ""},
      {"create with an owner key asked for and none in the reply notes it",
       {"team", "create", "--name", "Acme", "--issue-api-key"},
       Reply::envelope_text(created_without_key("")),
       Expected{"POST", kTeamsPath, R"({"name":"Acme","issue_api_key":true})"},
       0,
       kTeamOnlyOut,
       kKeyNote},
      {"a replayed create: api_key null",
       {"team", "create", "--name", "Acme", "--issue-api-key"},
       Reply::envelope_text(created_without_key(R"(,"api_key":null)")),
       Expected{"POST", kTeamsPath, R"({"name":"Acme","issue_api_key":true})"},
       0,
       kTeamOnlyOut,
       kKeyNote},
      {"a replayed create: api_key without its key",
       {"team", "create", "--name", "Acme", "--issue-api-key"},
       Reply::envelope_text(
           created_without_key(R"(,"api_key":{"id":"k1","name":"n","key_prefix":"p","key":null})")),
       Expected{"POST", kTeamsPath, R"({"name":"Acme","issue_api_key":true})"},
       0,
       std::string(kTeamOnlyOut).replace(
           kTeamOnlyOut.find("\"api_key\": null"), 15,
           "\"api_key\": {\n    \"id\": \"k1\",\n    \"name\": \"n\",\n    \"key_prefix\": \"p\",\n"
           "    \"key_suffix\": null,\n    \"key\": null\n  }"),
       kKeyNote},
  };
  // Each case expects exactly one request, or none where the expected request is `nullopt`.
  run_request_cases(cases);
}

// Decoding errors name the operation, then the URL and the field at fault: a missing `created_at`,
// a fractional one where an i64 is expected, and an array instead of an object.
TEST(TeamCommand, ReportsFailuresWithTheOperation) {
  const std::vector<Case> cases = {
      {"a team without created_at",
       {"team", "get"},
       Reply::envelope_text(R"({"id":"t-1","name":"A","type":"org","owner_principal_id":"p"})"),
       Expected{"GET", kTeamPath, ""},
       1,
       "",
       "Error: get the team\n\nCaused by:\n    unexpected API data from {base}/admin/v1/team: "
       "missing field `created_at`\n",
       "w-mem",
       {},
       true},
      {"a fractional created_at",
       {"team", "rename", "--name", "A"},
       Reply::envelope_text(
           R"({"id":"t-1","name":"A","type":"org","owner_principal_id":"p","created_at":1.5})"),
       Expected{"PATCH", kTeamPath, R"({"name":"A"})"},
       1,
       "",
       "Error: rename the team\n\nCaused by:\n    unexpected API data from {base}/admin/v1/team: "
       "invalid type: floating point `1.5`, expected i64\n",
       "w-mem",
       {},
       true},
      {"data that is no object",
       {"team", "create", "--name", "A"},
       Reply::envelope_text("[1]"),
       Expected{"POST", kTeamsPath, R"({"name":"A"})"},
       1,
       "",
       "Error: create a team\n\nCaused by:\n    unexpected API data from {base}/admin/v1/teams: "
       "invalid type: sequence, expected struct CreatedTeam\n",
       "w-mem",
       {},
       true},
      {"an idempotency key with a line break is never sent",
       {"team", "rename", "--name", "A", "--idempotency-key", "x\ny"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: rename the team\n\nCaused by:\n"
       "    request to Tessavorin API failed: failed to parse header value\n"},
  };
  // A line break in the idempotency key fails while building the header, so no request reaches the
  // service.
  run_request_cases(cases);
}

// A refusal of the guard: the team t-1 of that type is read, nothing is written.
Flow refused(std::string name, std::vector<std::string> args, const std::string& type,
             const std::string& message) {
  // The guard reads team t-1 of the given type and refuses, so the GET is the only request and
  // standard error must match exactly.
  return {.name = std::move(name),
          .args = std::move(args),
          .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", type))}},
          .requests = {{"GET", kTeamPath, ""}},
          .status = 1,
          .err = "Error: " + message + "\n"};
}

// The guard reads the team first; only a matching id on an org team lets the write go out.
TEST(TeamCommand, DeleteAndTransferAreGuarded) {
  // The read every guarded command sends before its write.
  const Expected read_team{"GET", kTeamPath, ""};
  // The confirmed id is trimmed but compared case-sensitively, the id is checked before the type
  // (t-2 on a personal team reports the mismatch), and the type must be exactly `org`; a failed
  // read or write keeps standard output empty.
  std::vector<Flow> cases = {
      {.name = "delete prints the record, then the line naming the team",
       .args = {"team", "delete", "--confirm", " t-1 "},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"DELETE", kTeamPath, Reply::envelope_text("{}")}},
       .requests = {read_team, {"DELETE", kTeamPath, ""}},
       .out = "{}\n",
       .err = "team t-1 deleted; this profile's API key no longer works — log in again with a "
              "key of another team\n",
       .check =
           [](const Cli& cli, const std::string&) {
             // The profile keeps its (now useless) key.
             EXPECT_NE(cli.read_file(cli.credentials_file()).find("tsk_test_0123456789abcdef"),
                       std::string::npos);
           }},
      {.name = "delete prints every member of the deletion record, unknown ones last",
       .args = {"team", "delete", "--confirm", "t-1"},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"DELETE", kTeamPath,
                   Reply::envelope_text(R"({"x":1,"subscription_canceled":false,)"
                                        R"("dissolved_at":-1,"tenant_id":"t-1"})")}},
       .requests = {read_team, {"DELETE", kTeamPath, ""}},
       .out = "{\n  \"tenant_id\": \"t-1\",\n  \"dissolved_at\": -1,\n"
              "  \"subscription_canceled\": false,\n  \"x\": 1\n}\n",
       .err = "team t-1 deleted; this profile's API key no longer works — log in again with a "
              "key of another team\n"},
      refused("delete with an id that differs in case sends no deletion",
              {"team", "delete", "--confirm", "T-1"}, "org",
              "refusing to delete: --confirm T-1 does not match this key's team t-1 (Acme)"),
      refused("delete of a personal team", {"team", "delete", "--confirm", "t-1"}, "personal",
              "refusing to delete: team t-1 is a personal team; only org teams can be deleted"),
      refused("a wrong id on a personal team reports the mismatch",
              {"team", "transfer-ownership", "--to", "p2", "--confirm", "t-2"}, "personal",
              "refusing to transfer: --confirm t-2 does not match this key's team t-1 (Acme)"),
      refused("transfer of a team whose type differs from org only in case",
              {"team", "transfer-ownership", "--to", "p2", "--confirm", "t-1"}, "Org",
              "refusing to transfer: team t-1 is a Org team; only org teams can be transferred"),
      {.name = "a failed read stops the deletion",
       .args = {"team", "delete", "--confirm", "t-1"},
       .routes = {{"GET", kTeamPath,
                   Reply::json(401, R"({"error":{"type":"auth","message":"bad key"}})")}},
       .requests = {read_team},
       .status = 1,
       .err = "Error: read the team to confirm against\n\nCaused by:\n"
              "    API key was rejected by the server (auth): bad key\n",
       .err_is_prefix = true},
      {.name = "a failed deletion is reported under its own context, nothing printed",
       .args = {"team", "delete", "--confirm", "t-1"},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"DELETE", kTeamPath, Reply::api_error(403, "FORBIDDEN", "owner only")}},
       .requests = {read_team, {"DELETE", kTeamPath, ""}},
       .status = 1,
       .err = "Error: delete the team\n\nCaused by:\n    owner only [FORBIDDEN]\n",
       .err_is_prefix = true},
      {.name = "transfer posts the new owner and prints the record",
       .args = {"team", "transfer-ownership", "--confirm", "t-1", "--to", " p 2 ",
                "--idempotency-key", "x1"},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"POST", kTransferPath,
                   Reply::envelope_text(R"({"new_owner_principal_id":"p 2"})")}},
       .requests = {read_team,
                    {"POST", kTransferPath, R"({"new_owner_principal_id":"p 2"})",
                     {{"Idempotency-Key", "x1"}}}},
       .out = "{\n  \"new_owner_principal_id\": \"p 2\"\n}\n"},
      {.name = "transfer prints every member of the record",
       .args = {"team", "transfer-ownership", "--confirm", "t-1", "--to", "p2"},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"POST", kTransferPath,
                   Reply::envelope_text(R"({"b":null,"new_owner_principal_id":"p2",)"
                                        R"("previous_owner_principal_id":"p1","tenant_id":"t-1"})")}},
       .requests = {read_team,
                    {"POST", kTransferPath, R"({"new_owner_principal_id":"p2"})",
                     {{"Idempotency-Key", std::nullopt}}}},
       .out = "{\n  \"tenant_id\": \"t-1\",\n  \"previous_owner_principal_id\": \"p1\",\n"
              "  \"new_owner_principal_id\": \"p2\",\n  \"b\": null\n}\n"},
      {.name = "a failed transfer",
       .args = {"team", "transfer-ownership", "--confirm", "t-1", "--to", "p2"},
       .routes = {{"GET", kTeamPath, Reply::envelope_text(bare_team("t-1", "org"))},
                  {"POST", kTransferPath, Reply::api_error(400, "BAD", "not a human member")}},
       .requests = {read_team, {"POST", kTransferPath, R"({"new_owner_principal_id":"p2"})"}},
       .status = 1,
       .err = "Error: transfer team ownership\n\nCaused by:\n    not a human member [BAD]\n",
       .err_is_prefix = true},
  };
  // Each flow expects the GET first, then the write only when the guard lets it through.
  run_flow_cases(cases);
}

// Without a profile the run stops at the credentials before the guard's read, so no service is
// needed.
TEST(TeamCommand, ClientSetUpComesFirst) {
  Cli cli;  // never logged in
  const auto got = cli.run({"team", "delete", "--confirm", "t-1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err,
            "Error: resolve API credentials\n\nCaused by:\n    not logged in; run `tessavorin auth "
            "login`\n");
}

// The owner key of a new team is printed once, on standard output; at trace level the reply is
// logged with it redacted, and an error text of the call never shows it.
TEST(TeamCommand, OwnerKeyNeverReachesTheLogOrAnErrorText) {
  {
    // At `-vvv` standard output carries the key once, while the traced reply shows it REDACTED.
    FakeService service;
    service.on("POST", kTeamsPath, Reply::envelope_text(kCreatedReply));
    Cli cli;
    cli.login(service.base_url());
    const auto got = cli.run({"-vvv", "team", "create", "--name", "Acme", "--issue-api-key"});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, kCreatedOut);
    EXPECT_NE(got.err.find("HTTP response"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find(R"("api_key":{"id":"k1","key":"REDACTED")"), std::string::npos)
        << got.err;
    // The raw key appears nowhere on standard error.
    EXPECT_EQ(got.err.find(kOwnerKey), std::string::npos) << got.err;
  }
  {
    // The nested team lacks `created_at`: the decoding fails, and its detail shows the reply.
    FakeService service;
    // The nested team lacks `created_at`, so decoding fails, and the error detail quoting the
    // reply must also show the key redacted.
    service.on("POST", kTeamsPath,
               Reply::envelope_text(std::string(R"({"team":{"id":"t"},"api_key":{"key":")") +
                                    kOwnerKey + R"("}})"));
    Cli cli;
    cli.login(service.base_url());
    const auto got = cli.run({"team", "create", "--name", "Acme", "--issue-api-key"});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    // The redacted key appears inside the reply quoted in the error.
    EXPECT_NE(got.err.find(R"("api_key":{"key":"REDACTED"})"), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find(kOwnerKey), std::string::npos) << got.err;
  }
}

TEST(TeamCommand, UsageErrorsStopBeforeTheHandler) {
  // `--api-key-name` alone requires `--issue-api-key`, that flag cannot be given twice, blank
  // names and ids are refused, and `get` takes no `--name`.
  run_usage_cases({
      {{"team"}, "Usage: tessavorin team [OPTIONS] <COMMAND>"},
      {{"team", "rename"}, "--name <NAME>"},
      {{"team", "rename", "--name", "  "}, "must not be empty"},
      {{"team", "create", "--name", "T", "--api-key-name", "K"}, "--issue-api-key"},
      {{"team", "create", "--name", "T", "--issue-api-key", "--issue-api-key"}, "--issue-api-key"},
      {{"team", "delete"}, "--confirm <TEAM_ID>"},
      {{"team", "delete", "--confirm", " "}, "must not be empty"},
      {{"team", "transfer-ownership", "--confirm", "t"}, "--to <PRINCIPAL_ID>"},
      {{"team", "get", "--name", "x"}, "--name"},
  });
}

}  // namespace
