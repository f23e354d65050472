// `integration` (alias `im`) as users meet it: the requests of list, get, create, update and
// delete and their output, the bot credentials and where they may come from, the local checks
// made before anything is read or sent, waiting for a bot to connect, and that no credential
// value ever shows in output, errors or logs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::ExpectedRequest;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::RequestCase;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using tessavorin::testing::with_base;

// Base path of the integrations collection: list and create address it directly, and each
// single-integration request in these cases appends an id to it.
constexpr const char* kListPath = "/admin/v1/integrations";
// The one integration every case uses; get, delete, update and every wait poll are expected at
// this path.
const std::string kOne = std::string(kListPath) + "/i-1";

// An integration as the service sends it (members out of order, one unknown member at the top
// and one inside `settings`), with the given status and further members.
std::string integration(const std::string& status, const std::string& more = "") {
  // Only the status and the tail vary. `more` is spliced in just before the closing brace, so it
  // must begin with a comma, as in integration("error", R"(,"status_error":"bad token")"). The
  // unknown "zz" and "z" members let printed() check that unknown members survive into the output.
  return R"({"zz":null,"updated_at":2,"created_at":1,"status":")" + status +
         R"(","enabled":true,"daily_message_limit":0,"settings":{"z":1,"card_template_id":"tpl"},)"
         R"("credentials_configured":true,"external_app_id":"app","read_write_project_id":"p-rw",)"
         R"("workspace_id":"w-1","agent_id":"ag","name":"Help","channel":"slack","id":"i-1")" +
         more + "}";
}

// The same integration as printed; `errors` are the printed `status_error*` lines.
std::string printed(const std::string& status, const std::string& errors = "") {
  // Known members print in a fixed order whatever order the reply used. Members the reply lacks
  // (read_only_project_ids, dataset_ids) print as null. Unknown members come last: "zz" after
  // updated_at, "z" after card_template_id. `errors` is spliced between status and created_at, so
  // each of its lines must end in ",\n".
  return R"({
  "id": "i-1",
  "channel": "slack",
  "name": "Help",
  "agent_id": "ag",
  "workspace_id": "w-1",
  "read_write_project_id": "p-rw",
  "read_only_project_ids": null,
  "dataset_ids": null,
  "external_app_id": "app",
  "credentials_configured": true,
  "settings": {
    "card_template_id": "tpl",
    "z": 1
  },
  "daily_message_limit": 0,
  "enabled": true,
  "status": ")" +
         status + "\",\n" + errors + R"(  "created_at": 1,
  "updated_at": 2,
  "zz": null
}
)";
}

// Removes one trailing newline so printed() can be indented into the list output's items array,
// where the closing bracket follows on its own line; empty text is returned unchanged.
std::string without_newline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Only the long subcommand name is added here; rows that test the `im` alias spell out their
// arguments in full.
std::vector<std::string> im(std::vector<std::string> args) {
  args.insert(args.begin(), "integration");
  return args;
}

