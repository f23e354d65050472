// `tessavorin access` against the fake service: the path of each kind of target, where the
// workspace of a binding comes from, what each subcommand sends and prints, and the checks that
// stop a command before anything is read or sent.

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
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// The smallest access reply: the lists it lacks print as empty arrays.
const std::string kBareAccessJson =
    R"({"resource_type":"tessavorin:project","instance_id":"p1","allowed_count":0})";
// Bare output order: the three fields the reply carries come first as sent, then the lists the
// reply lacks, each filled in as an empty array; two-space indent and a trailing newline.
const std::string kBareAccessOut = R"({
  "resource_type": "tessavorin:project",
  "instance_id": "p1",
  "allowed_count": 0,
  "allowed": [],
  "blocked": [],
  "grantable_levels": []
}
)";

// A reply with its keys shuffled, two keys of no known field ("a" and "b", one holding a nested
// object with a null), and a negative allowed_count, which still decodes.
const std::string kAccessJson =
    R"({"b":2,"grantable_levels":["read","none"],"blocked":[{"why":"x","id":"m2"}],)"
    R"("allowed":[{"role":"admin","id":"m1"}],"allowed_count":-1,"instance_id":"a/1",)"
    R"("resource_type":"tessavorin:actor","a":{"z":1,"y":null}})";
// Known fields print first in their fixed order, and unknown keys follow sorted (a before b). Keys
// inside each object are sorted too, so id comes before role and y before z. List elements keep
// their received order: "read" stays before "none". The null survives as null.
const std::string kAccessOut = R"({
  "resource_type": "tessavorin:actor",
  "instance_id": "a/1",
  "allowed_count": -1,
  "allowed": [
    {
      "id": "m1",
      "role": "admin"
    }
  ],
  "blocked": [
    {
      "id": "m2",
      "why": "x"
    }
  ],
  "grantable_levels": [
    "read",
    "none"
  ],
  "a": {
    "y": null,
    "z": 1
  },
  "b": 2
}
)";

// Maps each target kind and id to its GET path. Ids are percent-encoded as one segment: a space
// becomes %20, a slash %2F, and the UTF-8 bytes C3 A9 become %C3%A9 in upper-case hex. A project's
// --workspace never enters its path. A workspace-actor's --workspace fills the workspace segment,
// encoded the same way ("W 1" gives W%201). With no --workspace, workspace-agent resolves to w-mem
// under the default setup of these cases.
TEST(AccessCommand, EachKindHasItsPath) {
  // One row of the table: the words after `access show`, and the exact path the fake service must
  // see.
  struct Path {
    std::vector<std::string> target;
    std::string path;
  };
  // The target vectors are spliced verbatim after `access show`, so flags such as --workspace ride
  // along in the same argv.
  const Path paths[] = {
      {{"workspace", "w1"}, "/admin/v1/access/workspaces/w1"},
      {{"project", "p 1", "--workspace", "w1"}, "/admin/v1/access/projects/p%201"},
      {{"actor", "a/1"}, "/admin/v1/access/actors/a%2F1"},
      {{"agent", "g\xc3\xa9"}, "/admin/v1/access/agents/g%C3%A9"},
      {{"boundary", "b1"}, "/admin/v1/access/boundaries/b1"},
      {{"db-connection", "c1"}, "/admin/v1/access/db-connections/c1"},
      {{"db-datasource", "d1"}, "/admin/v1/access/db-datasources/d1"},
      {{"skill", "s1"}, "/admin/v1/access/skills/s1"},
      {{"workspace-actor", "a1", "--workspace", "W 1"},
       "/admin/v1/access/workspaces/W%201/actors/a1"},
      {{"workspace-agent", "g1"}, "/admin/v1/access/workspaces/w-mem/agents/g1"},
  };
  // Every row yields one request case with the same bare reply and the same expected output, so
  // only the path varies between them.
  std::vector<Case> cases;
  for (const auto& p : paths) {
    std::vector<std::string> args = {"access", "show"};
    args.insert(args.end(), p.target.begin(), p.target.end());
    // The path doubles as the case name. The expected request is a GET with an empty body. The
    // expected run has exit status 0, stdout equal to kBareAccessOut, and empty stderr.
    cases.push_back({p.path, args, Reply::envelope_text(kBareAccessJson),
                     Expected{"GET", p.path, ""}, 0, kBareAccessOut, ""});
  }
  run_request_cases(cases);
}

