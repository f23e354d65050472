// `tessavorin member` against the fake service: the request each command sends and what it
// prints, the read-back after a change, the ETag note of a scope read, the offline checks, and a
// scope read, edited and written back under its ETag.

#include <gtest/gtest.h>

#include <filesystem>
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
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using tessavorin::testing::RunResult;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using Flow = tessavorin::testing::FlowCase;

// The collection path. List targets append a query to it, and member_path appends one encoded id
// segment.
constexpr const char* kMembersPath = "/admin/v1/members";

// A member as the service sends it: out of order, with members the client does not know.
const std::string kMemberReply =
    R"({"zeta":{"b":1,"a":2},"used_tokens":120,"status":"active","joined_at":-3,)"
    R"("role":"tenant_admin","member_type":"human","display_name":"Ada","principal_id":"p-1",)"
    R"("email":"ada@x.io","username":"ada","max_tokens":5000,"alpha":[true]})";
// The expected print of kMemberReply. Known members come in a fixed order from principal_id to
// max_tokens, then unknown ones sorted by key (alpha before zeta). Keys inside nested objects are
// also sorted, so zeta prints a before b. It has no trailing newline, so cases append one.
const std::string kMemberOut = R"({
  "principal_id": "p-1",
  "display_name": "Ada",
  "member_type": "human",
  "role": "tenant_admin",
  "email": "ada@x.io",
  "username": "ada",
  "joined_at": -3,
  "status": "active",
  "used_tokens": 120,
  "max_tokens": 5000,
  "alpha": [
    true
  ],
  "zeta": {
    "a": 2,
    "b": 1
  }
})";

// The smallest member: the contact details and the cap print as null, absent or null.
const std::string kBareMemberReply =
    R"({"principal_id":"v-1","display_name":"Bot","member_type":"robot","role":"tenant_member",)"
    R"("email":null,"joined_at":7,"status":"active","used_tokens":0,"max_tokens":null})";
// `username` is absent from the reply and `email` and `max_tokens` are null, yet all three print
// as null. The known members still appear in the same fixed order as kMemberOut.
const std::string kBareMemberOut = R"({
  "principal_id": "v-1",
  "display_name": "Bot",
  "member_type": "robot",
  "role": "tenant_member",
  "email": null,
  "username": null,
  "joined_at": 7,
  "status": "active",
  "used_tokens": 0,
  "max_tokens": null
})";

// A member's scope: `role` absent prints null; entries print `resource_type`, `mode`,
// `available_actions`, `instances` (members sorted), then unknown members.
const std::string kScopeReply =
    R"({"scopes":[{"instances":[{"workspace_id":"w1","id":"p1","actions":null}],)"
    R"("mode":"instances","resource_type":"tessavorin:project","note":"n",)"
    R"("available_actions":["project:read"]}],"principal_id":"p-1","extra":true})";
// Unlike the member outputs, this text already ends in a newline, so cases use it unchanged.
// Inside an entry, `note` follows the known members, and instance members print sorted (actions,
// id, workspace_id).
const std::string kScopeOut = R"({
  "principal_id": "p-1",
  "role": null,
  "scopes": [
    {
      "resource_type": "tessavorin:project",
      "mode": "instances",
      "available_actions": [
        "project:read"
      ],
      "instances": [
        {
          "actions": null,
          "id": "p1",
          "workspace_id": "w1"
        }
      ],
      "note": "n"
    }
  ],
  "extra": true
}
)";
// The print of a scope reply that has no `scopes` member. In the round trip below, it is also what
// a write prints when the PUT reply carries no scopes.
const std::string kEmptyScopeOut =
    "{\n  \"principal_id\": \"p-1\",\n  \"role\": \"tenant_member\",\n  \"scopes\": []\n}\n";

// The --scopes argument shared by the scope set cases: one workspace entry in mode `instances`
// with one instance.
const std::string kSetScopes =
    R"([{"resource_type":"tessavorin:workspace","mode":"instances","instances":[{"id":"ws-1"}]}])";
// The PUT body expected for kSetScopes. `reason` comes first and keeps its spaces as typed, then
// the entries go compactly, in the order given.
const std::string kSetBody =
    R"({"reason":" why ","scopes":[{"resource_type":"tessavorin:workspace","mode":"instances",)"
    R"("instances":[{"id":"ws-1"}]}]})";