// `integration create` with the required options and the given further ones.
std::vector<std::string> create(std::vector<std::string> more, std::string channel = "slack",
                                std::string name = " Help ") {
  // The required options are always present, so each case adds only what it tests. The default
  // name " Help " has spaces that every expected body shows trimmed to "Help".
  std::vector<std::string> args = {"integration", "create",   "--channel", std::move(channel),
                                   "--name",      std::move(name), "--agent", "ag",
                                   "--read-write-project", "p-rw"};
  // Extra options follow the required ones in the order given.
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Slack credentials as a user passes them, botToken first; their two values are the secrets that
// SecretsNeverShow searches for.
constexpr const char* kSlack = R"({"botToken":"xoxb-secret-1","appToken":"xapp-secret-2"})";
// The same credentials as the body must carry them: members sorted by key, so appToken precedes
// botToken even though the input had botToken first.
constexpr const char* kSlackBody =
    R"("credentials":{"appToken":"xapp-secret-2","botToken":"xoxb-secret-1"})";
// The create body with nothing optional given: the remembered workspace "w-mem", the trimmed name,
// and no optional members or settings. Waiting and HiddenPrompt reuse it.
const std::string kBareCreateBody =
    R"({"channel":"slack","workspace_id":"w-mem","name":"Help","agent_id":"ag",)"
    R"("read_write_project_id":"p-rw",)" + std::string(kSlackBody) + "}";

// Writes a configuration file that cannot parse as TOML. A case that read the configuration would
// then fail with a different message than the one it expects. The base URL is not used.
void broken_config(Cli& cli, const std::string&) {
  cli.write_file(cli.config_file(), "this is [not toml");
}

// Each row gives a name, the arguments, the service reply, the single request expected, the exit
// status, standard output and standard error, with further fields in some rows.
TEST(IntegrationCommand, ListGetDelete) {
  // A one-item page with a total. Its expected output nests printed("connected") one level deeper
  // through indent(), after stripping the trailing newline.
  const std::string page_reply = R"({"total":1,"items":[)" + integration("connected") + "]}";
  // In the filtered list, the query parameters follow a fixed order (page_size,
  // continuation_token, workspace_id, agent_id) whatever order the flags had. " ag " is trimmed,
  // "t+" is encoded as t%2B, and the space in "w 1" becomes '+'. The empty page prints
  // "continuation_token": null and no total.
  run_request_cases({
      {"list sends no workspace even with one remembered; an empty page",
       im({"list"}),
       Reply::envelope_text("{}"),
       ExpectedRequest{"GET", kListPath, ""},
       0,
       "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n",
       ""},
      {"the alias, every filter in order, a total",
       {"im", "list", "--agent", " ag ", "--workspace", "w 1", "--continuation-token", "t+",
        "--page-size", "100"},
       Reply::envelope_text(page_reply),
       ExpectedRequest{"GET",
                       std::string(kListPath) +
                           "?page_size=100&continuation_token=t%2B&workspace_id=w+1&agent_id=ag",
                       ""},
       0,
       "{\n  \"items\": [\n" + tessavorin::testing::indent(without_newline(printed("connected"))) +
           "\n  ],\n  \"total\": 1,\n  \"continuation_token\": null\n}\n",
       ""},
      {"get prints the status errors only when present",
       im({"get", " i-1 "}),
       Reply::envelope_text(
           integration("error", R"(,"status_error":"bad token","status_error_code":null)")),
       ExpectedRequest{"GET", kOne, ""},
       0,
       printed("error", "  \"status_error\": \"bad token\",\n"),
       ""},
      {"get: a null settings fails to decode",
       im({"get", "i-1"}),
       Reply::json(200, R"({"success":true,"data":{"id":"i-1","settings":null}})"),
       ExpectedRequest{"GET", kOne, ""},
       1,
       "",
       "Error: get integration `i-1`\n\nCaused by:\n    unexpected API data from {base}" + kOne +
           ": invalid type: null, expected struct IntegrationSettings\n",
       "w-mem",
       {},
       true},
      {"get: missing fields are named in declaration order",
       im({"get", "i-1"}),
       Reply::json(200, R"({"success":true,"data":{"id":"i-1","channel":"slack"}})"),
       ExpectedRequest{"GET", kOne, ""},
       1,
       "",
       "Error: get integration `i-1`\n\nCaused by:\n    unexpected API data from {base}" + kOne +
           ": missing field `name`\n",
       "w-mem",
       {},
       true},
      {"delete with a key prints the id as trimmed",
       im({"delete", " i-1 ", "--idempotency-key", "k1"}),
       Reply::envelope_text("null"),
       ExpectedRequest{"DELETE", kOne, "", {{"idempotency-key", "k1"}}},
       0,
       "Deleted integration `i-1`\n",
       ""},
      {"delete failure",
       im({"delete", "i-1"}),
       Reply::api_error(404, "NOT_FOUND", "no such integration"),
       ExpectedRequest{"DELETE", kOne, "", {{"idempotency-key", std::nullopt}}},
       1,
       "",
       "Error: delete integration `i-1`\n\nCaused by:\n    no such integration [NOT_FOUND]\n",
       "w-mem",
       {},
       true},
  });
}

// Create cases that check the exact JSON body and whether the idempotency-key header is present.
TEST(IntegrationCommand, CreateBodies) {
  // Builds a successful create: the service answers with a pending integration, and its printed
  // form is the expected output. A header paired with std::nullopt is one the request must not
  // carry. Passing std::nullopt for `remembered` leaves no workspace remembered, so the
  // environment must supply it.
  const auto created = [](std::string name, std::vector<std::string> args, std::string body,
                          std::vector<std::pair<std::string, std::optional<std::string>>> headers,
                          std::optional<std::string> remembered = "w-mem",
                          std::vector<tessavorin::testing::EnvChange> env = {}) {
    // Appended rather than assigned, so that a case's own variables, such as TESSAVORIN_WORKSPACE,
    // stay beside BOT.
    env.emplace_back("BOT", kSlack);
    return FlowCase{.name = std::move(name),
                    .args = std::move(args),
                    .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))}},
                    .requests = {{"POST", kListPath, std::move(body), std::move(headers)}},
                    .out = printed("pending"),
                    .remembered = std::move(remembered),
                    .env = std::move(env)};
  };
  // In the every-option row, the key " k1 " and the workspace " w-opt " are trimmed, and
  // --workspace wins over the remembered one. Comma lists are split and trimmed in their given
  // order ("r2, r1" gives ["r2","r1"]), and repeated --dataset values accumulate ("a,b" then "c"
  // gives ["a","b","c"]). A zero limit and an empty card template are still sent.
  run_flow_cases({
      created("the bare body: remembered workspace, credentials sorted, no key header",
              create({"--credentials-env", "BOT"}), kBareCreateBody,
              {{"idempotency-key", std::nullopt}}),
      created("every option, in body order; the key header when given",
              create({"--idempotency-key", " k1 ", "--credentials-env", "BOT",
                      "--card-template-id", "", "--daily-message-limit", "0", "--dataset",
                      "a,b", "--dataset", "c", "--read-only-project", "r2, r1",
                      "--workspace", " w-opt "}),
              R"({"channel":"slack","workspace_id":"w-opt","name":"Help","agent_id":"ag",)"
              R"("read_write_project_id":"p-rw","read_only_project_ids":["r2","r1"],)"
              R"("dataset_ids":["a","b","c"],"daily_message_limit":0,)"
              R"("settings":{"card_template_id":""},)" + std::string(kSlackBody) + "}",
              {{"idempotency-key", "k1"}}),
      created("the workspace from the environment", create({"--credentials-env", "BOT"}),
              R"({"channel":"slack","workspace_id":"w-env","name":"Help","agent_id":"ag",)"
              R"("read_write_project_id":"p-rw",)" + std::string(kSlackBody) + "}",
              {}, std::nullopt, {{"TESSAVORIN_WORKSPACE", "w-env"}}),
      {.name = "without any workspace nothing is sent",
       .args = create({"--credentials-env", "BOT"}),
       .status = 1,
       .err = "Error: no workspace given and none remembered for profile `default`\n"
              "pick one to reuse:  tessavorin workspace use\n"
              "or name it here:    --workspace <id>\n",
       .remembered = std::nullopt,
       .env = {{"BOT", kSlack}}},
      {.name = "wecom credentials in any order, values sent untouched; from a file with CR LF",
       .args = create({"--credentials-file", "bot.json"}, "wecom"),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))}},
       .requests = {{"POST", kListPath,
                     R"({"channel":"wecom","workspace_id":"w-mem","name":"Help","agent_id":"ag",)"
                     R"("read_write_project_id":"p-rw",)"
                     R"("credentials":{"botId":" b ","secret":"sé"}})"}},
       .out = printed("pending"),
       .setup =
           [](Cli& cli, const std::string& base) {
             // Logs in with "w-mem" remembered as the profile's workspace, which the expected body
             // then carries.
             cli.login(base, tessavorin::testing::kRequestCaseKey, "default", "w-mem");
             // The file's keys are out of order, one value carries spaces, another carries a
             // two-byte UTF-8 character, and the file ends in CR LF. The expected body sorts the
             // keys but keeps " b " and the UTF-8 value byte for byte.
             cli.write_file("bot.json", "{\"secret\": \"s\xc3\xa9\", \"botId\": \" b \"}\r\n");
           }},
      {.name = "from standard input",
       .args = create({"--credentials-stdin"}, "dingtalk"),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))}},
       .requests = {{"POST", kListPath,
                     R"({"channel":"dingtalk","workspace_id":"w-mem","name":"Help",)"
                     R"("agent_id":"ag","read_write_project_id":"p-rw",)"
                     R"("credentials":{"appKey":"k","appSecret":"s"}})"}},
       .out = printed("pending"),
       .stdin_data = "{\"appSecret\":\"s\",\"appKey\":\"k\"}\n"},
  });
}

