// `tessavorin access-group` against the fake service: the request each command sends, what it
// prints (with the ETag notes of `get` and `scope get`), the offline checks and the command
// line's refusals.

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
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;

// A group as the service sends it: out of order, a permission with a member the client drops,
// unknown members kept and sorted, a negative count kept.
const std::string kGroupJson =
    R"({"zeta":1,"updated_at":-2,"created_at":1700000000,"created_by":"u1","member_count":-1,)"
    R"("scope_summary":[{"b":1,"a":null},"x"],"permissions":[{"action":"actor:create",)"
    R"("extra":true,"resource_type":"tessavorin:actor"}],"base_access_group_id":"g0",)"
    R"("base_role_key":null,"name":"Ops","group_id":"g1","alpha":{"d":1,"c":2}})";
// The printed form of kGroupJson. The known members come in a fixed order whatever order the
// service used, and the absent description prints as null. The permission keeps resource_type then
// action and loses `extra`. The unknown members `alpha` and `zeta` follow the known ones in key
// order, and keys inside `alpha` and the scope_summary object come out sorted (`a` before `b`, `c`
// before `d`). The negative member_count and updated_at pass through unchanged.
const std::string kGroupOut = R"({
  "group_id": "g1",
  "name": "Ops",
  "description": null,
  "base_role_key": null,
  "base_access_group_id": "g0",
  "permissions": [
    {
      "resource_type": "tessavorin:actor",
      "action": "actor:create"
    }
  ],
  "member_count": -1,
  "scope_summary": [
    {
      "a": null,
      "b": 1
    },
    "x"
  ],
  "created_by": "u1",
  "created_at": 1700000000,
  "updated_at": -2,
  "alpha": {
    "c": 2,
    "d": 1
  },
  "zeta": 1
})";

// The smallest group: the optional members print as null, `permissions` as an empty list.
const std::string kBareGroupJson =
    R"({"group_id":"g2","name":"N","member_count":0,"created_by":"u","created_at":1,)"
    R"("updated_at":2,"scope_summary":null})";
// The absent description, base_role_key and base_access_group_id print as null, and the absent
// permissions prints as an empty list. The explicit null of scope_summary stays null. Nothing
// follows updated_at because the input has no unknown members.
const std::string kBareGroupOut = R"({
  "group_id": "g2",
  "name": "N",
  "description": null,
  "base_role_key": null,
  "base_access_group_id": null,
  "permissions": [],
  "member_count": 0,
  "scope_summary": null,
  "created_by": "u",
  "created_at": 1,
  "updated_at": 2
})";

// A scope with one instance whose `actions` is null. It is the reply to both `scope get` and
// `scope set`.
const std::string kScopeJson =
    R"({"group_id":"g1","scopes":[{"mode":"instances","resource_type":"tessavorin:agent",)"
    R"("instances":[{"id":"a1","actions":null}]}]})";
// Ends in a newline, unlike kGroupOut, so cases use it as the whole output without appending one.
// resource_type moves before mode, while the instance's keys come out sorted (`actions` before
// `id`).
const std::string kScopeOut = R"({
  "group_id": "g1",
  "scopes": [
    {
      "resource_type": "tessavorin:agent",
      "mode": "instances",
      "instances": [
        {
          "actions": null,
          "id": "a1"
        }
      ]
    }
  ]
}
)";

// Adds an `ETag` header to a canned reply. The reply is taken by value, so the result can be
// passed straight into a case.
Reply with_etag(Reply reply, std::string etag) {
  reply.headers.emplace_back("ETag", std::move(etag));
  return reply;
}

// The expected printout of a page. `items` holds the given elements, with indentation and line
// breaks supplied by the caller, followed by the already indented members in `rest`. Example:
// page("", "  \"continuation_token\": \"n\"\n") gives an object with an empty items list and that
// one token line.
std::string page(const std::string& items, const std::string& rest) {
  return "{\n  \"items\": [" + items + "],\n" + rest + "}\n";
}