// The caller passes the id already percent-encoded, the way the client is expected to send it. For
// example, " a/b c " is trimmed and then encoded as member_path("a%2Fb%20c").
std::string member_path(const std::string& encoded_id) {
  return std::string(kMembersPath) + "/" + encoded_id;
}

// Adds an ETag header to a copy of the reply, so that a scope read has an ETag to report on
// standard error.
Reply with_etag(Reply reply, std::string etag) {
  reply.headers.emplace_back("ETag", std::move(etag));
  return reply;
}

// Each case runs one command against a fresh fake service and expects exactly one request. The
// positional fields are: name, arguments, the reply the service gives, the expected request
// (method, target, body, then headers, where std::nullopt means the header must be absent), the
// exit status, standard output and standard error. Ids, names, roles and keys come back trimmed,
// as the create, get and remove cases show. Reason and filter values are sent as typed.
TEST(MemberCommand, SendsOneRequestAndPrintsTheResult) {
  const std::vector<Case> cases = {
      {"list with every filter: the role and addresses as typed, one email pair each",
       {"member", "list", "--type", "virtual", "--email", "a@x.io, b@x.io", "--role",
        " tenant_admin ", "--email", "C@x.io", "--name", " Ada ", "--continuation-token", "c 1",
        "--page-size", "5"},
       Reply::envelope_text(R"({"extra":1,"continuation_token":"c2","total":2,"items":[)" +
                            kMemberReply + "," + kBareMemberReply + "]}"),
       Expected{"GET",
                std::string(kMembersPath) +
                    "?page_size=5&continuation_token=c+1&name_fuzzy=+Ada+&role=+tenant_admin+"
                    "&email=a%40x.io&email=+b%40x.io&email=C%40x.io&member_type=virtual",
                ""},
       0,
       "{\n  \"items\": [\n" + indent(kMemberOut) + ",\n" + indent(kBareMemberOut) +
           "\n  ],\n  \"total\": 2,\n  \"continuation_token\": \"c2\"\n}\n",
       ""},
      {"list without filters sends no query; an empty page prints items and a null token",
       {"member", "list"},
       Reply::envelope_text("{}"),
       Expected{"GET", kMembersPath, ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n",
       ""},
      {"list keeps empty addresses between commas",
       {"member", "list", "--email", ",a,"},
       Reply::envelope_text(R"({"items":[]})"),
       Expected{"GET", std::string(kMembersPath) + "?email=&email=a&email=", ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n",
       ""},
      {"get encodes the principal id as one segment",
       {"member", "get", " a/b c "},
       Reply::envelope_text(kMemberReply),
       Expected{"GET", member_path("a%2Fb%20c"), ""},
       0,
       kMemberOut + "\n",
       ""},
      {"get with absent and null contact details",
       {"member", "get", "v-1"},
       Reply::envelope_text(kBareMemberReply),
       Expected{"GET", member_path("v-1"), ""},
       0,
       kBareMemberOut + "\n",
       ""},
      {"create sends exactly the name and the role, without Idempotency-Key",
       {"member", "create", "--role", " tenant_member ", "--name", " Bot "},
       Reply::envelope_text(kBareMemberReply),
       Expected{"POST", kMembersPath, R"({"display_name":"Bot","role":"tenant_member"})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareMemberOut + "\n",
       ""},
      {"create with an idempotency key",
       {"member", "create", "--name", "Bot", "--role", "r", "--idempotency-key", " k1 "},
       Reply::envelope_text(kBareMemberReply),
       Expected{"POST", kMembersPath, R"({"display_name":"Bot","role":"r"})",
                {{"Idempotency-Key", "k1"}}},
       0,
       kBareMemberOut + "\n",
       ""},
      {"remove prints the id as typed, whatever the data",
       {"member", "remove", " a/b ", "--idempotency-key", "k2"},
       Reply::envelope_text(R"({"removed":true})"),
       Expected{"DELETE", member_path("a%2Fb"), "", {{"Idempotency-Key", "k2"}}},
       0,
       "Removed member `a/b`\n",
       ""},
      {"delete is remove",
       {"member", "delete", "p-1"},
       Reply::envelope_text("null"),
       Expected{"DELETE", member_path("p-1"), "", {{"Idempotency-Key", std::nullopt}}},
       0,
       "Removed member `p-1`\n",
       ""},
      {"explain prints the lists as received, absent ones as []",
       {"member", "explain", "p-1"},
       Reply::envelope_text(
           R"({"sources":[{"kind":"role","b":1,"a":null}],"principal_id":"p-1","z":0,)"
           R"("display_name":"Ada","role":"tenant_admin","permissions":["p:read",null]})"),
       Expected{"GET", member_path("p-1") + "/effective-permissions", ""},
       0,
       R"({
  "principal_id": "p-1",
  "display_name": "Ada",
  "role": "tenant_admin",
  "permissions": [
    "p:read",
    null
  ],
  "scopes": [],
  "sources": [
    {
      "a": null,
      "b": 1,
      "kind": "role"
    }
  ],
  "z": 0
}
)",
       ""},
      {"scope get prints the scope, then the ETag as received on standard error",
       {"member", "scope", "get", "p-1"},
       with_etag(Reply::envelope_text(kScopeReply), "\"v7\""),
       Expected{"GET", member_path("p-1") + "/access-scope", ""},
       0,
       kScopeOut,
       "ETag: \"v7\"\n"},
      {"scope get without an ETag writes no note; absent scopes print []",
       {"member", "scope", "get", "p-1"},
       Reply::envelope_text(R"({"principal_id":"p-1","role":"tenant_member"})"),
       Expected{"GET", member_path("p-1") + "/access-scope", ""},
       0,
       kEmptyScopeOut,
       ""},
      {"scope get leaves out an ETag that is not printable ASCII",
       {"member", "scope", "get", "p-1"},
       with_etag(Reply::envelope_text(R"({"principal_id":"p-1","role":"tenant_member"})"),
                 "\"caf\xc3\xa9\""),
       Expected{"GET", member_path("p-1") + "/access-scope", ""},
       0,
       kEmptyScopeOut,
       ""},
      {"scope set takes the whole ETag line as If-Match, and writes no note",
       {"member", "scope", "set", "p-1", "--scopes", kSetScopes, "--reason", " why ",
        "--if-match", "ETag: \"v7\""},
       with_etag(Reply::envelope_text(kScopeReply), "\"v8\""),
       Expected{"PUT", member_path("p-1") + "/access-scope", kSetBody,
                {{"If-Match", "\"v7\""}, {"Idempotency-Key", std::nullopt}}},
       0,
       kScopeOut,
       ""},
      {"scope set without --if-match is unconditional",
       {"member", "scope", "set", "p-1", "--scopes", kSetScopes, "--reason", " why "},
       Reply::envelope_text(kScopeReply),
       Expected{"PUT", member_path("p-1") + "/access-scope", kSetBody, {{"If-Match", std::nullopt}}},
       0,
       kScopeOut,
       ""},
  };
  // In the scope cases, a read prints the ETag line on standard error only when the ETag is
  // printable ASCII. A write prints no such note, even when its reply has an ETag. Given "ETag:
  // \"v7\"" (the whole note line), --if-match sends only "\"v7\"". Leaving --if-match out sends no
  // If-Match header.
  run_request_cases(cases);
}

// A change is a PATCH, then a GET of the member; the member read back is printed, not the
// change's reply. A failed change sends no GET; a failed read-back fails after the change.
TEST(MemberCommand, ChangesAreReadBack) {
  // Builds an expected PATCH of member p-1 that carries the given body and checks no headers.
  const auto patch = [](std::string body) { return Expected{"PATCH", member_path("p-1"), body}; };
  // The read-back every successful change must be followed by: a GET of the same member with no
  // body.
  const Expected read_back{"GET", member_path("p-1"), ""};
  // Flow cases name their fields. `routes` are the replies the service knows, and `requests` are
  // every request it must receive, in order. `err_is_prefix` checks only the start of standard
  // error. `{base}` marks where the service's URL appears. The role case shows that the trimmed
  // id, role-before-cap field order, and the idempotency key go on the PATCH but not on the GET.
  // 1374389534 is accepted here, while UsageErrors refuses 1374389535.
  const std::vector<Flow> cases = {
      {.name = "update of the cap alone; 0 removes it",
       .args = {"member", "update", "p-1", "--max-tokens", "0"},
       .routes = {{"PATCH", member_path("p-1"), Reply::envelope_text(R"({"ok":true})")},
                  {"GET", member_path("p-1"), Reply::envelope_text(kMemberReply)}},
       .requests = {{"PATCH", member_path("p-1"), R"({"max_tokens":0})",
                     {{"Idempotency-Key", std::nullopt}}},
                    read_back},
       .out = kMemberOut + "\n"},
      {.name = "update of role and cap: role first; the key goes with the change only",
       .args = {"member", "update", " p-1 ", "--max-tokens", "1374389534", "--role",
                " tenant_admin ", "--idempotency-key", "k1"},
       .routes = {{"PATCH", member_path("p-1"), Reply::envelope_text(kBareMemberReply)},
                  {"GET", member_path("p-1"), Reply::envelope_text(kMemberReply)}},
       .requests = {{"PATCH", member_path("p-1"),
                     R"({"role":"tenant_admin","max_tokens":1374389534})",
                     {{"Idempotency-Key", "k1"}}},
                    {"GET", member_path("p-1"), "", {{"Idempotency-Key", std::nullopt}}}},
       .out = kMemberOut + "\n"},
      {.name = "set-role sends the role alone",
       .args = {"member", "set-role", "p-1", "--role", "tenant_member"},
       .routes = {{"PATCH", member_path("p-1"), Reply::envelope_text("null")},
                  {"GET", member_path("p-1"), Reply::envelope_text(kBareMemberReply)}},
       .requests = {patch(R"({"role":"tenant_member"})"), read_back},
       .out = kBareMemberOut + "\n"},
      {.name = "a refused update sends no read-back",
       .args = {"member", "update", "p-1", "--role", "tenant_owner"},
       .routes = {{"PATCH", member_path("p-1"),
                   Reply::api_error(403, "FORBIDDEN", "the owner role cannot be assigned")}},
       .requests = {patch(R"({"role":"tenant_owner"})")},
       .status = 1,
       .err = "Error: update member `p-1`\n\nCaused by:\n"
              "    the owner role cannot be assigned [FORBIDDEN]\n    HTTP 403 Forbidden\n",
       .err_is_prefix = true},
      {.name = "a refused set-role names the change",
       .args = {"member", "set-role", "p-1", "--role", "tenant_member"},
       .routes = {{"PATCH", member_path("p-1"),
                   Reply::api_error(403, "FORBIDDEN", "cannot change your own role")}},
       .requests = {patch(R"({"role":"tenant_member"})")},
       .status = 1,
       .err = "Error: change the role of member `p-1`\n\nCaused by:\n"
              "    cannot change your own role [FORBIDDEN]\n",
       .err_is_prefix = true},
      {.name = "a failed read-back after a change that was made",
       .args = {"member", "set-role", "p-1", "--role", "tenant_member"},
       .routes = {{"PATCH", member_path("p-1"), Reply::envelope_text("{}")},
                  {"GET", member_path("p-1"),
                   Reply::envelope_text(R"({"principal_id":"p-1","display_name":"Ada",)"
                                        R"("member_type":"human","role":"r","joined_at":1,)"
                                        R"("used_tokens":0})")}},
       .requests = {patch(R"({"role":"tenant_member"})"), read_back},
       .status = 1,
       .err = "Error: read the updated member\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/members/p-1: missing field `status`\n",
       .err_is_prefix = true},
  };
  // A refused change lists only the PATCH. A read-back that lacks `status` fails under the context
  // "read the updated member", even though the change was made.
  run_flow_cases(cases);
}

// Every failure starts with a context line that names the subcommand, and for single members also
// the id. The decode cases show that an integer field refuses 1.5, that one bad item fails the
// whole page, and that a null list fails where an absent one printed as []. A bare --if-match such
// as "old" is sent quoted as "\"old\"".
TEST(MemberCommand, FailuresCarryTheSubcommandsContext) {
  // The path-guard and line-break cases have no routes and expect no requests, so they fail before
  // anything is sent. `.` and `..` are refused as id segments, as is a header value that contains
  // a line break.
  const std::vector<Flow> cases = {
      {.name = "a fractional joined_at does not decode",
       .args = {"member", "get", "p-1"},
       .routes = {{"GET", member_path("p-1"),
                   Reply::envelope_text(R"({"principal_id":"p-1","display_name":"Ada",)"
                                        R"("member_type":"human","role":"r","joined_at":1.5,)"
                                        R"("status":"s","used_tokens":0})")}},
       .requests = {{"GET", member_path("p-1"), ""}},
       .status = 1,
       .err = "Error: get member `p-1`\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/members/p-1: invalid type: floating "
              "point `1.5`, expected i64\n    HTTP 200 OK\n",
       .err_is_prefix = true},
      {.name = "one bad item fails the page",
       .args = {"member", "list"},
       .routes = {{"GET", kMembersPath,
                   Reply::envelope_text(R"({"items":[)" + kMemberReply + R"(,"p-2"]})")}},
       .requests = {{"GET", kMembersPath, ""}},
       .status = 1,
       .err = "Error: list members\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/members: invalid type: string, "
              "expected struct Member\n",
       .err_is_prefix = true},
      {.name = "a refused creation is the service's error under the context",
       .args = {"member", "create", "--name", "Bot", "--role", "tenant_owner"},
       .routes = {{"POST", kMembersPath,
                   Reply::api_error(403, "FORBIDDEN", "the owner role cannot be assigned")}},
       .requests = {{"POST", kMembersPath, R"({"display_name":"Bot","role":"tenant_owner"})"}},
       .status = 1,
       .err = "Error: create virtual member\n\nCaused by:\n"
              "    the owner role cannot be assigned [FORBIDDEN]\n    HTTP 403 Forbidden\n",
       .err_is_prefix = true},
      {.name = "an explanation with null sources does not decode",
       .args = {"member", "explain", "p-1"},
       .routes = {{"GET", member_path("p-1") + "/effective-permissions",
                   Reply::envelope_text(R"({"principal_id":"p-1","display_name":"Ada",)"
                                        R"("role":"r","sources":null})")}},
       .requests = {{"GET", member_path("p-1") + "/effective-permissions", ""}},
       .status = 1,
       .err = "Error: explain member\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/members/p-1/effective-permissions: "
              "invalid type: null, expected a sequence\n",
       .err_is_prefix = true},
      {.name = "a scope reply with null scopes does not decode, and prints no ETag",
       .args = {"member", "scope", "get", "p-1"},
       .routes = {{"GET", member_path("p-1") + "/access-scope",
                   with_etag(Reply::envelope_text(R"({"principal_id":"p-1","scopes":null})"),
                             "\"e\"")}},
       .requests = {{"GET", member_path("p-1") + "/access-scope", ""}},
       .status = 1,
       .err = "Error: get member scope\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/members/p-1/access-scope: invalid "
              "type: null, expected a sequence\n",
       .err_is_prefix = true},
      {.name = "a stale ETag is the service's 412 under the context",
       .args = {"member", "scope", "set", "p-1", "--scopes", kSetScopes, "--reason", " why ",
                "--if-match", "old"},
       .routes = {{"PUT", member_path("p-1") + "/access-scope",
                   Reply::api_error(412, "PRECONDITION_FAILED", "scope changed")}},
       .requests = {{"PUT", member_path("p-1") + "/access-scope", kSetBody,
                     {{"If-Match", "\"old\""}}}},
       .status = 1,
       .err = "Error: set member scope\n\nCaused by:\n"
              "    scope changed [PRECONDITION_FAILED]\n    HTTP 412 Precondition Failed\n",
       .err_is_prefix = true},
      {.name = "the path guard refuses `..` inside the context",
       .args = {"member", "remove", ".."},
       .status = 1,
       .err = "Error: remove member `..`\n\nCaused by:\n"
              "    refusing to request `/admin/v1/members/..`: an id is empty, `.` or `..`, which "
              "would address a different resource\n"},
      {.name = "the path guard refuses `.` of a scope read",
       .args = {"member", "scope", "get", "."},
       .status = 1,
       .err = "Error: get member scope\n\nCaused by:\n"
              "    refusing to request `/admin/v1/members/./access-scope`: an id is empty, `.` or "
              "`..`, which would address a different resource\n"},
      {.name = "an idempotency key with a line break is never sent",
       .args = {"member", "update", "p-1", "--role", "r", "--idempotency-key", "a\nb"},
       .status = 1,
       .err = "Error: update member `p-1`\n\nCaused by:\n"
              "    request to Tessavorin API failed: failed to parse header value\n"},
      {.name = "a quoted --if-match with a line break is never sent",
       .args = {"member", "scope", "set", "p-1", "--scopes", kSetScopes, "--reason", "x",
                "--if-match", "\"a\nb\""},
       .status = 1,
       .err = "Error: set member scope\n\nCaused by:\n"
              "    request to Tessavorin API failed: failed to parse header value\n"},
  };
  // A failed scope read prints no ETag note, even though its reply carried one.
  run_flow_cases(cases);
}

// The local steps (the `update` check, the scope input) come first and read no configuration: a
// broken config.toml is not even noticed, and nothing is sent. A command that passes them does
// fail on it.
TEST(MemberCommand, LocalStepsRunBeforeTheConfiguration) {
  // Writes text that is not TOML into the configuration file. Any command that reads the
  // configuration then fails with "resolve API credentials". A case that fails with its own error
  // instead shows that the configuration was never read.
  const auto broken_config = [](Cli& cli, const std::string&) {
    cli.write_file(cli.config_file(), "this is [[ not toml");
  };
  // No case has routes, so each expects nothing to reach the service. The last two show that
  // commands which pass the local checks, or have none, do reach the broken configuration.
  const std::vector<Flow> cases = {
      {.name = "update with nothing to change",
       .args = {"member", "update", "p-1", "--idempotency-key", "k"},
       .status = 1,
       .err = "Error: nothing to update; pass --role or --max-tokens\n",
       .setup = broken_config},
      {.name = "scope entries that fail their check",
       .args = {"member", "scope", "set", "p-1", "--scopes",
                R"([{"resource_type":"t","mode":"instances"}])", "--reason", "x"},
       .status = 1,
       .err = "Error: invalid --scopes\n\nCaused by:\n"
              "    `t`: mode `instances` needs at least one instance. Leave the entry out to keep "
              "the type as it is; for an access group, mode `all` removes the type's instances\n",
       .setup = broken_config},
      {.name = "a scopes file that is not JSON",
       .args = {"member", "scope", "set", "p-1", "--scopes-file", "scope.json", "--reason", "x"},
       .status = 1,
       .err = "Error: invalid scopes in scope.json\n\nCaused by:\n"
              "    scopes are not valid JSON: ",
       .err_is_prefix = true,
       .setup =
           [&](Cli& cli, const std::string& base) {
             // Both setups are composed. `[&]` captures broken_config, which outlives this call
             // because run_flow_cases runs inside this test.
             broken_config(cli, base);
             // "[{" is truncated JSON. The parser's message follows the expected text, hence
             // err_is_prefix.
             cli.write_file("scope.json", "[{");
           }},
      {.name = "entries on standard input that are no list",
       .args = {"member", "scope", "set", "p-1", "--scopes-file", "-", "--reason", "x"},
       .status = 1,
       .err = "Error: invalid scopes on standard input\n\nCaused by:\n"
              "    scopes must be a JSON array, or an object with a `scopes` array\n",
       .stdin_data = "\"all\"",
       .setup = broken_config},
      {.name = "a missing scopes file is the reader's error alone",
       .args = {"member", "scope", "set", "p-1", "--scopes-file", "nope.json", "--reason", "x"},
       .status = 1,
       .err = "Error: read scopes file nope.json\n\nCaused by:\n    No such file or directory\n",
       .setup = broken_config},
      {.name = "valid scope input still needs the configuration",
       .args = {"member", "scope", "set", "p-1", "--scopes", kSetScopes, "--reason", "x"},
       .status = 1,
       .err = "Error: resolve API credentials\n",
       .err_is_prefix = true,
       .setup = broken_config},
      {.name = "a scope read needs the configuration",
       .args = {"member", "scope", "get", "p-1"},
       .status = 1,
       .err = "Error: resolve API credentials\n",
       .err_is_prefix = true,
       .setup = broken_config},
  };
  // The next checks use a Cli with no configuration written at all, rather than a broken one.
  run_flow_cases(cases);

  // A Cli that has never logged in. Both commands pass any local check (the update has
  // --max-tokens), so each fails only on the missing credentials.
  Cli never_logged_in;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"member", "list"}, {"member", "update", "p-1", "--max-tokens", "5"}}) {
    // Each command runs in the same Cli, which keeps its empty configuration between runs.
    const auto got = never_logged_in.run(args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n");
  }
}

