// `tessavorin agent` and `agent version` against the fake service: the exact request of each
// subcommand, the printed records and pages, the configuration file and its checks, and the
// usage errors of the whole `agent` tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::indent;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::run_flow_cases;
using Case = tessavorin::testing::FlowCase;
using Expected = tessavorin::testing::ExpectedRequest;

// An agent out of order, with an absent description (null), an empty metadata object and three
// members the client does not know.
const std::string kAgentJson =
    R"({"zeta":1,"updated_at":"u","name":"Ann","Alpha":null,"metadata":{},"id":"ag1",)"
    R"("latest_version":18446744073709551615,"version":2,"description":null,"beta":[1],)"
    R"("model":"m","created_at":"c","policies":{"b":1,"a":2}})";
// Expected print of kAgentJson: known fields in a fixed order (id, name, metadata, version,
// latest_version, model, policies, created_at, updated_at), then unknown members in byte order, so
// Alpha precedes beta and zeta. The null description is dropped but the unknown null Alpha is
// kept, policies has its keys sorted, and the largest u64 is printed in full.
const std::string kAgentOut = R"({
  "id": "ag1",
  "name": "Ann",
  "metadata": {},
  "version": 2,
  "latest_version": 18446744073709551615,
  "model": "m",
  "policies": {
    "a": 2,
    "b": 1
  },
  "created_at": "c",
  "updated_at": "u",
  "Alpha": null,
  "beta": [
    1
  ],
  "zeta": 1
}
)";
// Minimal agent with only id, name and an empty description; unlike the null description in
// kAgentJson, an empty one is printed.
const std::string kBareAgentJson = R"({"name":"Bo","id":"ag2","description":""})";
// Ends without a newline so it can be nested inside a page; the get case adds the newline itself.
const std::string kBareAgentOut = "{\n  \"id\": \"ag2\",\n  \"name\": \"Bo\",\n"
                                  "  \"description\": \"\"\n}";

// A version with members out of order, policies keys unsorted and an unknown `extra` member.
const std::string kVersionJson =
    R"({"created_at":"t","version":4,"agent_id":"ag1","policies":{"keep":1,"drop":2},)"
    R"("model":"m1","extra":true,"system_prompt":"sp"})";
// Version fields print as version, agent_id, model, system_prompt, policies (keys sorted),
// created_at, then the unknown extra; there is no trailing newline, so cases append one or nest it
// in a page.
const std::string kVersionOut = R"({
  "version": 4,
  "agent_id": "ag1",
  "model": "m1",
  "system_prompt": "sp",
  "policies": {
    "drop": 2,
    "keep": 1
  },
  "created_at": "t",
  "extra": true
})";

// A binding with its members out of order and one unknown member x.
const std::string kBindingJson = R"({"bound_at":"b","agent_id":"ag1","latest_version":2,"x":"y"})";
// Printed as agent_id, latest_version, bound_at, then the unknown x last; no trailing newline.
const std::string kBindingOut = R"({
  "agent_id": "ag1",
  "latest_version": 2,
  "bound_at": "b",
  "x": "y"
})";

// Expected print of a page: the items are passed through `indent` inside the items array, then
// continuation_token, which is the literal null unless a JSON-quoted token such as "\"n\"" is
// passed. The reply's `total` member does not appear in any expected page.
std::string page(const std::string& items_out, const std::string& token = "null") {
  return "{\n  \"items\": [\n" + indent(items_out) + "\n  ],\n  \"continuation_token\": " + token +
         "\n}\n";
}

// An empty page still prints items as [] and the token as null, which is what a reply of {} is
// expected to give.
const std::string kEmptyPage = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n";

// A login of the default profile (remembering w-mem) and a file in the working directory.
auto with_file(std::string name, std::string content) {
  // The lambda captures name and content by value, so it stays valid after with_file returns; it
  // is called with the CLI and the service's base URL.
  return [name, content](Cli& cli, const std::string& base) {
    // w-mem is the workspace that bind, bindings and card are expected to use in cases that pass
    // no --workspace.
    cli.login(base, kRequestCaseKey, "default", "w-mem");
    cli.write_file(name, content);
  };
}

