// `tessavorin permission` against the fake service: the request each command sends, what it
// prints, and the command line's refusals.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::FlowCase;
using tessavorin::testing::Reply;
using tessavorin::testing::indent;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// A rule as the service sends it: members out of order, plus a member `z` the client does not
// define, whose own keys arrive as b then a.
const std::string kRuleJson =
    R"({"editable":false,"effect":"allow","action":"project:read","resource":"tessavorin:project",)"
    R"("subject_id":"analyst","subject_type":"role","rule_id":"r1","z":{"b":1,"a":2}})";
// The rule as printed. The defined members come first in a fixed order, rule_id through editable,
// then unknown members, with the keys inside `z` sorted. There is no trailing line feed, so the
// text can be nested with indent.
const std::string kRuleOut = R"({
  "rule_id": "r1",
  "subject_type": "role",
  "subject_id": "analyst",
  "resource": "tessavorin:project",
  "action": "project:read",
  "effect": "allow",
  "editable": false,
  "z": {
    "a": 2,
    "b": 1
  }
})";

// A create reply with the count before the rules and a negative count, which passes through as a
// plain signed number.
const std::string kAddedJson = R"({"prerequisite_rule_count":-3,"rules":[)" + kRuleJson + "]}";
// The printed reply puts `rules` before `prerequisite_rule_count` whatever order they were
// received in. indent shifts every line of kRuleOut by four spaces so it sits as an element of the
// array at depth two.
const std::string kAddedOut =
    "{\n  \"rules\": [\n" + indent(kRuleOut) + "\n  ],\n  \"prerequisite_rule_count\": -3\n}\n";