// Every local failure comes before the configuration is read (which is broken here) and sends
// nothing; limits come before the credentials are read, the credentials before the update's
// own tests.
TEST(IntegrationCommand, LocalFailuresComeFirst) {
  // One expected local failure. The exit status, the broken configuration and the empty file are
  // shared by all rows and filled in below.
  struct Local {
    std::string name;
    std::vector<std::string> args;
    std::string err;
    std::vector<tessavorin::testing::EnvChange> env = {};
    std::string stdin_data = {};
    // When true, `err` need only begin the actual standard error, which may go on past it.
    bool err_is_prefix = false;
  };
  // The prefix that every error about credential content shares.
  const std::string invalid = "Error: invalid credentials: ";
  std::string many;  // 65 dataset ids, repeats included
  // The first id is "d" and each later one ",d", so 1 + 64 = 65 ids, all equal; the limit counts
  // repeats, not distinct ids.
  for (int i = 0; i < 65; ++i) many += i ? ",d" : "d";
  // 129 bytes, one over the 128-byte limit that the expected error names.
  const std::string long_id(129, 'i');
  // The field list as the unknown-field error prints it, appSecret included twice.
  const std::string fields =
      "appKey, appSecret, botId, secret, appId, appSecret, botToken, appToken";
  // Some rows prove order. The 256-character name and the 65 datasets also name an unset variable,
  // yet the limit error wins. The long-id row has 66 ids but reports the length, so length comes
  // before the count. The first row puts data on standard input without --credentials-stdin and
  // still asks for a source. The bad-key row reports appKey before the blank botToken, because
  // keys are checked in sorted order.
  const std::vector<Local> locals = {
      {"no credential source, even with data on standard input", create({}),
       "Error: the bot's credentials are needed\n"
       "pass them as a JSON object with --credentials-env <VAR>, --credentials-stdin, or "
       "--credentials-file <PATH>\n"
       "(there is no --credentials flag: a value there would be saved in shell history)\n",
       {}, kSlack},
      {"a name of 256 characters", create({"--credentials-env", "UNSET"}, "slack", std::string(256, 'n')),
       "Error: --name must be at most 255 characters\n"},
      {"65 datasets, before the credentials are read",
       create({"--dataset", many, "--credentials-env", "UNSET"}),
       "Error: at most 64 datasets, got 65\n"},
      {"a long id before the count", create({"--dataset", many + "," + long_id}),
       "Error: dataset id `" + long_id + "` is longer than 128 bytes\n"},
      {"an unset variable", create({"--credentials-env", "UNSET"}),
       "Error: --credentials-env: environment variable `UNSET` is not set\n"},
      {"an empty variable is not JSON", create({"--credentials-env", "BOT"}),
       invalid + "credentials are not valid JSON: EOF while parsing a value at line 1 column 0\n",
       {{"BOT", ""}}},
      {"an array", create({"--credentials-env", "BOT"}),
       invalid + "credentials must be a JSON object of string values\n", {{"BOT", "[]"}}},
      {"null on standard input", create({"--credentials-stdin"}),
       invalid + "credentials must be a JSON object of string values\n", {}, "null\n"},
      {"no members", create({"--credentials-env", "BOT"}), invalid + "credentials are empty\n",
       {{"BOT", "{}"}}},
      {"the first bad key in key order", create({"--credentials-env", "BOT"}),
       invalid + "credential `appKey` must be a string\n",
       {{"BOT", R"({"botToken":"  ","appKey":5})"}}},
      {"a blank value", create({"--credentials-env", "BOT"}, "dingtalk"),
       invalid + "credential `appSecret` is empty\n",
       {{"BOT", R"({"appKey":"k","appSecret":" \t "})"}}},
      {"slack with one field", create({"--credentials-env", "BOT"}),
       invalid + "slack credentials are exactly botToken and appToken; got botToken\n",
       {{"BOT", R"({"botToken":"xoxb-1111"})"}}},
      {"slack with a third field", create({"--credentials-env", "BOT"}),
       invalid + "slack credentials are exactly botToken and appToken; got appToken, botToken, x\n",
       {{"BOT", R"({"x":"third-3333","botToken":"xoxb-1111","appToken":"xapp-2222"})"}}},
      {"an update with an unknown field", im({"update", "i-1", "--credentials-env", "BOT"}),
       invalid + "`token` is not a credential field; the fields are " + fields + "\n",
       {{"BOT", R"({"token":"tok-4444","appSecret":"sec-5555"})"}}},
      {"a file that is empty", create({"--credentials-file", "empty.json"}),
       invalid + "credentials are not valid JSON: EOF while parsing a value at line 1 column 0\n"},
      {"a file that is missing", create({"--credentials-file", "missing.json"}),
       "Error: read credentials file missing.json\n", {}, {}, true},
      {"an update with nothing to change", im({"update", "i-1", "--idempotency-key", "k"}),
       "Error: nothing to update; pass at least one flag\n"},
      {"an update whose wait follows nothing", im({"update", "i-1", "--name", "n", "--wait"}),
       "Error: --wait follows a reconnection, which only new credentials or --enable start; "
       "this update starts none\n"},
  };
  // Each row becomes a flow case that expects exit status 1 and lists no routes and no requests.
  std::vector<FlowCase> cases;
  for (const auto& l : locals) {
    cases.push_back({.name = l.name,
                     .args = l.args,
                     .status = 1,
                     .err = l.err,
                     .err_is_prefix = l.err_is_prefix,
                     .env = l.env,
                     .stdin_data = l.stdin_data,
                     .setup =
                         [](Cli& cli, const std::string& base) {
                           // Any step that reached the configuration would fail on this file
                           // instead of with the expected message.
                           broken_config(cli, base);
                           // Created for the empty-file row; missing.json is deliberately never
                           // written.
                           cli.write_file("empty.json", "");
                         }});
  }
  run_flow_cases(cases);
}