// Agent records arrive inside an envelope and are decoded before printing, while card replies are
// plain JSON printed with members sorted and 1.50 written as 1.5. The list query order is fixed as
// page_size, continuation_token, name_fuzzy whatever the flag order, so `--name a b` is sent as
// name_fuzzy=a+b and the token t/1 as t%2F1. A page may come as an object or as a two-element
// array of items and token.
TEST(AgentCommand, RequestsAndOutput) {
  // Create merges the --config file with flags, flags winning (the file's model `file` becomes m),
  // and sends members sorted by key, nested keys included, keeping members it does not know such
  // as zz. Create keeps --custom-id ` c ` as typed, while fork trims it to copy-1 but keeps --name
  // ` N `. Fork's body follows a fixed order, custom_id, name, metadata, rather than key order.
  const std::vector<Case> cases = {
      {.name = "list without options: no query, total dropped, a null token printed",
       .args = {"agent", "list"},
       .routes = {{"GET", "/api/v3/agents",
                   Reply::envelope_text(R"({"total":5,"items":[)" + kBareAgentJson + "]}")}},
       .requests = {{"GET", "/api/v3/agents", ""}},
       .out = page(kBareAgentOut)},
      {.name = "list pages and filters in a fixed order; a page read from an array",
       .args = {"agent", "list", "--name", "a b", "--continuation-token", "t/1", "--page-size",
                "5"},
       .routes = {{"GET", "/api/v3/agents",
                   Reply::envelope_text("[[" + kBareAgentJson + R"(],"next"])")}},
       .requests = {{"GET", "/api/v3/agents?page_size=5&continuation_token=t%2F1&name_fuzzy=a+b",
                     ""}},
       .out = page(kBareAgentOut, "\"next\"")},
      {.name = "list of an empty page",
       .args = {"agent", "list"},
       .routes = {{"GET", "/api/v3/agents", Reply::envelope_text("{}")}},
       .requests = {{"GET", "/api/v3/agents", ""}},
       .out = kEmptyPage},
      {.name = "create from flags",
       .args = {"agent", "create", "--name", "N", "--custom-id", " c "},
       .routes = {{"POST", "/api/v3/agents", Reply::envelope_text(kAgentJson)}},
       .requests = {{"POST", "/api/v3/agents", R"({"custom_id":" c ","name":"N"})"}},
       .out = kAgentOut},
      {.name = "create sends the file's members in key order, flags over the file",
       .args = {"agent", "create", "--config", "c.json", "--model", "m", "--custom-id", "c"},
       .routes = {{"POST", "/api/v3/agents", Reply::envelope_text(kAgentJson)}},
       .requests = {{"POST", "/api/v3/agents",
                     R"({"custom_id":"c","model":"m","name":5,"zz":{"a":[2],"b":null}})"}},
       .out = kAgentOut,
       .setup = with_file("c.json", R"({"zz":{"b":null,"a":[2]},"name":5,"model":"file"})")},
      {.name = "get keeps a slash inside one segment",
       .args = {"agent", "get", "ag/1"},
       .routes = {{"GET", "/api/v3/agents/ag%2F1", Reply::envelope_text(kBareAgentJson)}},
       .requests = {{"GET", "/api/v3/agents/ag%2F1", ""}},
       .out = kBareAgentOut + "\n"},
      {.name = "get by custom id",
       .args = {"agent", "get", "c 1", "--by-custom-id"},
       .routes = {{"GET", "/api/v3/agents/c%201", Reply::envelope_text(kAgentJson)}},
       .requests = {{"GET", "/api/v3/agents/c%201?by_custom_id=true", ""}},
       .out = kAgentOut},
      {.name = "update from flags",
       .args = {"agent", "update", "a1", "--name", "N", "--description", ""},
       .routes = {{"PATCH", "/api/v3/agents/a1", Reply::envelope_text(kAgentJson)}},
       .requests = {{"PATCH", "/api/v3/agents/a1", R"({"description":"","name":"N"})"}},
       .out = kAgentOut},
      {.name = "update from a file forwards members it does not know",
       .args = {"agent", "update", "a1", "--config", "u.json"},
       .routes = {{"PATCH", "/api/v3/agents/a1", Reply::envelope_text(kAgentJson)}},
       .requests = {{"PATCH", "/api/v3/agents/a1", R"({"metadata":{"k":"v"},"other":[1]})"}},
       .out = kAgentOut,
       .setup = with_file("u.json", R"({"other":[1],"metadata":{"k":"v"}})")},
      {.name = "delete confirms with the id as typed",
       .args = {"agent", "delete", "a/1"},
       .routes = {{"DELETE", "/api/v3/agents/a%2F1", Reply::envelope_text("{\"x\":1}")}},
       .requests = {{"DELETE", "/api/v3/agents/a%2F1", ""}},
       .out = "Deleted agent `a/1` and all of its versions and bindings\n"},
      {.name = "fork with only the trimmed custom id",
       .args = {"agent", "fork", "src", "--custom-id", "  copy-1  "},
       .routes = {{"POST", "/api/v3/agents/src/fork", Reply::envelope_text(kAgentJson)}},
       .requests = {{"POST", "/api/v3/agents/src/fork", R"({"custom_id":"copy-1"})"}},
       .out = kAgentOut},
      {.name = "fork body in its fixed order, metadata keys sorted",
       .args = {"agent", "fork", "src", "--metadata", R"({"team":"core","a":"b"})", "--name",
                " N ", "--custom-id", "c"},
       .routes = {{"POST", "/api/v3/agents/src/fork", Reply::envelope_text(kAgentJson)}},
       .requests = {{"POST", "/api/v3/agents/src/fork",
                     R"({"custom_id":"c","name":" N ","metadata":{"a":"b","team":"core"}})"}},
       .out = kAgentOut},
      {.name = "bind into the remembered workspace, the id escaped in the body",
       .args = {"agent", "bind", "a\"1"},
       .routes = {{"POST", "/api/v3/workspaces/w-mem/agents", Reply::envelope_text(kBindingJson)}},
       .requests = {{"POST", "/api/v3/workspaces/w-mem/agents", R"({"agent_id":"a\"1"})"}},
       .out = kBindingOut + "\n"},
      {.name = "unbind from the named workspace",
       .args = {"agent", "unbind", "a 1", "--workspace", "w2"},
       .routes = {{"DELETE", "/api/v3/workspaces/w2/agents/a%201", Reply::envelope_text("null")}},
       .requests = {{"DELETE", "/api/v3/workspaces/w2/agents/a%201", ""}},
       .out = "Unbound agent `a 1` from workspace `w2`\n"},
      {.name = "bindings with paging and a filter",
       .args = {"agent", "bindings", "--page-size", "5", "--name", "x"},
       .routes = {{"GET", "/api/v3/workspaces/w-mem/agents",
                   Reply::envelope_text(R"({"items":[)" + kBindingJson +
                                        R"(],"continuation_token":"n","total":1})")}},
       .requests = {{"GET", "/api/v3/workspaces/w-mem/agents?page_size=5&name_fuzzy=x", ""}},
       .out = page(kBindingOut, "\"n\"")},
      {.name = "card prints whatever JSON it gets, members sorted",
       .args = {"agent", "card", "a1"},
       .routes = {{"GET", "/api/v3/workspaces/w-mem/agents/a1/.well-known/agent-card.json",
                   Reply::json(200, R"({"z":1,"a":{"d":2,"c":[1.50]}})")}},
       .requests = {{"GET", "/api/v3/workspaces/w-mem/agents/a1/.well-known/agent-card.json", "",
                     {{"A2A-Extensions", std::nullopt}}}},
       .out = "{\n  \"a\": {\n    \"c\": [\n      1.5\n    ],\n    \"d\": 2\n  },\n  \"z\": 1\n}\n"},
      {.name = "card takes --workspace from the environment when none is remembered",
       .args = {"agent", "card", "a1"},
       .routes = {{"GET", "/api/v3/workspaces/w-env/agents/a1/.well-known/agent-card.json",
                   Reply::json(200, "[]")}},
       .requests = {{"GET", "/api/v3/workspaces/w-env/agents/a1/.well-known/agent-card.json",
                     ""}},
       .out = "[]\n",
       .remembered = std::nullopt,
       .env = {{"TESSAVORIN_WORKSPACE", "w-env"}}},
  };
  // Bind escapes the quote of `a"1` inside its JSON body, delete and unbind echo the id as typed,
  // and a card with nothing remembered (.remembered = std::nullopt) takes its workspace from
  // TESSAVORIN_WORKSPACE.
  run_flow_cases(cases);
}