// Each pair is the arguments and a fragment that the usage error must contain. Whitespace-only
// values are refused as empty, which shows they are trimmed before the check. --max-tokens accepts
// no sign and nothing above 1374389534. --page-size stays within 1 to 100. --type is
// case-sensitive. --role may be given once. Exactly one of --scopes and --scopes-file is required.
// A weak ETag (W/ prefix) is refused as --if-match.
TEST(MemberCommand, UsageErrors) {
  run_usage_cases({
      {{"member"}, "Usage: tessavorin member"},
      {{"member", "scope"}, "Usage: tessavorin member scope"},
      {{"member", "get"}, "<PRINCIPAL_ID>"},
      {{"member", "get", "  "}, "must not be empty"},
      {{"member", "create", "--role", "r"}, "--name <NAME>"},
      {{"member", "create", "--name", " ", "--role", "r"}, "must not be empty"},
      {{"member", "update", "p", "--role", ""}, "must not be empty"},
      {{"member", "update", "p", "--max-tokens", "1374389535"}, "--max-tokens <MAX_TOKENS>"},
      {{"member", "update", "p", "--max-tokens", "-1"}, "--max-tokens <MAX_TOKENS>"},
      {{"member", "update", "p", "--max-tokens", "+5"}, "--max-tokens <MAX_TOKENS>"},
      {{"member", "set-role", "p"}, "--role <ROLE>"},
      {{"member", "list", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"member", "list", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"member", "list", "--type", "Human"}, "[possible values: human, virtual]"},
      {{"member", "list", "--role", "a", "--role", "b"}, "--role <ROLE>"},
      {{"member", "remove", "p", "--idempotency-key", " "}, "must not be empty"},
      {{"member", "scope", "set", "p", "--reason", "r"}, "<--scopes <JSON>|--scopes-file <PATH>>"},
      {{"member", "scope", "set", "p", "--scopes", "[]", "--scopes-file", "f", "--reason", "r"},
       "cannot be used with"},
      {{"member", "scope", "set", "p", "--scopes", "[]"}, "--reason <REASON>"},
      {{"member", "scope", "set", "p", "--scopes", "[]", "--reason", "r", "--if-match", "W/\"x\""},
       "is a weak ETag"},
  });
}