// Update cases: the PATCH body carries only the members that were given.
TEST(IntegrationCommand, UpdateBodies) {
  const auto updated = [](std::string name, std::vector<std::string> args, std::string body,
                          std::vector<tessavorin::testing::EnvChange> env = {}) {
    // The name stays as given and every case targets the same path, so `args` holds only what
    // follows `integration`.
    return FlowCase{.name = std::move(name),
                    .args = im(std::move(args)),
                    .routes = {{"PATCH", kOne, Reply::envelope_text(integration("connected"))}},
                    .requests = {{"PATCH", kOne, std::move(body)}},
                    .out = printed("connected"),
                    .env = std::move(env)};
  };
  std::string name255;  // 255 characters of three bytes each
  // Each pass appends one three-byte UTF-8 character, giving 765 bytes. The case passes, so the
  // 255 limit on --name counts characters, not bytes.
  for (int i = 0; i < 255; ++i) name255 += "\xe6\x97\xa5";
  // --no-datasets sends an empty array, and a single credential is sent alone with its spaces
  // kept. In the every-member row the body order is name, agent_id, read_write_project_id,
  // read_only_project_ids, dataset_ids, daily_message_limit, settings, enabled, credentials,
  // whatever order the flags had; the idempotency key never enters the body.
  run_flow_cases({
      updated("only --no-datasets", {"update", "i-1", "--no-datasets"}, R"({"dataset_ids":[]})"),
      updated("only --disable", {"update", "i-1", "--disable"}, R"({"enabled":false})"),
      updated("only an empty card template", {"update", "i-1", "--card-template-id", ""},
              R"({"settings":{"card_template_id":""}})"),
      updated("only one secret to rotate", {"update", "i-1", "--credentials-env", "BOT"},
              R"({"credentials":{"appSecret":" s "}})", {{"BOT", R"({"appSecret":" s "})"}}),
      updated("a name of 255 three-byte characters",
              {"update", "i-1", "--name", name255}, R"({"name":")" + name255 + "\"}"),
      updated("every member, in body order",
              {"update", "i-1", "--enable", "--credentials-env", "BOT", "--card-template-id",
               "t", "--daily-message-limit", "9", "--dataset", "d1", "--read-only-project",
               "r1,r2", "--read-write-project", "p", "--agent", "a", "--name", "n",
               "--idempotency-key", "k"},
              R"({"name":"n","agent_id":"a","read_write_project_id":"p",)"
              R"("read_only_project_ids":["r1","r2"],"dataset_ids":["d1"],)"
              R"("daily_message_limit":9,"settings":{"card_template_id":"t"},"enabled":true,)"
              R"("credentials":{"appKey":"k","appSecret":"s"}})",
              {{"BOT", R"({"appSecret":"s","appKey":"k"})"}}),
  });
}