// A success status whose data does not decode as the expected record exits 1 with `unexpected API
// data from` and the URL, query included, followed by the decoder's reason. Versions must fit an
// unsigned 64-bit integer: -1 is refused, and so is 2.0 even though its value is whole.
TEST(AgentCommand, RepliesThatAreNotTheRecord) {
  // Builds the expected head of the message: the operation, `Caused by:`, then the URL and reason;
  // it is paired with err_is_prefix so that anything after is not compared.
  const auto data_error = [](const std::string& context, const std::string& path,
                             const std::string& reason) {
    return "Error: " + context + "\n\nCaused by:\n    unexpected API data from {base}" + path +
           ": " + reason + "\n";
  };
  // A page array may hold at most two elements, items and token, so three is refused. One item
  // that is not a binding fails the whole page and nothing is printed. A created agent without an
  // id fails even though the service answered with success, while unbind is expected to succeed
  // whatever data it receives.
  const std::vector<Case> cases = {
      {.name = "an agent without a name",
       .args = {"agent", "get", "a1"},
       .routes = {{"GET", "/api/v3/agents/a1", Reply::envelope_text(R"({"id":"a1"})")}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}},
       .status = 1,
       .err = data_error("get agent", "/api/v3/agents/a1", "missing field `name`"),
       .err_is_prefix = true},
      {.name = "an agent whose id is null",
       .args = {"agent", "get", "a1", "--by-custom-id"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":null,"name":"n"})")}},
       .requests = {{"GET", "/api/v3/agents/a1?by_custom_id=true", ""}},
       .status = 1,
       .err = data_error("get agent by custom_id", "/api/v3/agents/a1?by_custom_id=true",
                         "invalid type: null, expected a string"),
       .err_is_prefix = true},
      {.name = "a negative version",
       .args = {"agent", "get", "a1"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":"a1","name":"n","version":-1})")}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}},
       .status = 1,
       .err = data_error("get agent", "/api/v3/agents/a1",
                         "invalid value: integer `-1`, expected u64"),
       .err_is_prefix = true},
      {.name = "a fractional version",
       .args = {"agent", "get", "a1"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":"a1","name":"n","version":2.0})")}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}},
       .status = 1,
       .err = data_error("get agent", "/api/v3/agents/a1",
                         "invalid type: floating point `2.0`, expected u64"),
       .err_is_prefix = true},
      {.name = "a created agent without an id is a failure although the service succeeded",
       .args = {"agent", "create", "--name", "n", "--custom-id", "c"},
       .routes = {{"POST", "/api/v3/agents", Reply::envelope_text(R"({"name":"n"})")}},
       .requests = {{"POST", "/api/v3/agents", R"({"custom_id":"c","name":"n"})"}},
       .status = 1,
       .err = data_error("create agent", "/api/v3/agents", "missing field `id`"),
       .err_is_prefix = true},
      {.name = "a binding that is an array",
       .args = {"agent", "bind", "a1"},
       .routes = {{"POST", "/api/v3/workspaces/w-mem/agents",
                   Reply::envelope_text(R"(["a1"])")}},
       .requests = {{"POST", "/api/v3/workspaces/w-mem/agents", R"({"agent_id":"a1"})"}},
       .status = 1,
       .err = "Error: bind agent `a1` to workspace `w-mem`\n\nCaused by:\n    unexpected API data "
              "from {base}/api/v3/workspaces/w-mem/agents: invalid type: sequence, expected "
              "struct WorkspaceAgentBinding\n",
       .err_is_prefix = true},
      {.name = "a page whose items is null",
       .args = {"agent", "bindings", "--workspace", "w"},
       .routes = {{"GET", "/api/v3/workspaces/w/agents",
                   Reply::envelope_text(R"({"items":null})")}},
       .requests = {{"GET", "/api/v3/workspaces/w/agents", ""}},
       .status = 1,
       .err = data_error("list agents bound to workspace `w`", "/api/v3/workspaces/w/agents",
                         "invalid type: null, expected a sequence"),
       .err_is_prefix = true},
      {.name = "a page read from an array of three",
       .args = {"agent", "list"},
       .routes = {{"GET", "/api/v3/agents", Reply::envelope_text(R"([[],null,1])")}},
       .requests = {{"GET", "/api/v3/agents", ""}},
       .status = 1,
       .err = data_error("list agents", "/api/v3/agents", "invalid length 3, expected fewer elements in array"),
       .err_is_prefix = true},
      {.name = "a page whose second item is no binding prints nothing",
       .args = {"agent", "bindings"},
       .routes = {{"GET", "/api/v3/workspaces/w-mem/agents",
                   Reply::envelope_text(R"({"items":[)" + kBindingJson + R"(,{"name":"x"}]})")}},
       .requests = {{"GET", "/api/v3/workspaces/w-mem/agents", ""}},
       .status = 1,
       .err = data_error("list agents bound to workspace `w-mem`", "/api/v3/workspaces/w-mem/agents",
                         "missing field `agent_id`"),
       .err_is_prefix = true},
      {.name = "an unbind succeeds whatever its data",
       .args = {"agent", "unbind", "a1"},
       .routes = {{"DELETE", "/api/v3/workspaces/w-mem/agents/a1",
                   Reply::envelope_text(R"([1,{"x":null}])")}},
       .requests = {{"DELETE", "/api/v3/workspaces/w-mem/agents/a1", ""}},
       .out = "Unbound agent `a1` from workspace `w-mem`\n"},
  };
  run_flow_cases(cases);
}