// Each case gives a name, the command line and the fake service's reply. It then gives the method,
// path, body and any listed headers of the one request expected, followed by the exit status,
// standard output and standard error.
TEST(AccessGroupCommand, SendsOneRequestAndPrintsTheResult) {
  // The cases pin the encoding of what the user types. Ids with blanks or slashes are
  // percent-encoded in the path ("g 1" becomes g%201, "g/1" becomes g%2F1), while output names
  // them as typed. The query puts page_size before continuation_token and writes the token's
  // blanks as "+". The short alias "ag" reaches the same command. Unknown page members such as
  // "other" are dropped. A missing continuation_token prints as null, but a missing total is left
  // out.
  const std::vector<Case> cases = {
      {"list without paging sends no query",
       {"access-group", "list"},
       Reply::envelope_text(R"({"items":[)" + kGroupJson + "," + kBareGroupJson +
                            R"(],"total":2,"other":1})"),
       Expected{"GET", "/admin/v1/access-groups", ""},
       0,
       page("\n" + indent(kGroupOut) + ",\n" + indent(kBareGroupOut) + "\n  ",
            "  \"total\": 2,\n  \"continuation_token\": null\n"),
       ""},
      {"list pages with the size first, the token as typed",
       {"ag", "list", "--continuation-token", " t 1", "--page-size", "100"},
       Reply::envelope_text(R"({"continuation_token":"n"})"),
       Expected{"GET", "/admin/v1/access-groups?page_size=100&continuation_token=+t+1", ""},
       0,
       page("", "  \"continuation_token\": \"n\"\n"),
       ""},
      {"get prints the group, then its ETag",
       {"access-group", "get", " g 1 "},
       with_etag(Reply::envelope_text(kBareGroupJson), "\"e1\""),
       Expected{"GET", "/admin/v1/access-groups/g%201", ""},
       0,
       kBareGroupOut + "\n",
       "ETag: \"e1\"\n"},
      {"get with an ETag outside printable ASCII prints no note",
       {"access-group", "get", "g1"},
       with_etag(Reply::envelope_text(kGroupJson), "\"\xe2\x80\x9c\""),
       Expected{"GET", "/admin/v1/access-groups/g1", ""},
       0,
       kGroupOut + "\n",
       ""},
      {"create with only a name sends neither base nor permissions",
       {"access-group", "create", "--name", " Ops "},
       Reply::envelope_text(kBareGroupJson),
       Expected{"POST", "/admin/v1/access-groups", R"({"name":"Ops"})",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       kBareGroupOut + "\n",
       ""},
      {"create with every option, permissions in command-line order",
       {"access-group", "create", "--permission", " b:c:d:e ", "--base-role", "tenant_admin",
        "--name", "N", "--description", " d ", "--permission", "tessavorin:actor:actor:create",
        "--idempotency-key", "k1"},
       Reply::envelope_text(kBareGroupJson),
       Expected{"POST", "/admin/v1/access-groups",
                R"({"name":"N","description":" d ","base_role_key":"tenant_admin",)"
                R"("permissions":[{"resource_type":"b:c","action":"d:e"},)"
                R"({"resource_type":"tessavorin:actor","action":"actor:create"}]})",
                {{"Idempotency-Key", "k1"}}},
       0,
       kBareGroupOut + "\n",
       ""},
      {"create on a base group keeps it as typed",
       {"access-group", "create", "--name", "N", "--base-group", " g0"},
       Reply::envelope_text(kBareGroupJson),
       Expected{"POST", "/admin/v1/access-groups", R"({"name":"N","base_access_group_id":" g0"})"},
       0,
       kBareGroupOut + "\n",
       ""},
      {"update with an empty description only",
       {"access-group", "update", "g1", "--description", ""},
       Reply::envelope_text(kBareGroupJson),
       Expected{"PATCH", "/admin/v1/access-groups/g1", R"({"description":""})"},
       0,
       kBareGroupOut + "\n",
       ""},
      {"update with a name only",
       {"access-group", "update", "g1", "--name", "M", "--idempotency-key", "k2"},
       Reply::envelope_text(kBareGroupJson),
       Expected{"PATCH", "/admin/v1/access-groups/g1", R"({"name":"M"})",
                {{"Idempotency-Key", "k2"}}},
       0,
       kBareGroupOut + "\n",
       ""},
      {"delete prints the id as typed",
       {"access-group", "delete", "g/1", "--idempotency-key", "k3"},
       Reply::envelope_text("null"),
       Expected{"DELETE", "/admin/v1/access-groups/g%2F1", "", {{"Idempotency-Key", "k3"}}},
       0,
       "Deleted access group `g/1`\n",
       ""},
      {"explain without optional members",
       {"access-group", "explain", "g1"},
       Reply::envelope_text(
           R"({"member_count":3,"name":"Ops","group_id":"g1","overridden_permissions":null,)"
           R"("permissions":[{"z":1,"a":2},"p"],"x":true})"),
       Expected{"GET", "/admin/v1/access-groups/g1/effective-permissions", ""},
       0,
       R"({
  "group_id": "g1",
  "name": "Ops",
  "member_count": 3,
  "inherits_from": null,
  "permissions": [
    {
      "a": 2,
      "z": 1
    },
    "p"
  ],
  "scopes": [],
  "x": true
}
)",
       ""},
      {"explain with every member",
       {"access-group", "explain", "g1"},
       Reply::envelope_text(
           R"({"member_count":3,"name":"Ops","group_id":"g1","inherits_from":{"role":"r"},)"
           R"("overridden_permissions":[],"scopes":[1]})"),
       Expected{"GET", "/admin/v1/access-groups/g1/effective-permissions", ""},
       0,
       R"({
  "group_id": "g1",
  "name": "Ops",
  "member_count": 3,
  "inherits_from": {
    "role": "r"
  },
  "permissions": [],
  "overridden_permissions": [],
  "scopes": [
    1
  ]
}
)",
       ""},
      {"member list",
       {"access-group", "member", "list", "g1", "--page-size", "1"},
       Reply::envelope_text(
           R"({"items":[{"x":1,"display_name":"Ann","principal_id":"p1"}],"continuation_token":null})"),
       Expected{"GET", "/admin/v1/access-groups/g1/members?page_size=1", ""},
       0,
       page("\n    {\n      \"principal_id\": \"p1\",\n      \"display_name\": \"Ann\",\n"
            "      \"x\": 1\n    }\n  ",
            "  \"continuation_token\": null\n"),
       ""},
      {"member add sends the ids in order, repeats included",
       {"access-group", "member", "add", "g1", " b ", "a", "b", "--idempotency-key", "k4"},
       Reply::envelope_text(R"({"z":[],"added":2})"),
       Expected{"POST", "/admin/v1/access-groups/g1/members", R"({"principal_ids":["b","a","b"]})",
                {{"Idempotency-Key", "k4"}}},
       0,
       "{\n  \"added\": 2,\n  \"z\": []\n}\n",
       ""},
      {"member remove prints both ids as typed",
       {"access-group", "member", "remove", "g 1", "p/1"},
       Reply::envelope_text(R"({"anything":1})"),
       Expected{"DELETE", "/admin/v1/access-groups/g%201/members/p%2F1", "",
                {{"Idempotency-Key", std::nullopt}}},
       0,
       "Removed member `p/1` from access group `g 1`\n",
       ""},
      {"permissions set with --none sends an empty list, then the reason",
       {"access-group", "permissions", "set", "g1", "--none", "--reason", " r "},
       Reply::envelope_text(R"({"group_id":"g1"})"),
       Expected{"PUT", "/admin/v1/access-groups/g1/permissions",
                R"({"permissions":[],"reason":" r "})", {{"If-Match", std::nullopt}}},
       0,
       "{\n  \"group_id\": \"g1\",\n  \"permissions\": []\n}\n",
       ""},
      {"permissions set under If-Match",
       {"access-group", "permissions", "set", "g1", "--permission", "a:b:c:d", "--permission",
        "e:f:g:h", "--reason", "r", "--if-match", "ETag: \"e1\""},
       Reply::envelope_text(
           R"({"permissions":[{"action":"c:d","resource_type":"a:b","q":1}],"group_id":"g1","k":0})"),
       Expected{"PUT", "/admin/v1/access-groups/g1/permissions",
                R"({"permissions":[{"resource_type":"a:b","action":"c:d"},)"
                R"({"resource_type":"e:f","action":"g:h"}],"reason":"r"})",
                {{"If-Match", "\"e1\""}}},
       0,
       "{\n  \"group_id\": \"g1\",\n  \"permissions\": [\n    {\n      \"resource_type\": \"a:b\",\n"
       "      \"action\": \"c:d\"\n    }\n  ],\n  \"k\": 0\n}\n",
       ""},
      {"scope get prints the scope, then its ETag",
       {"access-group", "scope", "get", "g1"},
       with_etag(Reply::envelope_text(kScopeJson), "W/\"s1\""),
       Expected{"GET", "/admin/v1/access-groups/g1/access-scope", ""},
       0,
       kScopeOut,
       "ETag: W/\"s1\"\n"},
      {"scope set",
       {"access-group", "scope", "set", "g1", "--reason", "r", "--if-match", "*", "--scopes",
        R"({"scopes":[{"resource_type":"tessavorin:agent","mode":"all"}]})"},
       with_etag(Reply::envelope_text(kScopeJson), "\"s2\""),
       Expected{"PUT", "/admin/v1/access-groups/g1/access-scope",
                R"({"reason":"r","scopes":[{"resource_type":"tessavorin:agent","mode":"all"}]})",
                {{"If-Match", "*"}}},
       0,
       kScopeOut,
       ""},
  };
  // Other rules shown above: --name and --permission are trimmed, but description, base group and
  // reason are sent as typed. A permission splits after its second colon ("b:c:d:e" becomes "b:c"
  // and "d:e"). An If-Match typed as `ETag: "e1"` is sent as `"e1"`. The ETag note goes to
  // standard error after `get` and `scope get` only, and not when the ETag is outside printable
  // ASCII.
  run_request_cases(cases);
}