// Waiting. Each poll follows its predecessor by 2 seconds, so the cases that poll are few.
TEST(IntegrationCommand, Waiting) {
  // The announcement for --timeout 1; waiting120 is the one shown when no --timeout is given.
  const std::string waiting = "Waiting up to 1s for integration `i-1` to connect\u2026\n";
  const std::string waiting120 = "Waiting up to 120s for integration `i-1` to connect\u2026\n";
  // Every waiting create sends this body first; each later `poll` is one GET of the integration.
  const ExpectedRequest post{"POST", kListPath, kBareCreateBody};
  const ExpectedRequest poll{"GET", kOne, ""};
  // A create that is already connected announces the wait but never polls. With a timeout of 1
  // second exactly one poll still happens before the still-pending failure, and the integration is
  // printed anyway. An error status without code or reason reads "unknown (no reason given)". A
  // failed poll leaves standard output empty although the create succeeded. On update, a connected
  // result gives a note and success, and an error result fails at once as "AUTH (revoked)".
  run_flow_cases({
      {.name = "already connected: the waiting line, no poll",
       .args = create({"--credentials-env", "BOT", "--wait"}),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("connected"))}},
       .requests = {post},
       .out = printed("connected"),
       .err = waiting120,
       .env = {{"BOT", kSlack}}},
      {.name = "pending, then connected after one poll",
       .args = create({"--credentials-env", "BOT", "--wait"}),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))},
                  {"GET", kOne, Reply::envelope_text(integration("connected"))}},
       .requests = {post, poll},
       .out = printed("connected"),
       .err = waiting120,
       .env = {{"BOT", kSlack}}},
      {.name = "still pending after the timeout: printed, then failed",
       .args = create({"--credentials-env", "BOT", "--wait", "--timeout", "1"}),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))},
                  {"GET", kOne, Reply::envelope_text(integration("pending"))}},
       .requests = {post, poll},
       .status = 1,
       .out = printed("pending"),
       .err = waiting + "Error: integration `i-1` is still pending after 1 seconds; keep polling "
                        "with `integration get i-1`\n",
       .env = {{"BOT", kSlack}}},
      {.name = "ending in error without code or reason",
       .args = create({"--credentials-env", "BOT", "--wait", "--timeout", "5"}),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))},
                  {"GET", kOne, Reply::envelope_text(integration("error"))}},
       .requests = {post, poll},
       .status = 1,
       .out = printed("error"),
       .err = "Waiting up to 5s for integration `i-1` to connect\u2026\n"
              "Error: integration `i-1` failed to connect: unknown (no reason given)\n",
       .env = {{"BOT", kSlack}}},
      {.name = "a failed poll prints nothing",
       .args = create({"--credentials-env", "BOT", "--wait"}),
       .routes = {{"POST", kListPath, Reply::envelope_text(integration("pending"))},
                  {"GET", kOne, Reply::api_error(500, "INTERNAL_ERROR", "down")}},
       .requests = {post, poll},
       .status = 1,
       .out = "",
       .err = waiting120 + "Error: integration `i-1` was saved, but reading its status failed; "
                           "follow it with `integration get i-1`\n\nCaused by:\n    down "
                           "[INTERNAL_ERROR]\n",
       .err_is_prefix = true,
       .env = {{"BOT", kSlack}}},
      {.name = "update --enable --wait already connected: the note, success",
       .args = im({"update", "i-1", "--enable", "--wait"}),
       .routes = {{"PATCH", kOne, Reply::envelope_text(integration("connected"))}},
       .requests = {{"PATCH", kOne, R"({"enabled":true})"}},
       .out = printed("connected"),
       .err = "nothing to wait for: the update started no reconnection (status `connected`)\n"},
      {.name = "update --wait already in error fails without a poll",
       .args = im({"update", "i-1", "--enable", "--wait"}),
       .routes = {{"PATCH", kOne,
                   Reply::envelope_text(integration(
                       "error", R"(,"status_error":"revoked","status_error_code":"AUTH")"))}},
       .requests = {{"PATCH", kOne, R"({"enabled":true})"}},
       .status = 1,
       .out = printed("error", "  \"status_error\": \"revoked\",\n  \"status_error_code\": "
                               "\"AUTH\",\n"),
       .err = "Error: integration `i-1` failed to connect: AUTH (revoked)\n"},
  });
}