TEST(AgentCommand, FailuresBeforeAndOfTheRequest) {
  // Three-line hint printed when neither --workspace nor a remembered workspace gives one; the
  // cases using it clear the remembered workspace with .remembered = std::nullopt.
  const std::string no_workspace =
      "Error: no workspace given and none remembered for profile `default`\n"
      "pick one to reuse:  tessavorin workspace use\n"
      "or name it here:    --workspace <id>\n";
  // The workspace is checked before send looks at its message, and create checks name before
  // custom_id, a blank `  ` name counting as missing. A config file that cannot be read reports
  // the OS message, one that is not JSON only the head of the error, and a non-object names what
  // it found: an array, a string or null. Update refuses configuration members, even null ones and
  // despite a valid --name, listing them in a fixed order (model before skills) with singular or
  // plural wording.
  const std::vector<Case> cases = {
      {.name = "a dot id is refused by the path guard",
       .args = {"agent", "get", "."},
       .status = 1,
       .err = "Error: get agent\n\nCaused by:\n    refusing to request `/api/v3/agents/.`: an id "
              "is empty, `.` or `..`, which would address a different resource\n"},
      {.name = "fork names the source",
       .args = {"agent", "fork", "s1", "--custom-id", "c"},
       .routes = {{"POST", "/api/v3/agents/s1/fork",
                   Reply::api_error(409, "CONFLICT", "custom_id taken")}},
       .requests = {{"POST", "/api/v3/agents/s1/fork", R"({"custom_id":"c"})"}},
       .status = 1,
       .err = "Error: fork agent `s1`\n\nCaused by:\n    custom_id taken [CONFLICT]\n"
              "    HTTP 409 Conflict\n",
       .err_is_prefix = true},
      {.name = "a card failure holding an A2A error document is shown readably",
       .args = {"agent", "card", "a1"},
       .routes = {{"GET", "/api/v3/workspaces/w-mem/agents/a1/.well-known/agent-card.json",
                   Reply::api_error(404, "NOT_FOUND",
                                    R"({"error":{"message":"Agent not bound","details":)"
                                    R"([{"reason":"UNBOUND"}]}})")}},
       .requests = {{"GET", "/api/v3/workspaces/w-mem/agents/a1/.well-known/agent-card.json", ""}},
       .status = 1,
       .err = "Error: get agent card of `a1` in workspace `w-mem`\n\nCaused by:\n    Agent not "
              "bound (UNBOUND) [NOT_FOUND]\n    HTTP 404 Not Found\n",
       .err_is_prefix = true},
      {.name = "bind without any workspace",
       .args = {"agent", "bind", "a1"},
       .status = 1,
       .err = no_workspace,
       .remembered = std::nullopt},
      {.name = "send without any workspace is refused before its message is checked",
       .args = {"agent", "send", "a1"},
       .status = 1,
       .err = no_workspace,
       .remembered = std::nullopt},
      {.name = "create without a name",
       .args = {"agent", "create", "--name", "  ", "--custom-id", "c"},
       .status = 1,
       .err = "Error: `name` is required; pass --name or set \"name\" in --config\n"},
      {.name = "create checks the name before the custom id",
       .args = {"agent", "create"},
       .status = 1,
       .err = "Error: `name` is required; pass --name or set \"name\" in --config\n"},
      {.name = "create with a null custom id in the file",
       .args = {"agent", "create", "--config", "c.json", "--name", "n"},
       .status = 1,
       .err = "Error: `custom_id` is required; pass --custom-id or set \"custom_id\" in --config\n",
       .setup = with_file("c.json", R"({"custom_id":null})")},
      {.name = "a config file that is missing",
       .args = {"agent", "create", "--config", "missing.json"},
       .status = 1,
       .err = "Error: read config file missing.json\n\nCaused by:\n    No such file or directory\n"},
      {.name = "a config file that is not JSON",
       .args = {"agent", "update", "a1", "--config", "c.json"},
       .status = 1,
       .err = "Error: parse JSON from config file c.json\n\nCaused by:\n",
       .err_is_prefix = true,
       .setup = with_file("c.json", "{name:1}")},
      {.name = "a config file holding an array",
       .args = {"agent", "version", "create", "a1", "--config", "c.json"},
       .status = 1,
       .err = "Error: config file c.json must hold a JSON object at the top level, found an "
              "array\n",
       .setup = with_file("c.json", "[1]")},
      {.name = "a config file holding a string",
       .args = {"agent", "create", "--config", "c.json"},
       .status = 1,
       .err = "Error: config file c.json must hold a JSON object at the top level, found a "
              "string\n",
       .setup = with_file("c.json", "\"x\"")},
      {.name = "a config file holding null",
       .args = {"agent", "create", "--config", "c.json"},
       .status = 1,
       .err = "Error: config file c.json must hold a JSON object at the top level, found null\n",
       .setup = with_file("c.json", "null")},
      {.name = "update with nothing to change",
       .args = {"agent", "update", "a1", "--config", "c.json"},
       .status = 1,
       .err = "Error: nothing to update; pass --name, --description, or a --config file setting "
              "`metadata`\n",
       .setup = with_file("c.json", "{}")},
      {.name = "update refuses one configuration field, even null, despite a valid flag",
       .args = {"agent", "update", "a1", "--name", "n", "--config", "c.json"},
       .status = 1,
       .err = "Error: `model` is configuration, and `agent update` changes identity only (name, "
              "description, metadata).\nConfiguration field can only change by creating a new "
              "version \u2014 use `tessavorin agent version create`.\n",
       .setup = with_file("c.json", R"({"model":null})")},
      {.name = "update refuses several configuration fields in their fixed order",
       .args = {"agent", "update", "a1", "--config", "c.json"},
       .status = 1,
       .err = "Error: `model`, `skills` are configuration, and `agent update` changes identity "
              "only (name, description, metadata).\nConfiguration fields can only change by "
              "creating a new version \u2014 use `tessavorin agent version create`.\n",
       .setup = with_file("c.json", R"({"skills":[],"model":"m","metadata":{}})")},
  };
  run_flow_cases(cases);
}