// Cases that end in an error, plus the 200-member limit tested from both sides.
TEST(AccessGroupCommand, LocalChecksAndFailures) {
  // A setup that leaves the client unconfigured. The cases using it still expect the command's own
  // message, which shows these checks come before the configuration is read.
  const auto not_logged_in = [](Cli&, const std::string&) {};
  // Builds `member add g1 p0 … p199`, along with the JSON id list the request must carry.
  std::vector<std::string> add_200 = {"access-group", "member", "add", "g1"};
  std::string ids_200;
  for (int i = 0; i < 200; ++i) {
    add_200.push_back("p" + std::to_string(i));
    // Commas go only between elements: id 0 opens with `"p` and every later id with `,"p`, so
    // ids_200 reads "p0","p1",…,"p199".
    ids_200 += (i == 0 ? "\"p" : ",\"p") + std::to_string(i) + "\"";
  }
  // One id past the limit: the same 200 ids plus p200, refused locally with "got 201".
  std::vector<std::string> add_201 = add_200;
  add_201.push_back("p200");

  // FlowCase names its fields. `routes` gives the reply for each method and path, and `requests`
  // lists what must arrive. Cases without routes or requests fail before anything is sent, and
  // `err_is_prefix` compares only the start of standard error. The decode cases show that a reply
  // missing member_count, group_id, or with a null permissions list fails with the field or type
  // named. A failed `get` prints no ETag note. An If-Match typed as "old" is sent quoted.
  const std::vector<FlowCase> cases = {
      {.name = "update without changes is refused before the configuration is read",
       .args = {"access-group", "update", "g1"},
       .status = 1,
       .err = "Error: nothing to update; pass --name or --description\n",
       .setup = not_logged_in},
      {.name = "201 members are refused before the configuration is read",
       .args = add_201,
       .status = 1,
       .err = "Error: at most 200 members per call, got 201\n",
       .setup = not_logged_in},
      {.name = "200 members are sent",
       .args = add_200,
       .routes = {{"POST", "/admin/v1/access-groups/g1/members",
                   Reply::envelope_text(R"({"added":200})")}},
       .requests = {{"POST", "/admin/v1/access-groups/g1/members",
                     R"({"principal_ids":[)" + ids_200 + "]}"}},
       .out = "{\n  \"added\": 200\n}\n"},
      {.name = "bad scope input is refused before the configuration is read",
       .args = {"access-group", "scope", "set", "g1", "--reason", "r", "--scopes",
                R"([{"resource_type":"t","mode":"all","instances":[{"id":"i"}]}])"},
       .status = 1,
       .err = "Error: invalid --scopes\n\nCaused by:\n    `t`: mode `all` takes no instances\n",
       .setup = not_logged_in},
      {.name = "the path guard refuses `.` inside the context",
       .args = {"access-group", "explain", "."},
       .status = 1,
       .err = "Error: explain access group `.`\n\nCaused by:\n"
              "    refusing to request `/admin/v1/access-groups/./effective-permissions`: an id is "
              "empty, `.` or `..`, which would address a different resource\n"},
      {.name = "a failed removal names the member first, then the group",
       .args = {"access-group", "member", "remove", "g1", "p1"},
       .routes = {{"DELETE", "/admin/v1/access-groups/g1/members/p1",
                   Reply::api_error(404, "NOT_FOUND", "not a member")}},
       .requests = {{"DELETE", "/admin/v1/access-groups/g1/members/p1", ""}},
       .status = 1,
       .err = "Error: remove member `p1` from access group `g1`\n\nCaused by:\n"
              "    not a member [NOT_FOUND]\n",
       .err_is_prefix = true},
      {.name = "a group with null permissions does not decode, and prints no note",
       .args = {"access-group", "get", "g1"},
       .routes = {{"GET", "/admin/v1/access-groups/g1",
                   with_etag(Reply::envelope_text(
                                 R"({"group_id":"g1","name":"N","member_count":0,)"
                                 R"("created_by":"u","created_at":1,"updated_at":2,"permissions":null})"),
                             "\"e\"")}},
       .requests = {{"GET", "/admin/v1/access-groups/g1", ""}},
       .status = 1,
       .err = "Error: get access group `g1`\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access-groups/g1: invalid type: null, "
              "expected a sequence\n",
       .err_is_prefix = true},
      {.name = "a fractional member count does not decode",
       .args = {"access-group", "list"},
       .routes = {{"GET", "/admin/v1/access-groups",
                   Reply::envelope_text(
                       R"({"items":[{"group_id":"g1","name":"N","member_count":2.5,)"
                       R"("created_by":"u","created_at":1,"updated_at":2}]})")}},
       .requests = {{"GET", "/admin/v1/access-groups", ""}},
       .status = 1,
       .err = "Error: list access groups\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access-groups: invalid type: floating "
              "point `2.5`, expected i64\n",
       .err_is_prefix = true},
      {.name = "a group without member_count does not decode",
       .args = {"access-group", "create", "--name", "N"},
       .routes = {{"POST", "/admin/v1/access-groups",
                   Reply::envelope_text(R"({"group_id":"g1","name":"N","created_by":"u",)"
                                        R"("created_at":1,"updated_at":2})")}},
       .requests = {{"POST", "/admin/v1/access-groups", R"({"name":"N"})"}},
       .status = 1,
       .err = "Error: create access group\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access-groups: missing field "
              "`member_count`\n",
       .err_is_prefix = true},
      {.name = "a member page element that is not an object",
       .args = {"access-group", "member", "list", "g1"},
       .routes = {{"GET", "/admin/v1/access-groups/g1/members",
                   Reply::envelope_text(R"({"items":[["p1","Ann"]]})")}},
       .requests = {{"GET", "/admin/v1/access-groups/g1/members", ""}},
       .status = 1,
       .err = "Error: list access group members\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access-groups/g1/members: invalid "
              "type: sequence, expected struct AccessGroupMember\n",
       .err_is_prefix = true},
      {.name = "a stale ETag on the permission list",
       .args = {"access-group", "permissions", "set", "g1", "--none", "--reason", "r",
                "--if-match", "old"},
       .routes = {{"PUT", "/admin/v1/access-groups/g1/permissions",
                   Reply::api_error(412, "PRECONDITION_FAILED", "changed")}},
       .requests = {{"PUT", "/admin/v1/access-groups/g1/permissions",
                     R"({"permissions":[],"reason":"r"})", {{"If-Match", "\"old\""}}}},
       .status = 1,
       .err = "Error: set access group permissions\n\nCaused by:\n"
              "    changed [PRECONDITION_FAILED]\n    HTTP 412 Precondition Failed\n",
       .err_is_prefix = true},
      {.name = "a stale ETag on the scope",
       .args = {"access-group", "scope", "set", "g1", "--reason", "r", "--if-match", "old",
                "--scopes", R"([{"resource_type":"t","mode":"all"}])"},
       .routes = {{"PUT", "/admin/v1/access-groups/g1/access-scope",
                   Reply::api_error(412, "PRECONDITION_FAILED", "changed")}},
       .requests = {{"PUT", "/admin/v1/access-groups/g1/access-scope",
                     R"({"reason":"r","scopes":[{"resource_type":"t","mode":"all"}]})",
                     {{"If-Match", "\"old\""}}}},
       .status = 1,
       .err = "Error: set access group scope\n\nCaused by:\n    changed [PRECONDITION_FAILED]\n",
       .err_is_prefix = true},
      {.name = "a scope reply without group_id does not decode",
       .args = {"access-group", "scope", "get", "g1"},
       .routes = {{"GET", "/admin/v1/access-groups/g1/access-scope",
                   Reply::envelope_text(R"({"scopes":[]})")}},
       .requests = {{"GET", "/admin/v1/access-groups/g1/access-scope", ""}},
       .status = 1,
       .err = "Error: get access group scope\n\nCaused by:\n"
              "    unexpected API data from {base}/admin/v1/access-groups/g1/access-scope: "
              "missing field `group_id`\n",
       .err_is_prefix = true},
  };
  // Both 412 cases send the same body shape. The permission case spells out the "HTTP 412" line,
  // while the scope case checks only the lines up to the service's message.
  run_flow_cases(cases);
}

