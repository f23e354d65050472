// `tessavorin role` against the fake service: the request each command sends, what it prints
// (with the ETag note of a scope read), the offline checks, and a scope read, edited and written
// back under its ETag.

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
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using tessavorin::testing::RunResult;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// A custom role as the service sends it: out of order, with members the client does not know.
// Inside a list, `permissions` is not a member of the role and prints among the unknown ones.
const std::string kRoleJson =
    R"({"parent_role_key":null,"zeta":{"b":1,"a":2},"key":"analyst","assignable":true,)"
    R"("built_in":false,"label":"Analyst","admin_grant_only":false,"base_role_key":"tenant_member",)"
    R"("alpha":1,"permissions":[{"source":"rule","permission":"p:read"}]})";
// The first role of the list case, as printed inside the list. The known members come first in a
// fixed order, and the absent description shows as null. The unknown members follow sorted by
// name, so alpha, permissions and zeta, with nested keys sorted too (zeta's a before b). There is
// no trailing newline because indent() splices it into a larger expected text.
const std::string kRoleOut = R"({
  "key": "analyst",
  "label": "Analyst",
  "description": null,
  "built_in": false,
  "assignable": true,
  "admin_grant_only": false,
  "base_role_key": "tenant_member",
  "parent_role_key": null,
  "alpha": 1,
  "permissions": [
    {
      "permission": "p:read",
      "source": "rule"
    }
  ],
  "zeta": {
    "a": 2,
    "b": 1
  }
})";

// The same reply read as one role: `permissions` comes last, after the unknown members, and a
// permission keeps its own unknown members.
const std::string kRoleDetailJson =
    R"({"permissions":[{"z":0,"source":"inherited from tenant_member","permission":"p:read"}],)"
    R"("zeta":1,"key":"analyst","label":"Analyst","description":"","built_in":false,)"
    R"("assignable":true,"admin_grant_only":true,"alpha":{"y":[],"x":null}})";
// Unlike the list form, permissions is printed last, after the sorted unknown members alpha and
// zeta. Inside a permission, permission and source come first and its unknown z follows. The
// absent base_role_key and parent_role_key print as null, and the text ends with the newline of
// the whole standard output.
const std::string kRoleDetailOut = R"({
  "key": "analyst",
  "label": "Analyst",
  "description": "",
  "built_in": false,
  "assignable": true,
  "admin_grant_only": true,
  "base_role_key": null,
  "parent_role_key": null,
  "alpha": {
    "x": null,
    "y": []
  },
  "zeta": 1,
  "permissions": [
    {
      "permission": "p:read",
      "source": "inherited from tenant_member",
      "z": 0
    }
  ]
}
)";

// A built-in role whose description and permissions are explicit nulls and which has no base or
// parent key.
const std::string kBareRoleJson =
    R"({"key":"tenant_admin","label":"Admin","built_in":true,"assignable":true,)"
    R"("admin_grant_only":false,"description":null,"permissions":null})";
// This ends in "\n}\n". The list case cuts those three characters so that it can append the
// `"permissions": null` member, which a list prints and a single get leaves out.
const std::string kBareRoleOut = R"({
  "key": "tenant_admin",
  "label": "Admin",
  "description": null,
  "built_in": true,
  "assignable": true,
  "admin_grant_only": false,
  "base_role_key": null,
  "parent_role_key": null
}
)";

// A role scope: entries printed `resource_type`, `mode`, `available_actions`, `instances`, then
// unknown members; instances with their members sorted; absent or null lists left out.
const std::string kScopeJson =
    R"({"scopes":[{"instances":[{"workspace_id":"w1","id":"p1","actions":["project:read"],)"
    R"("shadowed_actions":["project:write"]}],"mode":"instances","resource_type":"tessavorin:project",)"
    R"("available_actions":["project:read","project:write"],"note":"n"},)"
    R"({"resource_type":"tessavorin:actor","mode":"all","available_actions":null}],)"
    R"("role_key":"analyst","extra":true})";
// role_key comes first and the unknown extra last. Instance members are sorted alphabetically, and
// note follows the known entry members. The second entry has no available_actions because it was
// null, and no instances because it was absent.
const std::string kScopeOut = R"({
  "role_key": "analyst",
  "scopes": [
    {
      "resource_type": "tessavorin:project",
      "mode": "instances",
      "available_actions": [
        "project:read",
        "project:write"
      ],
      "instances": [
        {
          "actions": [
            "project:read"
          ],
          "id": "p1",
          "shadowed_actions": [
            "project:write"
          ],
          "workspace_id": "w1"
        }
      ],
      "note": "n"
    },
    {
      "resource_type": "tessavorin:actor",
      "mode": "all"
    }
  ],
  "extra": true
}
)";