// Credentials come before anything else: a bad --config is not even looked at.
TEST(AgentCommand, NoLoginIsReportedBeforeTheConfigFile) {
  // A fresh Cli with no login, so credential resolution fails first; standard error starts with
  // that error rather than a read failure for missing.json, which shows the config file was never
  // opened.
  Cli cli;
  const auto got = cli.run({"agent", "create", "--config", "missing.json"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(got.err.starts_with("Error: resolve API credentials\n")) << got.err;
}

// --from-version loads a base version to merge: `latest` (trimmed and case-insensitive, as `
// Latest ` shows) first GETs the agent and uses latest_version, or version when latest_version is
// absent, while a number such as `+7` fetches that version directly. The base's version, agent_id
// and created_at are left out of the body; a file member replaces the base's member whole
// (policies becomes {"keep":3}), and flags override both.
TEST(AgentVersionCommand, RequestsAndOutput) {
  const std::string version_path = "/api/v3/agents/a1/versions";
  // A --config file's own `version` member is sent (9), unlike the base's, and --system-prompt
  // overrides the file's `x`; the body is always sorted by key, and with no base, file or flags it
  // is {}.
  const std::vector<Case> cases = {
      {.name = "list with paging; the last page's token is null",
       .args = {"agent", "version", "list", "a1", "--continuation-token", "t", "--page-size", "2"},
       .routes = {{"GET", version_path,
                   Reply::envelope_text(R"({"items":[)" + kVersionJson + "]}")}},
       .requests = {{"GET", version_path + "?page_size=2&continuation_token=t", ""}},
       .out = page(kVersionOut)},
      {.name = "get builds its path from the encoded id and the number",
       .args = {"agent", "version", "get", "a/1", "12"},
       .routes = {{"GET", "/api/v3/agents/a%2F1/versions/12", Reply::envelope_text(kVersionJson)}},
       .requests = {{"GET", "/api/v3/agents/a%2F1/versions/12", ""}},
       .out = kVersionOut + "\n"},
      {.name = "create without any option sends an empty object",
       .args = {"agent", "version", "create", "a1"},
       .routes = {{"POST", version_path, Reply::envelope_text(kVersionJson)}},
       .requests = {{"POST", version_path, "{}"}},
       .out = kVersionOut + "\n"},
      {.name = "create from flags and a file; the file's own version members are sent",
       .args = {"agent", "version", "create", "a1", "--config", "v.json", "--system-prompt", "p"},
       .routes = {{"POST", version_path, Reply::envelope_text(kVersionJson)}},
       .requests = {{"POST", version_path, R"({"model":"f","system_prompt":"p","version":9})"}},
       .out = kVersionOut + "\n",
       .setup = with_file("v.json", R"({"version":9,"system_prompt":"x","model":"f"})")},
      {.name = "latest of an agent without latest_version uses its version; flags override",
       .args = {"agent", "version", "create", "a1", "--from-version", " Latest ", "--model",
                "m2"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":"a1","name":"n","version":4})")},
                  {"GET", version_path + "/4", Reply::envelope_text(kVersionJson)},
                  {"POST", version_path, Reply::envelope_text(kVersionJson)}},
       .requests = {{"GET", "/api/v3/agents/a1", ""},
                    {"GET", version_path + "/4", ""},
                    {"POST", version_path,
                     R"({"extra":true,"model":"m2","policies":{"drop":2,"keep":1},)"
                     R"("system_prompt":"sp"})"}},
       .out = kVersionOut + "\n"},
      {.name = "a numbered base: the file replaces a whole top-level member",
       .args = {"agent", "version", "create", "a1", "--from-version", "+7", "--config", "v.json"},
       .routes = {{"GET", version_path + "/7", Reply::envelope_text(kVersionJson)},
                  {"POST", version_path, Reply::envelope_text(kVersionJson)}},
       .requests = {{"GET", version_path + "/7", ""},
                    {"POST", version_path,
                     R"({"extra":true,"model":"m1","policies":{"keep":3},"system_prompt":"sp"})"}},
       .out = kVersionOut + "\n",
       .setup = with_file("v.json", R"({"policies":{"keep":3}})")},
      {.name = "latest prefers latest_version",
       .args = {"agent", "version", "create", "a1", "--from-version", "latest"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":"a1","name":"n","version":4,"latest_version":5})")},
                  {"GET", version_path + "/5", Reply::envelope_text(R"({"version":5})")},
                  {"POST", version_path, Reply::envelope_text(kVersionJson)}},
       .requests = {{"GET", "/api/v3/agents/a1", ""},
                    {"GET", version_path + "/5", ""},
                    {"POST", version_path, "{}"}},
       .out = kVersionOut + "\n"},
  };
  run_flow_cases(cases);
}