// One request per command, checked by method, path, body and, where given, headers. The case's
// expected idempotency header is either a value or std::nullopt, which requires the header to be
// absent. Ids and members are trimmed of surrounding spaces before encoding: " a/1 " becomes a%2F1
// and " m/1 " becomes m%2F1. The reason " r " is sent untrimmed. The optional eighth and ninth
// fields set the remembered workspace and the environment.
TEST(AccessCommand, SendsOneRequestAndPrintsTheResult) {
  // For levels, the reply may carry only can_set_none. The missing current_level and
  // blocked_reason then print as null and settable_levels as [], and the unknown key x is kept
  // after them. In set-level and grant bodies, workspace_id appears only for a project given
  // --workspace, and it follows level and reason. Revoke sends its reason as a query, with its
  // space turned into +, and omits the query when no reason is given. For a binding, the workspace
  // comes from --workspace (trimmed) before the remembered one, and from TESSAVORIN_WORKSPACE only
  // when nothing is remembered.
  const std::vector<Case> cases = {
      {"show keeps list elements as received, keys sorted",
       {"access", "show", "actor", " a/1 "},
       Reply::envelope_text(kAccessJson),
       Expected{"GET", "/admin/v1/access/actors/a%2F1", ""},
       0,
       kAccessOut,
       ""},
      {"show on a project sends nothing of its workspace",
       {"access", "show", "project", "p1", "--workspace", "w9"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"GET", "/admin/v1/access/projects/p1", ""},
       0,
       kBareAccessOut,
       ""},
      {"levels addresses the member's options",
       {"access", "levels", "project", "p1", "--member", " m/1 ", "--workspace", "w9"},
       Reply::envelope_text(R"({"can_set_none":true,"x":[]})"),
       Expected{"GET", "/admin/v1/access/projects/p1/permission-levels/members/m%2F1/options", ""},
       0,
       "{\n  \"current_level\": null,\n  \"settable_levels\": [],\n  \"can_set_none\": true,\n"
       "  \"blocked_reason\": null,\n  \"x\": []\n}\n",
       ""},
      {"levels with every member",
       {"access", "levels", "skill", "s1", "--member", "m1"},
       Reply::envelope_text(
           R"({"blocked_reason":"last manager","can_set_none":false,"settable_levels":["read"],)"
           R"("current_level":"manage"})"),
       Expected{"GET", "/admin/v1/access/skills/s1/permission-levels/members/m1/options", ""},
       0,
       "{\n  \"current_level\": \"manage\",\n  \"settable_levels\": [\n    \"read\"\n  ],\n"
       "  \"can_set_none\": false,\n  \"blocked_reason\": \"last manager\"\n}\n",
       ""},
      {"set-level none on a project with its workspace, last in the body",
       {"access", "set-level", "project", "p1", "--workspace", "w1", "--member", "m1", "--level",
        "none", "--reason", " r ", "--idempotency-key", "k1"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"PUT", "/admin/v1/access/projects/p1/permission-levels/members/m1",
                R"({"level":"none","reason":" r ","workspace_id":"w1"})",
                {{"Idempotency-Key", "k1"}}},
       0,
       kBareAccessOut,
       ""},
      {"set-level on a project without its workspace sends none",
       {"access", "set-level", "project", "p1", "--member", "m1", "--level", "read", "--reason",
        "r"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"PUT", "/admin/v1/access/projects/p1/permission-levels/members/m1",
                R"({"level":"read","reason":"r"})", {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareAccessOut,
       ""},
      {"set-level on a binding uses its workspace only in the path",
       {"access", "set-level", "workspace-actor", "a1", "--workspace", "w2", "--member", "m1",
        "--level", "write", "--reason", "r"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"PUT", "/admin/v1/access/workspaces/w2/actors/a1/permission-levels/members/m1",
                R"({"level":"write","reason":"r"})"},
       0,
       kBareAccessOut,
       ""},
      {"grant to a group",
       {"access", "grant", "agent", "g1", "--group", "ag 1", "--reason", "r"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"PUT", "/admin/v1/access/agents/g1/scope-grants/access-groups/ag%201",
                R"({"reason":"r"})", {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareAccessOut,
       ""},
      {"grant to a member of a project with its workspace",
       {"access", "grant", "project", "p1", "--member", "m1", "--reason", "r", "--workspace", "w1",
        "--idempotency-key", "k2"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"PUT", "/admin/v1/access/projects/p1/scope-grants/members/m1",
                R"({"reason":"r","workspace_id":"w1"})", {{"Idempotency-Key", "k2"}}},
       0,
       kBareAccessOut,
       ""},
      {"revoke without a reason sends no query",
       {"access", "revoke", "project", "p1", "--member", "m1", "--workspace", "w1"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"DELETE", "/admin/v1/access/projects/p1/scope-grants/members/m1", ""},
       0,
       kBareAccessOut,
       ""},
      {"revoke with a reason and a key",
       {"access", "revoke", "boundary", "b1", "--group", "g1", "--reason", "no more",
        "--idempotency-key", "k3"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"DELETE", "/admin/v1/access/boundaries/b1/scope-grants/access-groups/g1?reason=no+more",
                "", {{"Idempotency-Key", "k3"}}},
       0,
       kBareAccessOut,
       ""},
      {"the workspace of a binding comes from the environment when none is remembered",
       {"access", "show", "workspace-agent", "g1"},
       Reply::envelope_text(kBareAccessJson),
       Expected{"GET", "/admin/v1/access/workspaces/w-env/agents/g1", ""},
       0,
       kBareAccessOut,
       "",
       std::nullopt,
       {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {"a given workspace wins over the remembered one",
       {"access", "show", "workspace-agent", "g1", "--workspace", " w-given "},
       Reply::envelope_text(kBareAccessJson),
       Expected{"GET", "/admin/v1/access/workspaces/w-given/agents/g1", ""},
       0,
       kBareAccessOut,
       "",
       "w-mem",
       {{"TESSAVORIN_WORKSPACE", "w-env"}}},
  };
  // Runs every case against the fake service and compares the recorded request and the process
  // output with each expectation.
  run_request_cases(cases);
}

// The order of checks matters here: rules on the arguments come before the configuration,
// credentials come before the workspace, and the path guard and header parsing come before any
// request is sent. Cases without routes expect the service to see nothing.
TEST(AccessCommand, LocalChecksAndFailures) {
  // The empty setup leaves the CLI without a login. A case that uses it yet fails with a different
  // error shows that the failing check ran before credentials were resolved.
  const auto not_logged_in = [](Cli&, const std::string&) {};
  // Cases whose error text names the request path set err_is_prefix, so only the start of stderr
  // is matched. Decoding rejects a null where a list is expected, so missing and null are treated
  // differently. It also rejects 9223372036854775808, one past the largest signed 64-bit value,
  // and options lacking can_set_none, the one field the levels case shows is required. A service
  // error of 409 prints its message and then its code in brackets, under the subcommand's context.
  // The key byte 0x7f fails header parsing, and with no routes or requests given, nothing is sent.
  const std::vector<FlowCase> cases = {
      {.name = "--workspace on a plain kind is refused before the configuration is read",
       .args = {"access", "show", "boundary", "b1", "--workspace", "w1"},
       .status = 1,
       .err = "Error: boundary takes no --workspace; only project, workspace-actor and "
              "workspace-agent do\n",
       .setup = not_logged_in},
      {.name = "the rule names the kind as typed on the command line",
       .args = {"access", "grant", "db-datasource", "d1", "--member", "m", "--reason", "r",
                "--workspace", "w1"},
       .status = 1,
       .err = "Error: db-datasource takes no --workspace; only project, workspace-actor and "
              "workspace-agent do\n"},
      {.name = "credentials are resolved before the workspace",
       .args = {"access", "show", "workspace-actor", "a1"},
       .status = 1,
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .setup = not_logged_in},
      {.name = "a binding without any workspace",
       .args = {"access", "show", "workspace-actor", "a1"},
       .status = 1,
       .err = "Error: no workspace given and none remembered for profile `default`\n"
              "pick one to reuse:  tessavorin workspace use\n"
              "or name it here:    --workspace <id>\n",
       .remembered = std::nullopt},
      {.name = "a project is never given the remembered workspace",
       .args = {"access", "grant", "project", "p1", "--member", "m", "--reason", "r"},
       .routes = {{"PUT", "/admin/v1/access/projects/p1/scope-grants/members/m",
                   Reply::envelope_text(kBareAccessJson)}},
       .requests = {{"PUT", "/admin/v1/access/projects/p1/scope-grants/members/m",
                     R"({"reason":"r"})"}},
       .out = kBareAccessOut,
       .env = {{"TESSAVORIN_WORKSPACE", "w-env"}}},
      {.name = "the path guard refuses a dot id",
       .args = {"access", "show", "skill", "."},
       .status = 1,
       .err = "Error: show who can access it\n\nCaused by:\n"
              "    refusing to request `/admin/v1/access/skills/.`: an id is empty, `.` or `..`, "
              "which would address a different resource\n"},
      {.name = "allowed sent as null does not decode",
       .args = {"access", "show", "skill", "s1"},
       .routes = {{"GET", "/admin/v1/access/skills/s1",
                   Reply::envelope_text(R"({"resource_type":"t","instance_id":"s1",)"
                                        R"("allowed_count":0,"allowed":null})")}},
       .requests = {{"GET", "/admin/v1/access/skills/s1", ""}},
       .status = 1,
       .err = "Error: show who can access it\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access/skills/s1: invalid type: null, "
              "expected a sequence\n",
       .err_is_prefix = true},
      {.name = "a count beyond the signed range does not decode",
       .args = {"access", "grant", "skill", "s1", "--group", "g", "--reason", "r"},
       .routes = {{"PUT", "/admin/v1/access/skills/s1/scope-grants/access-groups/g",
                   Reply::envelope_text(R"({"resource_type":"t","instance_id":"s1",)"
                                        R"("allowed_count":9223372036854775808})")}},
       .requests = {{"PUT", "/admin/v1/access/skills/s1/scope-grants/access-groups/g",
                     R"({"reason":"r"})"}},
       .status = 1,
       .err = "Error: grant access\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access/skills/s1/scope-grants/"
              "access-groups/g: invalid value: integer `9223372036854775808`, expected i64\n",
       .err_is_prefix = true},
      {.name = "options without can_set_none do not decode",
       .args = {"access", "levels", "skill", "s1", "--member", "m"},
       .routes = {{"GET", "/admin/v1/access/skills/s1/permission-levels/members/m/options",
                   Reply::envelope_text(R"({"current_level":"read"})")}},
       .requests = {{"GET", "/admin/v1/access/skills/s1/permission-levels/members/m/options", ""}},
       .status = 1,
       .err = "Error: get permission level options\n\nCaused by:\n"
              "    unexpected API data from "
              "{base}/admin/v1/access/skills/s1/permission-levels/members/m/options: missing "
              "field `can_set_none`\n",
       .err_is_prefix = true},
      {.name = "a refusal of the service under the subcommand's context",
       .args = {"access", "revoke", "skill", "s1", "--member", "m"},
       .routes = {{"DELETE", "/admin/v1/access/skills/s1/scope-grants/members/m",
                   Reply::api_error(409, "LAST_INSTANCE", "would lift the limit")}},
       .requests = {{"DELETE", "/admin/v1/access/skills/s1/scope-grants/members/m", ""}},
       .status = 1,
       .err = "Error: revoke access\n\nCaused by:\n    would lift the limit [LAST_INSTANCE]\n",
       .err_is_prefix = true},
      {.name = "an idempotency key with a control character is never sent",
       .args = {"access", "set-level", "skill", "s1", "--member", "m", "--level", "read",
                "--reason", "r", "--idempotency-key", "k\x7fz"},
       .status = 1,
       .err = "Error: set permission level\n\nCaused by:\n"
              "    request to Tessavorin API failed: failed to parse header value\n"},
  };
  // Each flow case runs its own setup, routes and environment, then checks status, stdout, stderr
  // and the requests the fake service recorded.
  run_flow_cases(cases);
}

// Each entry pairs argv with a fragment the usage error must contain. Kind and level values are
// lower-case only. An id that is blank after trimming is rejected, and so is an empty --workspace.
// --member and --group exclude each other, and grant and revoke need one of them. set-level and
// grant require --reason, and revoke does not. A reason may be 255 bytes at most, so 256 fails
// with both counts named.
TEST(AccessCommand, UsageErrors) {
  run_usage_cases({
      {{"access"}, "Usage: tessavorin access"},
      {{"access", "show", "Project", "p1"}, "possible values"},
      {{"access", "show", "project"}, "<ID>"},
      {{"access", "show", "project", " "}, "must not be empty"},
      {{"access", "show", "project", "p", "--workspace", ""}, "must not be empty"},
      {{"access", "levels", "project", "p1"}, "--member <PRINCIPAL_ID>"},
      {{"access", "set-level", "project", "p1", "--member", "m", "--level", "READ", "--reason",
        "r"},
       "possible values"},
      {{"access", "set-level", "project", "p1", "--member", "m", "--level", "read"},
       "--reason <REASON>"},
      {{"access", "grant", "project", "p1", "--member", "m"}, "--reason <REASON>"},
      {{"access", "grant", "project", "p1", "--member", "m", "--group", "g", "--reason", "r"},
       "cannot be used with"},
      {{"access", "grant", "project", "p1", "--reason", "r"},
       "<--member <PRINCIPAL_ID>|--group <GROUP_ID>>"},
      {{"access", "revoke", "project", "p1"}, "<--member <PRINCIPAL_ID>|--group <GROUP_ID>>"},
      {{"access", "grant", "project", "p1", "--member", "m", "--reason", std::string(256, 'r')},
       "must be at most 255 bytes, got 256"},
  });
}

}  // namespace