// Takes the reply by value and appends the header untouched, quotes included. The value may be
// empty or hold any bytes, which the ETag note tests rely on.
Reply with_etag(Reply reply, std::string etag) {
  // emplace_back adds a header rather than replacing one, so calling this twice would leave two
  // ETag headers.
  reply.headers.emplace_back("ETag", std::move(etag));
  return reply;
}

// One scope entry as typed after --scopes. The set cases send it unchanged inside kSetBody.
const std::string kSetScopes =
    R"([{"resource_type":"tessavorin:workspace","mode":"instances","instances":[{"id":"ws-1"}]}])";
// The PUT body expected from kSetScopes with --reason " why ": reason comes first and keeps its
// surrounding spaces, unlike the trimmed label and idempotency key.
const std::string kSetBody =
    R"({"reason":" why ","scopes":[{"resource_type":"tessavorin:workspace","mode":"instances",)"
    R"("instances":[{"id":"ws-1"}]}]})";

// Each case reads as name, arguments, the reply, the request expected, exit status, standard
// output and standard error. An expected header of std::nullopt means that header must be absent
// from the request. The get case shows how a key becomes one path segment: " a/b ?#%x " is trimmed
// to "a/b ?#%x", then '/' becomes %2F, ' ' %20, '?' %3F, '#' %23 and '%' %25, which gives
// "a%2Fb%20%3F%23%25x".
TEST(RoleCommand, SendsOneRequestAndPrintsTheResult) {
  // Create trims --label " Analyst " to "Analyst" and --idempotency-key " k1 " to "k1", but sends
  // --description " d " as typed. An empty --description on update is sent as "" to clear the
  // field. Delete prints the key as typed, not any field of the reply. Scope set wraps a bare
  // --if-match v1 in quotes as "\"v1\"". Without --if-match no If-Match header is sent, and the
  // ETag of the reply is not printed.
  const std::vector<Case> cases = {
      {"list keeps the order sent and the list's own unknown members",
       {"role", "list"},
       Reply::envelope_text(R"({"z":[],"roles":[)" + kRoleJson + "," + kBareRoleJson + "]}"),
       Expected{"GET", "/admin/v1/roles", ""},
       0,
       "{\n  \"roles\": [\n" + indent(kRoleOut) + ",\n" +
           indent(kBareRoleOut.substr(0, kBareRoleOut.size() - 3)) +
           ",\n      \"permissions\": null\n    }\n  ],\n  \"z\": []\n}\n",
       ""},
      {"list of an empty object prints an empty list",
       {"role", "list"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/admin/v1/roles", ""},
       0,
       "{\n  \"roles\": []\n}\n",
       ""},
      {"get encodes the key as one segment and prints permissions last",
       {"role", "get", " a/b ?#%x "},
       Reply::envelope_text(kRoleDetailJson),
       Expected{"GET", "/admin/v1/roles/a%2Fb%20%3F%23%25x", ""},
       0,
       kRoleDetailOut,
       ""},
      {"get without permissions (null) prints none, and absent texts as null",
       {"role", "get", "tenant_admin"},
       Reply::envelope_text(kBareRoleJson),
       Expected{"GET", "/admin/v1/roles/tenant_admin", ""},
       0,
       kBareRoleOut,
       ""},
      {"create with only a label",
       {"role", "create", "--label", " Analyst "},
       Reply::envelope_text(kBareRoleJson),
       Expected{"POST", "/admin/v1/roles", R"({"label":"Analyst"})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareRoleOut,
       ""},
      {"create with every option, texts as typed",
       {"role", "create", "--base-role", "tenant_member", "--description", " d ",
        "--idempotency-key", " k1 ", "--label", "A"},
       Reply::envelope_text(kBareRoleJson),
       Expected{"POST", "/admin/v1/roles",
                R"({"label":"A","description":" d ","base_role_key":"tenant_member"})",
                {{"Idempotency-Key", "k1"}}},
       0,
       kBareRoleOut,
       ""},
      {"update with an empty description clears it",
       {"role", "update", "analyst", "--description", ""},
       Reply::envelope_text(kBareRoleJson),
       Expected{"PATCH", "/admin/v1/roles/analyst", R"({"description":""})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareRoleOut,
       ""},
      {"update with a label only",
       {"role", "update", "analyst", "--label", "B", "--idempotency-key", "k2"},
       Reply::envelope_text(kBareRoleJson),
       Expected{"PATCH", "/admin/v1/roles/analyst", R"({"label":"B"})",
                {{"Idempotency-Key", "k2"}}},
       0,
       kBareRoleOut,
       ""},
      {"delete prints the key as typed whatever the data",
       {"role", "delete", "a/b", "--idempotency-key", "k3"},
       Reply::envelope_text(R"({"deleted":true})"),
       Expected{"DELETE", "/admin/v1/roles/a%2Fb", "", {{"Idempotency-Key", "k3"}}},
       0,
       "Deleted role `a/b`\n",
       ""},
      {"scope get prints the scope, then its ETag on standard error",
       {"role", "scope", "get", "analyst"},
       with_etag(Reply::envelope_text(kScopeJson), "\"v1\""),
       Expected{"GET", "/admin/v1/roles/analyst/access-scope", ""},
       0,
       kScopeOut,
       "ETag: \"v1\"\n"},
      {"scope get without scopes, and without an ETag, prints no note",
       {"role", "scope", "get", "tenant_owner"},
       Reply::envelope_text(R"({"role_key":"tenant_owner"})"),
       Expected{"GET", "/admin/v1/roles/tenant_owner/access-scope", ""},
       0,
       "{\n  \"role_key\": \"tenant_owner\",\n  \"scopes\": []\n}\n",
       ""},
      {"scope set sends the checked entries under If-Match",
       {"role", "scope", "set", "analyst", "--scopes", kSetScopes, "--reason", " why ",
        "--if-match", "v1"},
       Reply::envelope_text(kScopeJson),
       Expected{"PUT", "/admin/v1/roles/analyst/access-scope", kSetBody,
                {{"If-Match", "\"v1\""}, {"Idempotency-Key", std::nullopt}}},
       0,
       kScopeOut,
       ""},
      {"scope set without --if-match is unconditional, and prints no ETag",
       {"role", "scope", "set", "analyst", "--scopes", kSetScopes, "--reason", " why "},
       with_etag(Reply::envelope_text(kScopeJson), "\"v2\""),
       Expected{"PUT", "/admin/v1/roles/analyst/access-scope", kSetBody,
                {{"If-Match", std::nullopt}}},
       0,
       kScopeOut,
       ""},
  };
  // Runs every case against its own reply and compares the one request, the status and both output
  // streams.
  run_request_cases(cases);
}

// The note carries the header as received when every byte is a TAB or printable ASCII, and is
// left out otherwise, so that nothing the service sends can act on the terminal.
TEST(RoleCommand, EtagNoteShowsOnlyUsableValues) {
  // header is the raw ETag value the fake service sends, and err is the exact standard error
  // expected.
  struct EtagCase {
    std::string header;
    std::string err;
  };
  // An empty header still prints "ETag: " with nothing after it, and weak tags and TABs pass
  // through. A non-ASCII byte, DEL, or an escape character drops the note entirely, while the
  // command still exits 0 with its normal output.
  const EtagCase cases[] = {
      {"\"v1\"", "ETag: \"v1\"\n"},
      {"", "ETag: \n"},
      {"W/\"weak\"", "ETag: W/\"weak\"\n"},
      {"\"a\tb\"", "ETag: \"a\tb\"\n"},
      {"\"caf\xc3\xa9\"", ""},
      {"\"v\x7f\"", ""},
      {"\"\x1b[31m\"", ""},
  };
  // Builds one full request case per header. Command, expected request and stdout are the same
  // each time, so only the note varies.
  std::vector<Case> run;
  for (const auto& c : cases) {
    // The header goes into the case name so that a failing case is identified by its value.
    run.push_back({"ETag " + c.header,
                   {"role", "scope", "get", "r"},
                   with_etag(Reply::envelope_text(R"({"role_key":"r"})"), c.header),
                   Expected{"GET", "/admin/v1/roles/r/access-scope", ""},
                   0,
                   "{\n  \"role_key\": \"r\",\n  \"scopes\": []\n}\n",
                   c.err});
  }
  run_request_cases(run);
}

// Every case exits 1, and err gives the standard error expected. Cases with routes also list the
// requests the service must have received before the reply was rejected.
TEST(RoleCommand, FailuresCarryTheSubcommandsContext) {
  // A setup that does nothing, so the CLI has no stored login. A case using it fails with its own
  // message only if that check comes before credentials are resolved, as the "still needs a login"
  // case confirms.
  const auto not_logged_in = [](Cli&, const std::string&) {};
  // A stale --if-match given as the pasted note `ETag: "old"` is sent as "\"old\"", so the "ETag:
  // " prefix is removed. Control characters in the idempotency key or the If-Match value fail
  // while the header is built, and no route is set because no request arrives. Decoding is strict:
  // a missing built_in or source, or a text built_in, fails. So does null scopes, though absent
  // scopes prints as [].
  const std::vector<FlowCase> cases = {
      {.name = "update without changes is refused before the configuration is read",
       .args = {"role", "update", "analyst"},
       .status = 1,
       .err = "Error: nothing to update; pass --label or --description\n",
       .setup = not_logged_in},
      {.name = "bad scope input is refused before the configuration is read",
       .args = {"role", "scope", "set", "r", "--scopes", "[]", "--reason", "x"},
       .status = 1,
       .err = "Error: invalid --scopes\n\nCaused by:\n    no scope entries given\n",
       .setup = not_logged_in},
      {.name = "bad entries on standard input name it",
       .args = {"role", "scope", "set", "r", "--scopes-file", "-", "--reason", "x"},
       .status = 1,
       .err = "Error: invalid scopes on standard input\n\nCaused by:\n"
              "    a scopes object must carry a `scopes` array\n",
       .stdin_data = "{}",
       .setup = not_logged_in},
      {.name = "a missing scopes file is the reader's error alone",
       .args = {"role", "scope", "set", "r", "--scopes-file", "nope.json", "--reason", "x"},
       .status = 1,
       .err = "Error: read scopes file nope.json\n\nCaused by:\n    No such file or directory\n",
       .setup = not_logged_in},
      {.name = "good scope input still needs a login",
       .args = {"role", "scope", "set", "r", "--scopes", kSetScopes, "--reason", "x"},
       .status = 1,
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .setup = not_logged_in},
      {.name = "the path guard refuses `..` inside the context",
       .args = {"role", "get", ".."},
       .status = 1,
       .err = "Error: get role `..`\n\nCaused by:\n"
              "    refusing to request `/admin/v1/roles/..`: an id is empty, `.` or `..`, which "
              "would address a different resource\n"},
      {.name = "an idempotency key with a control character is never sent",
       .args = {"role", "delete", "r", "--idempotency-key", "a\x01z"},
       .status = 1,
       .err = "Error: delete role `r`\n\nCaused by:\n"
              "    request to Tessavorin API failed: failed to parse header value\n"},
      {.name = "a quoted --if-match with a control character is never sent",
       .args = {"role", "scope", "set", "r", "--scopes", kSetScopes, "--reason", "x",
                "--if-match", "\"a\x02\""},
       .status = 1,
       .err = "Error: set the scope of role `r`\n\nCaused by:\n"
              "    request to Tessavorin API failed: failed to parse header value\n"},
      {.name = "a role without built_in does not decode",
       .args = {"role", "list"},
       .routes = {{"GET", "/admin/v1/roles",
                   Reply::envelope_text(R"({"roles":[{"key":"k","label":"l"}]})")}},
       .requests = {{"GET", "/admin/v1/roles", ""}},
       .status = 1,
       .err = "Error: list roles\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/roles: missing field `built_in`\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":{\"roles\":[{\"key\":\"k\",\"label\":\"l\"}]}}\n"},
      {.name = "a permission without source does not decode",
       .args = {"role", "update", "k", "--label", "L"},
       .routes = {{"PATCH", "/admin/v1/roles/k",
                   Reply::envelope_text(
                       R"({"key":"k","label":"L","built_in":false,"assignable":true,)"
                       R"("admin_grant_only":false,"permissions":[{"permission":"p"}]})")}},
       .requests = {{"PATCH", "/admin/v1/roles/k", R"({"label":"L"})"}},
       .status = 1,
       .err = "Error: update role `k`\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/roles/k: missing field `source`\n",
       .err_is_prefix = true},
      {.name = "a built_in sent as text does not decode",
       .args = {"role", "create", "--label", "L"},
       .routes = {{"POST", "/admin/v1/roles",
                   Reply::envelope_text(
                       R"({"key":"k","label":"L","built_in":"no","assignable":true,)"
                       R"("admin_grant_only":false})")}},
       .requests = {{"POST", "/admin/v1/roles", R"({"label":"L"})"}},
       .status = 1,
       .err = "Error: create role\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/roles: invalid type: string, "
              "expected a boolean\n",
       .err_is_prefix = true},
      {.name = "a scope reply with null scopes does not decode",
       .args = {"role", "scope", "get", "r"},
       .routes = {{"GET", "/admin/v1/roles/r/access-scope",
                   with_etag(Reply::envelope_text(R"({"role_key":"r","scopes":null})"), "\"e\"")}},
       .requests = {{"GET", "/admin/v1/roles/r/access-scope", ""}},
       .status = 1,
       .err = "Error: get the scope of role `r`\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/roles/r/access-scope: invalid type: "
              "null, expected a sequence\n",
       .err_is_prefix = true},
      {.name = "a stale ETag is the service's 412 under the context",
       .args = {"role", "scope", "set", "r", "--scopes", kSetScopes, "--reason", " why ",
                "--if-match", "ETag: \"old\""},
       .routes = {{"PUT", "/admin/v1/roles/r/access-scope",
                   Reply::api_error(412, "PRECONDITION_FAILED", "scope changed")}},
       .requests = {{"PUT", "/admin/v1/roles/r/access-scope", kSetBody, {{"If-Match", "\"old\""}}}},
       .status = 1,
       .err = "Error: set the scope of role `r`\n\nCaused by:\n"
              "    scope changed [PRECONDITION_FAILED]\n"
              "    HTTP 412 Precondition Failed\n",
       .err_is_prefix = true},
      {.name = "an error envelope of a deletion",
       .args = {"role", "delete", "analyst"},
       .routes = {{"DELETE", "/admin/v1/roles/analyst",
                   Reply::api_error(409, "CONFLICT", "role in use")}},
       .requests = {{"DELETE", "/admin/v1/roles/analyst", ""}},
       .status = 1,
       .err = "Error: delete role `analyst`\n\nCaused by:\n    role in use [CONFLICT]\n",
       .err_is_prefix = true},
  };
  // Runs each case and checks exit status, standard error and any recorded requests.
  run_flow_cases(cases);
}

// Each pair is the arguments and a text expected in the usage error. A whitespace-only key or
// label counts as empty, as does an empty idempotency key. Scope set needs one of --scopes or
// --scopes-file, and also --reason.
TEST(RoleCommand, UsageErrors) {
  run_usage_cases({
      {{"role"}, "Usage: tessavorin role"},
      {{"role", "scope"}, "Usage: tessavorin role scope"},
      {{"role", "get"}, "<KEY>"},
      {{"role", "get", "a", "b"}, "unexpected argument 'b'"},
      {{"role", "get", "  "}, "must not be empty"},
      {{"role", "create"}, "--label <LABEL>"},
      {{"role", "create", "--label", ""}, "must not be empty"},
      {{"role", "update", "k", "--label", " "}, "must not be empty"},
      {{"role", "delete", "k", "--idempotency-key", ""}, "must not be empty"},
      {{"role", "scope", "set", "k", "--reason", "r"}, "<--scopes <JSON>|--scopes-file <PATH>>"},
      {{"role", "scope", "set", "k", "--scopes", "[]"}, "--reason <REASON>"},
  });
}

// The round trip the help describes: read the scope and its ETag into files, feed the printed
// scope back as it stands, guarded by the ETag. Read-only members are dropped, and an action
// the role no longer grants is pruned.
TEST(RoleCommand, ScopeReadEditedAndWrittenBack) {
  // Besides the writable members, the reply holds members that the set body must not carry:
  // role_key, extra, available_actions, effective_actions, shadowed_actions and permission_level.
  // The instance's actions list project:write, which the reply marks as shadowed and not
  // effective.
  const std::string scope =
      R"({"role_key":"analyst","extra":true,"scopes":[{"resource_type":"tessavorin:project",)"
      R"("mode":"instances","available_actions":["project:read","project:write"],"instances":[)"
      R"({"id":"p1","workspace_id":"w1","actions":["project:read","project:write"],)"
      R"("effective_actions":["project:read"],"shadowed_actions":["project:write"],)"
      R"("permission_level":"read","via_permission_level":false}]},)"
      R"({"resource_type":"tessavorin:actor","mode":"all","available_actions":[]}]})";
  // One service serves both calls, so the If-Match of the second must come from the first's reply.
  FakeService service;
  service.on("GET", "/admin/v1/roles/analyst/access-scope",
             with_etag(Reply::envelope_text(scope), "\"v7\""));
  service.on("PUT", "/admin/v1/roles/analyst/access-scope",
             Reply::envelope_text(R"({"role_key":"analyst"})"));
  Cli cli;
  // Logs in with the shared key of the request cases, so that the GET and PUT are authorised.
  cli.login(service.base_url(), kRequestCaseKey);

  // Reads the scope as a user would, with stdout and stderr to be saved separately.
  const RunResult read = cli.run({"role", "scope", "get", "analyst"});
  ASSERT_EQ(read.status, 0) << read;
  // Saves the printed scope unedited as the file the set command will read.
  cli.write_file("scope.json", read.out);
  // Standard error carries only the note, here "ETag: \"v7\"\n".
  std::string etag = read.err;
  ASSERT_TRUE(etag.ends_with("\n"));
  // After dropping the newline, etag is `ETag: "v7"`, note prefix included, and it is passed whole
  // to --if-match.
  etag.pop_back();  // as "$(cat etag.txt)" gives it

  const RunResult written = cli.run({"role", "scope", "set", "analyst", "--scopes-file",
                                     "scope.json", "--reason", "narrow", "--if-match", etag});
  // The set must succeed with the read output fed back as it stands.
  EXPECT_EQ(written.status, 0) << written;
  // The PUT reply has only role_key, so the print shows an empty scopes list.
  EXPECT_EQ(written.out, "{\n  \"role_key\": \"analyst\",\n  \"scopes\": []\n}\n");
  // This reply has no ETag header, so no note is printed.
  EXPECT_EQ(written.err, "");

  const auto requests = service.requests();
  // Exactly the GET and the PUT reached the service, with no retry or extra read.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "PUT");
  // The `ETag: ` prefix of the pasted note is removed, leaving the quoted tag.
  EXPECT_EQ(requests[1].header("If-Match"), "\"v7\"");
  // The body keeps id, workspace_id, via_permission_level and only project:read of the actions.
  // Each entry keeps resource_type, mode and instances. The read-only members, role_key and extra
  // are gone, and reason leads.
  EXPECT_EQ(requests[1].body,
            R"({"reason":"narrow","scopes":[{"resource_type":"tessavorin:project",)"
            R"("mode":"instances","instances":[{"id":"p1","workspace_id":"w1",)"
            R"("actions":["project:read"],"via_permission_level":false}]},)"
            R"({"resource_type":"tessavorin:actor","mode":"all"}]})");

  // The same entries from standard input.
  RunOptions options;
  // "-" as the file name reads the scopes from standard input.
  options.args = {"role", "scope", "set", "analyst", "--scopes-file", "-", "--reason", "r"};
  // The same printed scope is piped in, so it must pass the same checks as the file did.
  options.stdin_data = read.out;
  const RunResult piped = cli.run_with(options);
  // Success here shows that standard input is accepted as a source of scopes.
  EXPECT_EQ(piped.status, 0) << piped;
  // A third request arriving proves the piped scopes were sent, on top of the GET and PUT above.
  EXPECT_EQ(service.requests().size(), 3u);
}

// Standard error on a full device: the scope is printed whole, the lost ETag note fails the
// command with status 1, and nothing crashes.
TEST(RoleCommand, EtagNoteOnAFullDeviceFailsCleanly) {
  // /dev/full exists only on some systems, and writes to it fail as if the disk were full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FakeService service;
  service.on("GET", "/admin/v1/roles/r/access-scope",
             with_etag(Reply::envelope_text(R"({"role_key":"r"})"), "\"v1\""));
  Cli cli;
  cli.login(service.base_url(), kRequestCaseKey);
  RunOptions options;
  // The shell only sets up the redirection. exec then replaces it with the CLI, so the exit status
  // is the CLI's own.
  options.program = "/bin/sh";
  // "$0" takes the program path and "$@" the role arguments after it, and 2>/dev/full makes every
  // write to standard error fail.
  options.args = {"-c", "exec \"$0\" \"$@\" 2>/dev/full", tessavorin::testing::program_path(),
                  "role", "scope", "get", "r"};
  const RunResult got = cli.run_with(options);
  // Status 1 comes only from the lost note, since the request itself succeeds.
  EXPECT_EQ(got.status, 1) << got;
  // Standard output is complete because the scope is printed before the note is written.
  EXPECT_EQ(got.out, "{\n  \"role_key\": \"r\",\n  \"scopes\": []\n}\n");
  // Exactly one request: the failed note write does not retry the read.
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