// No credential value reaches standard error: not from a broken JSON text, not from the trace
// of the request, not from an error reply that echoes it.
TEST(IntegrationCommand, SecretsNeverShow) {
  // The two values inside kSlack; neither may appear in standard output or standard error of any
  // run.
  const std::vector<std::string> secrets = {"xoxb-secret-1", "xapp-secret-2"};
  struct Run {
    std::string name;
    std::vector<std::string> args;
    std::string bot;
    Reply reply;
    // Shows the run got far enough to leak, so the absence of the secrets is not met trivially.
    std::string expected;  // a part of standard error that must show
  };
  // The first text lacks its closing brace, so the parser's position falls after both secrets. In
  // the second run -vvv turns on tracing, which must print "HTTP request". The third reply echoes
  // a token in its message and both tokens in its data; the message must show REDACTED in the
  // token's place.
  const std::vector<Run> runs = {
      {"a broken JSON text", create({"--credentials-env", "BOT"}),
       R"({"botToken":"xoxb-secret-1","appToken":"xapp-secret-2")",
       Reply::envelope_text(integration("pending")),
       "credentials are not valid JSON: EOF while parsing an object at line 1 column 54\n"},
      {"the trace of a creation", {"-vvv", "integration", "create", "--channel", "slack",
                                   "--name", "n", "--agent", "a", "--read-write-project", "p",
                                   "--credentials-env", "BOT"},
       kSlack, Reply::envelope_text(integration("pending")), "HTTP request"},
      {"an error reply echoing them", create({"--credentials-env", "BOT"}), kSlack,
       Reply::json(400, R"({"success":false,"error_code":"BAD","message":"token xoxb-secret-1 )"
                        R"(rejected","data":{"credentials":{"botToken":"xoxb-secret-1",)"
                        R"("appToken":"xapp-secret-2"}}})"),
       "token REDACTED rejected [BAD]"},
  };
  // Each run gets its own service and Cli, so no state passes between them; the exit status is not
  // checked, only the two streams.
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    FakeService service;
    service.on("POST", kListPath, r.reply);
    Cli cli;
    cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
    cli.set_env("BOT", r.bot);
    const auto got = cli.run(r.args);
    // The marker must be present before the absence checks below mean anything.
    EXPECT_NE(got.err.find(r.expected), std::string::npos) << got.err;
    for (const auto& secret : secrets) {
      EXPECT_EQ(got.err.find(secret), std::string::npos) << got.err;
      EXPECT_EQ(got.out.find(secret), std::string::npos) << got.out;
    }
  }
}