// With `latest` and an agent that has neither latest_version nor version, the command stops after
// the agent GET. The base is fetched before the config file is read, so a missing file fails only
// after two GETs. Each failure names its step: looking up the agent, fetching version N, or
// creating the version.
TEST(AgentVersionCommand, Failures) {
  const std::string version_path = "/api/v3/agents/a1/versions";
  // Version 0 is accepted as an argument; the failure comes only from the reply, which lacks its
  // required `version` member.
  const std::vector<Case> cases = {
      {.name = "latest of an agent without versions sends nothing more",
       .args = {"agent", "version", "create", "a1", "--from-version", "latest"},
       .routes = {{"GET", "/api/v3/agents/a1", Reply::envelope_text(R"({"id":"a1","name":"n"})")}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}},
       .status = 1,
       .err = "Error: agent `a1` has no versions yet; drop --from-version or create one first\n"},
      {.name = "the base is read before a missing config file is noticed",
       .args = {"agent", "version", "create", "a1", "--from-version", "latest", "--config",
                "nope.json"},
       .routes = {{"GET", "/api/v3/agents/a1",
                   Reply::envelope_text(R"({"id":"a1","name":"n","latest_version":2})")},
                  {"GET", version_path + "/2", Reply::envelope_text(kVersionJson)}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}, {"GET", version_path + "/2", ""}},
       .status = 1,
       .err = "Error: read config file nope.json\n\nCaused by:\n    No such file or directory\n"},
      {.name = "the agent look-up fails",
       .args = {"agent", "version", "create", "a1", "--from-version", "latest"},
       .routes = {{"GET", "/api/v3/agents/a1", Reply::api_error(404, "NOT_FOUND", "no agent")}},
       .requests = {{"GET", "/api/v3/agents/a1", ""}},
       .status = 1,
       .err = "Error: look up agent `a1` for --from-version latest\n\nCaused by:\n    no agent "
              "[NOT_FOUND]\n",
       .err_is_prefix = true},
      {.name = "the base version fetch fails",
       .args = {"agent", "version", "create", "a1", "--from-version", "3"},
       .routes = {{"GET", version_path + "/3", Reply::api_error(404, "NOT_FOUND", "no version")}},
       .requests = {{"GET", version_path + "/3", ""}},
       .status = 1,
       .err = "Error: fetch version 3 of agent `a1` for --from-version\n\nCaused by:\n    no "
              "version [NOT_FOUND]\n",
       .err_is_prefix = true},
      {.name = "the create fails",
       .args = {"agent", "version", "create", "a1"},
       .routes = {{"POST", version_path, Reply::api_error(400, "BAD", "bad model")}},
       .requests = {{"POST", version_path, "{}"}},
       .status = 1,
       .err = "Error: create version for agent `a1`\n\nCaused by:\n    bad model [BAD]\n",
       .err_is_prefix = true},
      {.name = "a version without its number",
       .args = {"agent", "version", "get", "a1", "0"},
       .routes = {{"GET", version_path + "/0", Reply::envelope_text(R"({"agent_id":"a1"})")}},
       .requests = {{"GET", version_path + "/0", ""}},
       .status = 1,
       .err = "Error: get version 0 of agent `a1`\n\nCaused by:\n    unexpected API data from "
              "{base}/api/v3/agents/a1/versions/0: missing field `version`\n",
       .err_is_prefix = true},
      {.name = "a list failure names the agent",
       .args = {"agent", "version", "list", "a1"},
       .routes = {{"GET", version_path, Reply::api_error(500, "X", "down")}},
       .requests = {{"GET", version_path, ""}},
       .status = 1,
       .err = "Error: list versions of agent `a1`\n\nCaused by:\n    down [X]\n",
       .err_is_prefix = true},
  };
  run_flow_cases(cases);
}