// `--help` of `scope set` ends with the entries text; `-h` leaves it out.
TEST(MemberCommand, ScopeSetLongHelpEndsWithTheEntriesText) {
  // The exact text that long help must end with. It includes the read, edit and write-back recipe
  // that ScopeReadEditedAndWrittenBack performs.
  const std::string tail =
      "Entries: a JSON array of\n"
      "  {\"resource_type\": \"tessavorin:<type>\", \"mode\": \"all\" | \"instances\",\n"
      "   \"instances\": [{\"id\": \"...\", \"workspace_id\": \"...\", \"actions\": [\"...\"]}]}\n"
      "or the whole JSON `scope get` printed, edited: read-only fields are dropped.\n"
      "Only the listed resource types change. A project instance's workspace_id is\n"
      "filled in by the server when left out. `actions` is optional (default: every action the "
      "role allows on it). An entry\n"
      "in mode `instances` must list at least one instance: leave a type out to keep\n"
      "it as it is.\n"
      "\n"
      "Read, edit, write back, refusing to overwrite a concurrent change:\n"
      "  tessavorin member scope get <id> > scope.json 2> etag.txt\n"
      "  # edit scope.json\n"
      "  tessavorin member scope set <id> --scopes-file scope.json --reason \"...\" \\\n"
      "      --if-match \"$(cat etag.txt)\"\n"
      "(The same for `role scope` and `access-group scope`.) Resource types: the\n"
      "`resource_type` values `scope get` prints, or `permission catalog`.\n";
  Cli cli;
  // Help needs no login or service, so a fresh Cli is enough.
  const RunResult long_help = cli.run({"member", "scope", "set", "--help"});
  EXPECT_EQ(long_help.status, 0) << long_help;
  EXPECT_TRUE(long_help.out.ends_with(tail)) << long_help.out;
  // The about text that opens the long help must also be present.
  EXPECT_NE(long_help.out.find("Replace the scope of each listed resource type. A scope limits a "
                               "member;"),
            std::string::npos);
  // Short help omits the entries text but still lists the options, --if-match among them.
  const RunResult short_help = cli.run({"member", "scope", "set", "-h"});
  EXPECT_EQ(short_help.status, 0) << short_help;
  EXPECT_EQ(short_help.out.find("Entries:"), std::string::npos) << short_help.out;
  EXPECT_NE(short_help.out.find("--if-match <ETAG>"), std::string::npos) << short_help.out;
}