// At a terminal, --credentials-stdin asks without echo; the typed text never shows.
TEST(IntegrationCommand, HiddenPrompt) {
  FakeService service;
  // Only a create is routed; the expected body below shows the prompt's input was parsed like the
  // environment variable.
  service.on("POST", kListPath, Reply::envelope_text(integration("pending")));
  Cli cli;
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
  // Runs the command under a pseudo-terminal so that --credentials-stdin sees a terminal and
  // prompts.
  PtySession session(cli, create({"--credentials-stdin"}));
  ASSERT_TRUE(session.wait_for("Credentials JSON"));
  // The carriage return is what Enter sends at a terminal.
  session.send(std::string(kSlack) + "\r");
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.out, printed("pending"));
  // The transcript holds everything the terminal showed; no "secret" there means the typed JSON
  // was not echoed.
  EXPECT_EQ(result.transcript.find("secret"), std::string::npos) << result.transcript;
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].body, kBareCreateBody);
}

// An empty entry asks again; Ctrl-C then ends the program with status 130, sending nothing.
TEST(IntegrationCommand, InterruptedPrompt) {
  FakeService service;
  Cli cli;
  // Logs in with the helper's default arguments; no route is registered, since no request may be
  // sent.
  cli.login(service.base_url());
  PtySession session(cli, create({"--credentials-stdin"}));
  ASSERT_TRUE(session.wait_for("Credentials JSON"));
  // An empty entry must lead to a new prompt rather than an error or a request.
  session.send(tessavorin::testing::keys::kEnter);
  session.send(tessavorin::testing::keys::kCtrlC);
  const auto result = session.finish();
  // 130 is 128 plus SIGINT's signal number 2, the usual status of a program ended by Ctrl-C.
  EXPECT_EQ(result.status, 130) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(service.requests().empty());
}