// Each entry pairs a command line with a piece of text its usage error is expected to contain.
TEST(AccessGroupCommand, UsageErrors) {
  // The entries cover these limits. --page-size must lie from 1 to 100. Ids made only of blanks
  // count as empty. --base-role and --base-group exclude each other, and a base role must match a
  // listed value exactly, case included. A permission with three parts is refused. --none excludes
  // --permission, and `permissions set` needs --reason and one of the two. An If-Match of only a
  // comma and blanks counts as empty. `member remove` takes exactly one principal.
  run_usage_cases({
      {{"access-group"}, "Usage: tessavorin access-group"},
      {{"ag", "member"}, "Usage: tessavorin access-group member"},
      {{"ag", "permissions"}, "Usage: tessavorin access-group permissions"},
      {{"ag", "scope"}, "Usage: tessavorin access-group scope"},
      {{"ag", "get", "  "}, "must not be empty"},
      {{"ag", "list", "--page-size", "0"}, "--page-size"},
      {{"ag", "list", "--page-size", "101"}, "--page-size"},
      {{"ag", "create"}, "--name <NAME>"},
      {{"ag", "create", "--name", "N", "--base-role", "tenant_admin", "--base-group", "g"},
       "cannot be used with"},
      {{"ag", "create", "--name", "N", "--base-role", "Tenant_admin"}, "possible values"},
      {{"ag", "create", "--name", "N", "--permission", "a:b:c"},
       "`a:b:c` is not <resource_type>:<action>, e.g. tessavorin:actor:actor:create"},
      {{"ag", "member", "add", "g1"}, "<PRINCIPAL_ID>"},
      {{"ag", "member", "add", "g1", "p", " "}, "must not be empty"},
      {{"ag", "member", "remove", "g1"}, "<PRINCIPAL_ID>"},
      {{"ag", "member", "remove", "g1", "p1", "p2"}, "unexpected argument"},
      {{"ag", "permissions", "set", "g1", "--reason", "r"}, "--permission <PERMISSION>"},
      {{"ag", "permissions", "set", "g1", "--reason", "r", "--none", "--permission", "a:b:c:d"},
       "cannot be used with"},
      {{"ag", "permissions", "set", "g1", "--none"}, "--reason <REASON>"},
      {{"ag", "permissions", "set", "g1", "--none", "--reason", "r", "--if-match", " , "},
       "must not be empty"},
      {{"ag", "scope", "set", "g1", "--scopes", "[]"}, "--reason <REASON>"},
  });
}

}  // namespace