// The round trip the help describes: the scope and its ETag read into files, the printed scope
// fed back as it stands (its read-only members dropped), guarded by the ETag; then the same
// entries from standard input.
TEST(MemberCommand, ScopeReadEditedAndWrittenBack) {
  // A reply as `scope get` receives it. It has read-only members (principal_id, role,
  // available_actions, effective_actions, shadowed_actions, permission_level) and an entry in mode
  // `all` with no instances.
  const std::string scope =
      R"({"principal_id":"p-1","role":"tenant_member","scopes":[{"resource_type":)"
      R"("tessavorin:project","mode":"instances","available_actions":["project:read",)"
      R"("project:write"],"instances":[{"id":"p1","workspace_id":"w1","actions":["project:read",)"
      R"("project:write"],"effective_actions":["project:read"],"shadowed_actions":)"
      R"(["project:write"],"permission_level":"read"}]},)"
      R"({"resource_type":"tessavorin:actor","mode":"all"}]})";
  // Both reads and writes go to the access-scope sub-path of p-1.
  const std::string path = member_path("p-1") + "/access-scope";
  FakeService service;
  // The read answers with the scope and the ETag "v7".
  service.on("GET", path, with_etag(Reply::envelope_text(scope), "\"v7\""));
  // One route serves both writes. Its reply has no scopes, so each write prints kEmptyScopeOut.
  service.on("PUT", path,
             Reply::envelope_text(R"({"principal_id":"p-1","role":"tenant_member"})"));
  Cli cli;
  // Logs in with the shared request-case key against this service's URL.
  cli.login(service.base_url(), kRequestCaseKey);

  // The read must succeed with only the ETag note on standard error, because the note becomes the
  // --if-match value.
  const RunResult read = cli.run({"member", "scope", "get", "p-1"});
  ASSERT_EQ(read.status, 0) << read;
  ASSERT_EQ(read.err, "ETag: \"v7\"\n");
  // The printed scope is saved unchanged as the file the write reads.
  cli.write_file("scope.json", read.out);
  // Drops the trailing newline, as shell command substitution would, leaving "ETag: \"v7\"". The
  // write must still send only "\"v7\"" as If-Match.
  const std::string etag = read.err.substr(0, read.err.size() - 1);  // as "$(cat etag.txt)"

  // The write succeeds and prints the PUT reply with no ETag note on standard error.
  const RunResult written = cli.run({"member", "scope", "set", "p-1", "--scopes-file",
                                     "scope.json", "--reason", "narrow", "--if-match", etag});
  EXPECT_EQ(written.status, 0) << written;
  EXPECT_EQ(written.out, kEmptyScopeOut);
  EXPECT_EQ(written.err, "");

  // The same printed text, this time read from standard input through "-", with no --if-match.
  RunOptions options;
  options.args = {"member", "scope", "set", "p-1", "--scopes-file", "-", "--reason", "narrow"};
  options.stdin_data = read.out;
  const RunResult piped = cli.run_with(options);
  EXPECT_EQ(piped.status, 0) << piped;

  // The body both writes must send. Read-only members are dropped, the mode-`all` entry is kept,
  // and the instance's actions go as ["project:read"] rather than the two actions the read listed.
  const std::string body =
      R"({"reason":"narrow","scopes":[{"resource_type":"tessavorin:project","mode":"instances",)"
      R"("instances":[{"id":"p1","workspace_id":"w1","actions":["project:read"]}]},)"
      R"({"resource_type":"tessavorin:actor","mode":"all"}]})";
  const auto requests = service.requests();
  // One read and two writes. requests[0] is the GET, so the writes are at indices 1 and 2.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].header("If-Match"), "\"v7\"");
  EXPECT_EQ(requests[1].body, body);
  // The piped write sends no If-Match, so it is unconditional.
  EXPECT_EQ(requests[2].header("If-Match"), std::nullopt);
  EXPECT_EQ(requests[2].body, body);
}

}  // namespace