// Each case gives a name, the arguments, the fake service's reply, the one request expected, then
// the exit status, standard output and standard error. `perm` works as an alias of `permission`.
// On output, members missing from a reply get defaults: `permissions`, `scopes` and a resource
// type's `actions` become empty lists, and a missing `continuation_token` prints as null. A
// missing `total` and a null `prerequisites` are left out. Unknown members such as `x`, `k` and
// `o` follow the known ones.
TEST(PermissionCommand, SendsOneRequestAndPrintsTheResult) {
  // For `rule list`, query parameters always come as subject_type, subject_id, page_size,
  // continuation_token, whatever order the flags were typed in; the subject id is trimmed, its
  // slash becomes %2F, and the token's space becomes `+`. For `rule create`, each --action value
  // is split at commas and each piece trimmed, with repeated flags appended in order, so `a:read,
  // b:write` then `c:read` gives three actions. The role is trimmed but the reason is sent
  // untouched, and auto_grant_prerequisites appears only with its flag.
  const std::vector<Case> cases = {
      {"me with only a role prints empty lists",
       {"perm", "me"},
       Reply::envelope_text(R"({"role":"tenant_member"})"),
       Expected{"GET", "/admin/v1/me/permissions", ""},
       0,
       "{\n  \"role\": \"tenant_member\",\n  \"permissions\": [],\n  \"scopes\": []\n}\n",
       ""},
      {"me keeps scope entries as received, keys sorted",
       {"permission", "me"},
       Reply::envelope_text(
           R"({"x":1,"scopes":[{"mode":"all","resource_type":"t"},"s",null],)"
           R"("permissions":["a:b"],"role":"r"})"),
       Expected{"GET", "/admin/v1/me/permissions", ""},
       0,
       R"({
  "role": "r",
  "permissions": [
    "a:b"
  ],
  "scopes": [
    {
      "mode": "all",
      "resource_type": "t"
    },
    "s",
    null
  ],
  "x": 1
}
)",
       ""},
      {"catalog without a filter",
       {"permission", "catalog"},
       Reply::envelope_text(
           R"({"resource_types":[{"resource_type":"t","actions":[)"
           R"({"grantable":true,"destructive":false,"action":"a","prerequisites":null},)"
           R"({"action":"b","destructive":true,"grantable":false,"prerequisites":[],"k":1}]},)"
           R"({"resource_type":"u","o":[{"z":0,"y":1}]}]})"),
       Expected{"GET", "/admin/v1/permission-catalog", ""},
       0,
       R"({
  "resource_types": [
    {
      "resource_type": "t",
      "actions": [
        {
          "action": "a",
          "destructive": false,
          "grantable": true
        },
        {
          "action": "b",
          "destructive": true,
          "grantable": false,
          "prerequisites": [],
          "k": 1
        }
      ]
    },
    {
      "resource_type": "u",
      "actions": [],
      "o": [
        {
          "y": 1,
          "z": 0
        }
      ]
    }
  ]
}
)",
       ""},
      {"catalog of what an access group can take",
       {"permission", "catalog", "--access-group"},
       Reply::envelope_text("{}"),
       Expected{"GET", "/admin/v1/permission-catalog?grantable_to=access_group", ""},
       0,
       "{\n  \"resource_types\": []\n}\n",
       ""},
      {"rule list without options",
       {"permission", "rule", "list"},
       Reply::envelope_text(R"({"items":[)" + kRuleJson + R"(],"total":1})"),
       Expected{"GET", "/admin/v1/permission-rules", ""},
       0,
       "{\n  \"items\": [\n" + indent(kRuleOut) +
           "\n  ],\n  \"total\": 1,\n  \"continuation_token\": null\n}\n",
       ""},
      {"rule list with every option, in a fixed order",
       {"permission", "rule", "list", "--continuation-token", "c d", "--page-size", "1",
        "--subject-id", " p/1 ", "--subject-type", "member"},
       Reply::envelope_text(R"({"continuation_token":"n"})"),
       Expected{"GET",
                "/admin/v1/permission-rules?subject_type=member&subject_id=p%2F1&page_size=1&"
                "continuation_token=c+d",
                ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": \"n\"\n}\n",
       ""},
      {"rule create for a role, actions split and in order",
       {"permission", "rule", "create", "--action", "a:read, b:write", "--role", " analyst ",
        "--resource", "tessavorin:project", "--action", "c:read", "--reason", " why "},
       Reply::envelope_text(kAddedJson),
       Expected{"POST", "/admin/v1/permission-rules",
                R"({"subject_type":"role","subject_id":"analyst","resource":"tessavorin:project",)"
                R"("actions":["a:read","b:write","c:read"],"reason":" why "})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kAddedOut,
       ""},
      {"rule create for a member, with prerequisites and a key",
       {"permission", "rule", "create", "--member", "p1", "--resource", "t:i", "--action", "x",
        "--auto-grant-prerequisites", "--reason", "r", "--idempotency-key", "k1"},
       Reply::envelope_text(R"({"prerequisite_rule_count":0})"),
       Expected{"POST", "/admin/v1/permission-rules",
                R"({"subject_type":"member","subject_id":"p1","resource":"t:i","actions":["x"],)"
                R"("auto_grant_prerequisites":true,"reason":"r"})",
                {{"Idempotency-Key", "k1"}}},
       0,
       "{\n  \"rules\": [],\n  \"prerequisite_rule_count\": 0\n}\n",
       ""},
      {"rule delete without a reason sends no query",
       {"permission", "rule", "delete", "r/1"},
       Reply::envelope_text("null"),
       Expected{"DELETE", "/admin/v1/permission-rules/r%2F1", "",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       "Deleted permission rule `r/1`\n",
       ""},
      {"rule delete with a reason and a key",
       {"permission", "rule", "delete", "r1", "--reason", " no longer needed", "--idempotency-key",
        "k2"},
       Reply::envelope_text(R"([1,2])"),
       Expected{"DELETE", "/admin/v1/permission-rules/r1?reason=+no+longer+needed", "",
                {{"Idempotency-Key", "k2"}}},
       0,
       "Deleted permission rule `r1`\n",
       ""},
  };
  run_request_cases(cases);
}

// A reply that does not fit the expected record fails the command with status 1. The report names
// the subcommand's operation first and puts the decoding problem under `Caused by:`.
TEST(PermissionCommand, FailuresCarryTheSubcommandsContext) {
  // A missing `role` is an error even though missing `permissions` and `scopes` default to empty
  // lists. `1.0` is refused as a count although its value is whole, and a repeated key is refused
  // rather than one value winning. The last case lists no routes and no requests: the id `..` is
  // refused before anything is sent, and the report quotes the whole path that would have been
  // requested.
  const std::vector<FlowCase> cases = {
      {.name = "me without role",
       .args = {"permission", "me"},
       .routes = {{"GET", "/admin/v1/me/permissions", Reply::envelope_text("{}")}},
       .requests = {{"GET", "/admin/v1/me/permissions", ""}},
       .status = 1,
       .err = "Error: get my permissions\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/me/permissions: missing field `role`\n",
       .err_is_prefix = true},
      {.name = "a catalog action without grantable",
       .args = {"permission", "catalog"},
       .routes = {{"GET", "/admin/v1/permission-catalog",
                   Reply::envelope_text(
                       R"({"resource_types":[{"resource_type":"t","actions":[)"
                       R"({"action":"a","destructive":false}]}]})")}},
       .requests = {{"GET", "/admin/v1/permission-catalog", ""}},
       .status = 1,
       .err = "Error: get the permission catalog\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/permission-catalog: missing field "
              "`grantable`\n",
       .err_is_prefix = true},
      {.name = "a rule with editable as text",
       .args = {"permission", "rule", "list"},
       .routes = {{"GET", "/admin/v1/permission-rules",
                   Reply::envelope_text(
                       R"({"items":[{"rule_id":"r","subject_type":"role","subject_id":"s",)"
                       R"("resource":"t","action":"a","effect":"allow","editable":"yes"}]})")}},
       .requests = {{"GET", "/admin/v1/permission-rules", ""}},
       .status = 1,
       .err = "Error: list permission rules\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/permission-rules: invalid type: "
              "string, expected a boolean\n",
       .err_is_prefix = true},
      {.name = "a count written with a fraction",
       .args = {"permission", "rule", "create", "--role", "r", "--resource", "t", "--action", "a",
                "--reason", "x"},
       .routes = {{"POST", "/admin/v1/permission-rules",
                   Reply::envelope_text(R"({"prerequisite_rule_count":1.0})")}},
       .requests = {{"POST", "/admin/v1/permission-rules",
                     R"({"subject_type":"role","subject_id":"r","resource":"t","actions":["a"],)"
                     R"("reason":"x"})"}},
       .status = 1,
       .err = "Error: create permission rules\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/permission-rules: invalid type: "
              "floating point `1.0`, expected i64\n",
       .err_is_prefix = true},
      {.name = "a member given twice in a reply",
       .args = {"permission", "me"},
       .routes = {{"GET", "/admin/v1/me/permissions",
                   Reply::envelope_text(R"({"role":"a","role":"b"})")}},
       .requests = {{"GET", "/admin/v1/me/permissions", ""}},
       .status = 1,
       .err = "Error: get my permissions\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/me/permissions: duplicate field "
              "`role`\n",
       .err_is_prefix = true},
      {.name = "the path guard refuses `..`",
       .args = {"permission", "rule", "delete", ".."},
       .status = 1,
       .err = "Error: delete permission rule `..`\n\nCaused by:\n"
              "    refusing to request `/admin/v1/permission-rules/..`: an id is empty, `.` or "
              "`..`, which would address a different resource\n"},
  };
  run_flow_cases(cases);
}

// Each entry pairs a refused command line with a fragment of the message it must produce.
TEST(PermissionCommand, UsageErrors) {
  // Exactly one of --role and --member is required, and create also requires --resource, --action
  // and --reason. An empty piece in the action list, between commas or after a trailing one, is
  // refused, and a reason is capped at 255 bytes, so 256 `x` characters fail. --subject-id needs
  // --subject-type, whose values match exactly, so `Role` is refused. A page size of 101 is out of
  // range, a blank rule id counts as empty, and --access-group may appear only once.
  run_usage_cases({
      {{"permission"}, "Usage: tessavorin permission"},
      {{"perm", "rule"}, "Usage: tessavorin permission rule"},
      {{"perm", "rule", "create", "--resource", "t", "--action", "a", "--reason", "r"},
       "<--role <ROLE_KEY>|--member <PRINCIPAL_ID>>"},
      {{"perm", "rule", "create", "--role", "r", "--member", "m", "--resource", "t", "--action",
        "a", "--reason", "r"},
       "cannot be used with"},
      {{"perm", "rule", "create", "--role", "r", "--action", "a", "--reason", "r"},
       "--resource <RESOURCE>"},
      {{"perm", "rule", "create", "--role", "r", "--resource", "t", "--reason", "r"},
       "--action <ACTIONS>"},
      {{"perm", "rule", "create", "--role", "r", "--resource", "t", "--action", "a"},
       "--reason <REASON>"},
      {{"perm", "rule", "create", "--role", "r", "--resource", "t", "--action", "a,,b",
        "--reason", "r"},
       "must not be empty"},
      {{"perm", "rule", "create", "--role", "r", "--resource", "t", "--action", "a,",
        "--reason", "r"},
       "must not be empty"},
      {{"perm", "rule", "create", "--role", "r", "--resource", "t", "--action", "a", "--reason",
        std::string(256, 'x')},
       "must be at most 255 bytes, got 256"},
      {{"perm", "rule", "list", "--subject-id", "x"}, "--subject-type <SUBJECT_TYPE>"},
      {{"perm", "rule", "list", "--subject-type", "Role"}, "possible values"},
      {{"perm", "rule", "list", "--page-size", "101"}, "--page-size"},
      {{"perm", "rule", "delete"}, "<RULE_ID>"},
      {{"perm", "rule", "delete", " "}, "must not be empty"},
      {{"perm", "catalog", "--access-group", "--access-group"}, "cannot be used multiple times"},
  });
}

}  // namespace