// Argument errors: each row gives the arguments and a text the usage error must contain.
TEST(IntegrationCommand, UsageErrors) {
  // A page size of 0 or 101 is rejected, while 100 passes in the list test. Channel names are
  // case-sensitive, so "Slack" fails, and an empty item inside a comma list fails. In each
  // conflicting pair the expected text is the flag given second.
  run_usage_cases({
      {{"integration"}, "Usage: tessavorin integration [OPTIONS] <COMMAND>"},
      {{"im"}, "Usage: tessavorin integration [OPTIONS] <COMMAND>"},
      {{"integration", "list", "--page-size", "0"}, "0"},
      {{"integration", "list", "--page-size", "101"}, "101"},
      {create({"--credentials-env", "A", "--credentials-file", "f"}), "--credentials-file"},
      {create({"--credentials-stdin", "--credentials-stdin"}), "--credentials-stdin"},
      {create({"--read-only-project", "a,,b"}), "must not be empty"},
      {create({}, "Slack"), "Slack"},
      {create({"--daily-message-limit", "-1"}), "-1"},
      {create({"--timeout", "0"}), "0"},
      {im({"update", "i-1", "--enable", "--disable"}), "--disable"},
      {im({"update", "i-1", "--dataset", "d", "--no-datasets"}), "--no-datasets"},
      {im({"update", "i-1", "--no-read-only-projects", "--read-only-project", "r"}),
       "--read-only-project"},
  });
}

}  // namespace