// Each case pairs arguments with a fragment of the usage output they produce; no case has routes,
// so the argument parser stops them before any handler or service is involved.
TEST(AgentCommand, UsageErrorsStopBeforeTheHandler) {
  const std::string c2001(2001, 'c');
  // Agent list's --page-size must fit 32 bits (4294967296 is 2^32 and is refused) and may not
  // repeat, while task list's must be 1 to 100. --from-version refuses `newest` and `-1`, and
  // version get needs a numeric VERSION. Fork's --name must be 1 to 255 characters and --metadata
  // an object of string values. --stream and --no-wait conflict in either order, --raw takes no
  // value and may not repeat, and --rating accepts only lowercase up or down.
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"agent"}, "Usage: tessavorin agent [OPTIONS] <COMMAND>"},
      {{"agent", "version"}, "Usage: tessavorin agent version [OPTIONS] <COMMAND>"},
      {{"agent", "task"}, "Commands:\n  list       List an agent's tasks, newest first\n"
                          "  get        Get one task\n  cancel     Cancel a running task\n"
                          "  subscribe  Follow a task's events and print its reply as it is "
                          "produced\n  feedback   Rate a task's result\n"},
      {{"agent", "fork", "src", "--custom-id", "   "}, "must not be empty"},
      {{"agent", "fork", "src"}, "--custom-id <CUSTOM_ID>"},
      {{"agent", "fork", "src", "--custom-id", "c", "--name", ""},
       "must be 1 to 255 characters, got 0"},
      {{"agent", "fork", "src", "--custom-id", "c", "--name", std::string(256, 'n')},
       "must be 1 to 255 characters, got 256"},
      {{"agent", "fork", "src", "--custom-id", "c", "--metadata", R"({"n":1})"},
       "value of `n` must be a JSON string, got `1`; quote it"},
      {{"agent", "fork", "src", "--custom-id", "c", "--metadata", "[]"},
       "must be a JSON object, e.g. '{\"team\":\"core\"}'"},
      {{"agent", "version", "create", "a", "--from-version", "newest"},
       "expected `latest` or a version number, found `newest`"},
      {{"agent", "version", "create", "a", "--from-version=-1"},
       "expected `latest` or a version number, found `-1`"},
      {{"agent", "version", "get", "a", "x"}, "<VERSION>"},
      {{"agent", "version", "get", "a"}, "<VERSION>"},
      {{"agent", "list", "--page-size", "4294967296"}, "--page-size <PAGE_SIZE>"},
      {{"agent", "list", "--page-size", "10", "--page-size", "20"}, "--page-size <PAGE_SIZE>"},
      {{"agent", "list", "--name-fuzzy", "foo"}, "--name-fuzzy"},
      {{"agent", "send", "a", "--stream", "--no-wait"}, "cannot be used with"},
      {{"agent", "send", "a", "--no-wait", "--stream"}, "cannot be used with"},
      {{"agent", "task", "list", "a", "--page-size", "0"}, "--page-size <PAGE_SIZE>"},
      {{"agent", "task", "list", "a", "--page-size", "101"}, "--page-size <PAGE_SIZE>"},
      {{"agent", "task", "list", "--workspace", "w"}, "<AGENT_ID>"},
      {{"agent", "task", "list", "a", "--context", "x", "--context", "y"}, "--context"},
      {{"agent", "task", "get", "a", "t", "--history-length", "4294967296"},
       "--history-length <HISTORY_LENGTH>"},
      {{"agent", "task", "feedback", "a", "t"}, "--rating <RATING>"},
      {{"agent", "task", "feedback", "a", "t", "--rating", "Up"}, "[possible values: up, down]"},
      {{"agent", "task", "subscribe", "a", "t", "--raw", "--raw"}, "--raw"},
      {{"agent", "task", "subscribe", "a", "t", "--raw=true"}, "--raw"},
  };
  tessavorin::testing::run_usage_cases(cases);
}

}  // namespace
