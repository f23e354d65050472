// The `workspace` commands as users meet them: the exact requests sent to the service, the exact
// output, the errors, and config.toml after the commands that remember a workspace.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"
#include "tests/support/pty.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::with_base;
using tessavorin::testing::RunOptions;
namespace keys = tessavorin::testing::keys;

// Every login in these tests uses this API key, and one setup also writes it straight into the
// credentials file.
constexpr std::string_view kKey = "tsk_test_0123456789abcdef";

// Members are out of order, with unknown ones (zeta, beta) and metadata keys out of order. The
// print sorts the metadata keys and also the keys inside the unknown nested object (beta's x
// before y).
const std::string kAlphaJson =
    R"({"zeta":null,"id":"ws-1","name":"Alpha","custom_id":"alpha","created_at":"2026-01-01",)"
    R"("created_by":"u-1","beta":{"y":1,"x":[true]},"metadata":{"b":"2","a":"1"}})";
// The printed form of kAlphaJson: known members in order (absent ones as null, except
// `created_by`), then the unknown ones by key, values unchanged.
const std::string kAlphaOut = R"({
  "id": "ws-1",
  "name": "Alpha",
  "description": null,
  "metadata": {
    "a": "1",
    "b": "2"
  },
  "custom_id": "alpha",
  "created_at": "2026-01-01",
  "created_by": "u-1",
  "updated_at": null,
  "beta": {
    "x": [
      true
    ],
    "y": 1
  },
  "zeta": null
}
)";
// A reply with only id and name; every other known member is absent.
const std::string kBareJson = R"({"id":"ws-2","name":"Beta"})";
// Every absent known member prints as null except created_by, which is left out entirely because
// the reply lacks it.
const std::string kBareOut = R"({
  "id": "ws-2",
  "name": "Beta",
  "description": null,
  "metadata": null,
  "custom_id": null,
  "created_at": null,
  "updated_at": null
}
)";

// config.toml as the program writes it after `auth login` to the fake service.
const std::string kLoggedIn =
    "active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"{base}\"\n";

using tessavorin::testing::ExpectedRequest;
using tessavorin::testing::FlowCase;
using tessavorin::testing::Route;

// One workspace scenario, written with designated initializers, so the fields must be named in
// declaration order. Any field left out takes the default shown here.
struct Case {
  std::string name = {};
  std::vector<std::string> args = {};
  // The replies the service gives, keyed by method and path.
  std::vector<Route> routes = {};
  // The requests the program must send: method, target (path plus query) and body, where an empty
  // body means none.
  std::vector<ExpectedRequest> requests = {};
  // The expected exit status of the command.
  int status = 0;
  std::string out = {};
  std::string err = {};
  // config.toml after the run ("{base}" stands for the service URL); nullopt: no file at all.
  std::optional<std::string> config = kLoggedIn;
  // Sets up the configuration; by default a login of the profile `default`.
  std::function<void(Cli&, const std::string&)> setup = {};
  std::vector<std::pair<std::string, std::string>> env = {};  // values may hold "{base}"
  // `err` is only the head of standard error (the rest is another layer's wording).
  bool err_prefix = false;
};

// A workspace case is a flow case whose default login remembers no workspace and whose
// config.toml is checked after the run.
void run_case(const Case& c) {
  // Maps each field one-to-one onto FlowCase; err_prefix becomes err_is_prefix.
  FlowCase flow{.name = c.name,
                .args = c.args,
                .routes = c.routes,
                .requests = c.requests,
                .status = c.status,
                .out = c.out,
                .err = c.err,
                .err_is_prefix = c.err_prefix,
                .remembered = std::nullopt,
                .setup = c.setup};
  // Environment variables for the run, copied pair by pair.
  for (const auto& [name, value] : c.env) flow.env.emplace_back(name, value);
  // Captures the expected config by value, because the check runs after this call's Case may be
  // gone. with_base fills in the run's URL before comparing. nullopt instead requires that
  // config.toml was never created.
  flow.check = [config = c.config](const Cli& cli, const std::string& base) {
    if (config) {
      EXPECT_EQ(cli.read_file(cli.config_file()), with_base(*config, base));
    } else {
      EXPECT_FALSE(std::filesystem::exists(cli.config_file()));
    }
  };
  // Each case runs as its own one-element flow, in the order listed.
  tessavorin::testing::run_flow_cases({flow});
}

TEST(WorkspaceCommand, RequestsAndOutput) {
  // list sends page_size, continuation_token and name_fuzzy in that order, form-encoded: "&"
  // becomes %26, "/" becomes %2F and "é" becomes %C3%A9. An empty name and a page size of 0 are
  // still sent. create's body is name, custom_id, then description only when given, even if empty.
  // A custom id becomes one path segment ("/" and "?" encoded) plus by_custom_id=true. update
  // sends only the flags given, with metadata keys sorted bytewise, so "B" comes before "a". An
  // empty metadata object is sent as-is.
  const std::vector<Case> cases = {
      {.name = "list with every filter, query in order and form-encoded",
       .args = {"workspace", "list", "--name", "", "--continuation-token", "a b&c/é",
                "--page-size", "0"},
       .routes = {{"GET", "/api/v3/workspaces",
                   Reply::envelope_text(R"({"total":9,"continuation_token":"n-2","items":[)" + kBareJson + "]}")}},
       .requests = {{"GET",
                     "/api/v3/workspaces?page_size=0&continuation_token=a+b%26c%2F%C3%A9"
                     "&name_fuzzy=",
                     ""}},
       .out = R"({
  "items": [
    {
      "id": "ws-2",
      "name": "Beta",
      "description": null,
      "metadata": null,
      "custom_id": null,
      "created_at": null,
      "updated_at": null
    }
  ],
  "continuation_token": "n-2"
}
)"},
      {.name = "list through the alias; an empty page prints empty items and a null token",
       .args = {"ws", "list"},
       .routes = {{"GET", "/api/v3/workspaces", Reply::envelope_text("{}")}},
       .requests = {{"GET", "/api/v3/workspaces", ""}},
       .out = "{\n  \"items\": [],\n  \"continuation_token\": null\n}\n"},
      {.name = "create without description sends exactly name and custom_id",
       .args = {"workspace", "create", "--custom-id", "alpha", "--name", "Alpha \"A\""},
       .routes = {{"POST", "/api/v3/workspaces", Reply::envelope_text(kAlphaJson)}},
       .requests = {{"POST", "/api/v3/workspaces",
                     R"({"name":"Alpha \"A\"","custom_id":"alpha"})"}},
       .out = kAlphaOut},
      {.name = "create with an empty description sends it",
       .args = {"workspace", "create", "--name", "", "--custom-id", "", "--description", ""},
       .routes = {{"POST", "/api/v3/workspaces", Reply::envelope_text(kBareJson)}},
       .requests = {{"POST", "/api/v3/workspaces",
                     R"({"name":"","custom_id":"","description":""})"}},
       .out = kBareOut},
      {.name = "get by id",
       .args = {"workspace", "get", "ws-1"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1", Reply::envelope_text(kAlphaJson)}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .out = kAlphaOut},
      {.name = "get by custom id: one encoded segment and the flag query",
       .args = {"workspace", "get", "--by-custom-id", "my ws/1?x"},
       .routes = {{"GET", "/api/v3/workspaces/my%20ws%2F1%3Fx", Reply::envelope_text(kBareJson)}},
       .requests = {{"GET", "/api/v3/workspaces/my%20ws%2F1%3Fx?by_custom_id=true", ""}},
       .out = kBareOut},
      {.name = "update sends only what was given, metadata keys sorted",
       .args = {"workspace", "update", "ws-2", "--metadata", R"({"b":"2","a":"1","B":""})",
                "--description", "", "--name", " New "},
       .routes = {{"PATCH", "/api/v3/workspaces/ws-2", Reply::envelope_text(kBareJson)}},
       .requests = {{"PATCH", "/api/v3/workspaces/ws-2",
                     R"({"name":" New ","description":"","metadata":{"B":"","a":"1","b":"2"}})"}},
       .out = kBareOut},
      {.name = "update with an empty metadata object clears it",
       .args = {"workspace", "update", "ws-2", "--metadata", "{}"},
       .routes = {{"PATCH", "/api/v3/workspaces/ws-2", Reply::envelope_text(kBareJson)}},
       .requests = {{"PATCH", "/api/v3/workspaces/ws-2", R"({"metadata":{}})"}},
       .out = kBareOut},
      {.name = "a reply without name fails to decode under the operation",
       .args = {"workspace", "get", "ws-3"},
       .routes = {{"GET", "/api/v3/workspaces/ws-3", Reply::envelope_text(R"({"id":"ws-3"})")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-3", ""}},
       .status = 1,
       .err = "Error: get workspace\n\nCaused by:\n"
              "    unexpected API data from {base}/api/v3/workspaces/ws-3: missing field `name`\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":{\"id\":\"ws-3\"}}\n"},
      {.name = "an API error keeps the operation with the id",
       .args = {"workspace", "update", "ws-4", "--name", "N"},
       .routes = {{"PATCH", "/api/v3/workspaces/ws-4",
                   Reply::api_error(404, "NOT_FOUND", "no such workspace")}},
       .requests = {{"PATCH", "/api/v3/workspaces/ws-4", R"({"name":"N"})"}},
       .status = 1,
       .err = "Error: update workspace `ws-4`\n\nCaused by:\n"
              "    no such workspace [NOT_FOUND]\n"
              "    HTTP 404 Not Found\n"
              "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no such "
              "workspace\",\"data\":null}\n"},
  };
  // Runs the cases one after another, each with its own setup and config check.
  for (const auto& c : cases) run_case(c);
}

// delete first reads the workspace, compares --confirm with its name, and only then sends DELETE.
// Afterwards it strips the deleted id from every profile that remembered it.
TEST(WorkspaceCommand, DeleteGuardAndForgetting) {
  // The read that precedes each delete needs only id, name and custom_id.
  const std::string alpha_named = R"({"id":"ws-1","name":"Alpha","custom_id":"a"})";
  // Three profiles: `a` and `b` remember ws-1, `default` (active) remembers ws-2.
  auto three_profiles = [](Cli& cli, const std::string& base) {
    // Profiles log in as b, a, then default, yet three_before lists a, b, default. The file is
    // written with profiles sorted by name.
    cli.login(base, std::string(kKey), "b", "ws-1");
    cli.login(base, std::string(kKey), "a", "ws-1");
    cli.login(base, std::string(kKey), "default", "ws-2");
  };
  // A refused delete must leave config.toml exactly as the setup wrote it.
  const std::string three_before =
      "active_profile = \"default\"\n\n"
      "[profiles.a]\nbase_url = \"{base}\"\nworkspace = \"ws-1\"\n\n"
      "[profiles.b]\nbase_url = \"{base}\"\nworkspace = \"ws-1\"\n\n"
      "[profiles.default]\nbase_url = \"{base}\"\nworkspace = \"ws-2\"\n";
  const std::vector<Case> cases = {
      {.name = "delete of a workspace two profiles remember",
       .args = {"workspace", "delete", " ws-1 ", "--confirm", "Alpha"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1", Reply::envelope_text(alpha_named)},
                  {"DELETE", "/api/v3/workspaces/ws-1", Reply::envelope_text("null")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""},
                    {"DELETE", "/api/v3/workspaces/ws-1", ""}},
       .out = "Deleted workspace `ws-1` (Alpha)\n"
              "profile `a` no longer remembers it\n"
              "profile `b` no longer remembers it\n",
       .config = "active_profile = \"default\"\n\n"
                 "[profiles.a]\nbase_url = \"{base}\"\n\n"
                 "[profiles.b]\nbase_url = \"{base}\"\n\n"
                 "[profiles.default]\nbase_url = \"{base}\"\nworkspace = \"ws-2\"\n",
       .setup = three_profiles},
      {.name = "delete of a workspace nobody remembers leaves config.toml alone",
       .args = {"workspace", "delete", "ws-1", "--confirm", "Alpha"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1", Reply::envelope_text(alpha_named)},
                  {"DELETE", "/api/v3/workspaces/ws-1", Reply::envelope_text("{}")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""},
                    {"DELETE", "/api/v3/workspaces/ws-1", ""}},
       .out = "Deleted workspace `ws-1` (Alpha)\n"},
      {.name = "the default workspace is refused even with its name",
       .args = {"workspace", "delete", "ws-1", "--confirm", "Default"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1",
                   Reply::envelope_text(R"({"id":"ws-1","name":"Default","custom_id":"_sys_default_workspace"})")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .status = 1,
       .err = "Error: refusing to delete `ws-1`: it is the team's default workspace (custom_id "
              "_sys_default_workspace), which other services look up\n",
       .config = three_before,
       .setup = three_profiles},
      {.name = "a confirmation differing in case and blanks is refused, both quoted",
       .args = {"workspace", "delete", "ws-1", "--confirm", " alpha\t\"x\" "},
       .routes = {{"GET", "/api/v3/workspaces/ws-1",
                   Reply::envelope_text(R"({"id":"ws-1","name":"Alpha\\\"x\"","custom_id":"a"})")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .status = 1,
       .err = "Error: refusing to delete `ws-1`: --confirm \" alpha\\t\\\"x\\\" \" does not match "
              "its name \"Alpha\\\\\\\"x\\\"\"\n"},
      {.name = "control characters of either value are escaped, the C1 ones too",
       .args = {"workspace", "delete", "ws-1", "--confirm", "A\xc2\x9b" "1m"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1",
                   Reply::envelope_text(R"({"id":"ws-1","name":"A\u0085\u001b","custom_id":"a"})")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .status = 1,
       .err = "Error: refusing to delete `ws-1`: --confirm \"A\\u{9b}1m\" does not match its "
              "name \"A\\u{85}\\u{1b}\"\n"},
      {.name = "a failed read deletes nothing",
       .args = {"workspace", "delete", "ws-1", "--confirm", "Alpha"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1", Reply::envelope_text("[]")}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .status = 1,
       .err = "Error: read workspace `ws-1` to confirm against\n\nCaused by:\n"
              "    unexpected API data from {base}/api/v3/workspaces/ws-1: invalid type: "
              "sequence, expected struct Workspace\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":[]}\n"},
  };
  // Runs the delete cases in order; cases without a setup use the default login.
  for (const auto& c : cases) run_case(c);
}

// How `workspace use` and `workspace current` read and write the remembered workspace, including
// cases that never touch the service.
TEST(WorkspaceCommand, RememberedWorkspace) {
  // config.toml with the default profile remembering ws-1, as `use` writes it.
  const std::string remembered =
      "active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"{base}\"\n"
      "workspace = \"ws-1\"\n";
  // Returns a setup that logs in `default` remembering the given workspace. The inner lambda keeps
  // its own copy of the string, so it stays valid after remembering returns.
  auto remembering = [](std::string workspace) {
    return [workspace](Cli& cli, const std::string& base) {
      cli.login(base, std::string(kKey), "default", workspace);
    };
  };
  // `use alpha` stores the id from the reply (ws-1), not the argument. Without an id, use lists
  // with page_size=50: one workspace is taken with a notice, none gives a hint, and several need a
  // terminal. An empty id or `..` is refused before any request is sent. A profile's remembered
  // workspace beats TESSAVORIN_WORKSPACE unless it is blank, and the env value is trimmed.
  const std::vector<Case> cases = {
      {.name = "use by id stores the id the service returned",
       .args = {"workspace", "use", "alpha"},
       .routes = {{"GET", "/api/v3/workspaces/alpha", Reply::envelope_text(kAlphaJson)}},
       .requests = {{"GET", "/api/v3/workspaces/alpha", ""}},
       .out = "profile `default` now uses Alpha (ws-1)\n",
       .config = remembered},
      {.name = "use for a profile with credentials but no config entry adds the entry",
       .args = {"--profile", "other", "workspace", "use", "ws-1"},
       .routes = {{"GET", "/api/v3/workspaces/ws-1", Reply::envelope_text(kAlphaJson)}},
       .requests = {{"GET", "/api/v3/workspaces/ws-1", ""}},
       .out = "profile `other` now uses Alpha (ws-1)\n",
       .config = "active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"{base}\"\n\n"
                 "[profiles.other]\nworkspace = \"ws-1\"\n",
       .setup =
           [](Cli& cli, const std::string& base) {
             // Logs in `default`, then overwrites the credentials so `other` has a key but no
             // config section. TESSAVORIN_BASE_URL supplies the URL, so the new [profiles.other]
             // section gets only a workspace line.
             cli.login(base);
             // The credentials file is written with owner-only read and write permissions.
             cli.write_file(cli.credentials_file(),
                            "[profiles.default]\napi_key = \"" + std::string(kKey) +
                                "\"\nlogin_method = \"api_key\"\n\n[profiles.other]\napi_key = \"" +
                                std::string(kKey) + "\"\nlogin_method = \"api_key\"\n",
                            std::filesystem::perms::owner_read |
                                std::filesystem::perms::owner_write);
           },
       .env = {{"TESSAVORIN_BASE_URL", "{base}"}}},
      {.name = "use without id and one workspace takes it without a prompt",
       .args = {"workspace", "use"},
       .routes = {{"GET", "/api/v3/workspaces", Reply::envelope_text(R"({"items":[)" + kAlphaJson + "]}")}},
       .requests = {{"GET", "/api/v3/workspaces?page_size=50", ""}},
       .out = "only one workspace available: Alpha (ws-1)\n"
              "profile `default` now uses Alpha (ws-1)\n",
       .config = remembered},
      {.name = "use without id and no workspaces",
       .args = {"workspace", "use"},
       .routes = {{"GET", "/api/v3/workspaces", Reply::envelope_text(R"({"items":[]})")}},
       .requests = {{"GET", "/api/v3/workspaces?page_size=50", ""}},
       .status = 1,
       .err = "Error: no workspaces found for this account\n"
              "create one first: tessavorin workspace create --name \"My Workspace\" "
              "--custom-id my-ws-001\n"},
      {.name = "use without id and several workspaces needs a terminal",
       .args = {"workspace", "use"},
       .routes = {{"GET", "/api/v3/workspaces",
                   Reply::envelope_text(R"({"items":[)" + kAlphaJson + "," + kBareJson + "]}")}},
       .requests = {{"GET", "/api/v3/workspaces?page_size=50", ""}},
       .status = 1,
       .err = "Error: interactive prompts require a TTY; pass flags for non-interactive use\n"},
      {.name = "use with an empty id is refused by the path guard",
       .args = {"workspace", "use", ""},
       .status = 1,
       .err = "Error: look up workspace `` before remembering it\n\nCaused by:\n"
              "    refusing to request `/api/v3/workspaces/`: an id is empty, `.` or `..`, which "
              "would address a different resource\n"},
      {.name = "get with `..` is refused by the path guard",
       .args = {"workspace", "get", ".."},
       .status = 1,
       .err = "Error: get workspace\n\nCaused by:\n"
              "    refusing to request `/api/v3/workspaces/..`: an id is empty, `.` or `..`, "
              "which would address a different resource\n"},
      {.name = "use --clear forgets the remembered workspace without credentials",
       .args = {"workspace", "use", "--clear"},
       .out = "profile `default` no longer remembers a workspace\n",
       .setup =
           [=](Cli& cli, const std::string& base) {
             // Writes the config directly, with no credentials at all. The expected config is then
             // kLoggedIn, meaning --clear removed just the workspace line.
             cli.write_file(cli.config_file(), with_base(remembered, base));
           }},
      {.name = "use --clear for a profile absent from config.toml writes nothing",
       .args = {"--profile", "ghost", "workspace", "use", "--clear"},
       .out = "profile `ghost` no longer remembers a workspace\n",
       .config = remembered,
       .setup = remembering("ws-1")},
      {.name = "use --clear with nothing at all falls back to `default`",
       .args = {"workspace", "use", "--clear"},
       .out = "profile `default` no longer remembers a workspace\n",
       .config = std::nullopt,
       .setup = [](Cli&, const std::string&) {}},
      {.name = "current from the profile",
       .args = {"workspace", "current"},
       .out = "ws-1 (from profile)\n",
       .config = remembered,
       .setup = remembering("ws-1"),
       .env = {{"TESSAVORIN_WORKSPACE", "ws-env"}}},
      {.name = "current from the environment when the remembered one is blank",
       .args = {"workspace", "current"},
       .out = "ws-env (from env)\n",
       .config = "active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"{base}\"\n"
                 "workspace = \"  \"\n",
       .setup = remembering("  "),
       .env = {{"TESSAVORIN_WORKSPACE", " ws-env\t"}}},
      {.name = "current with nothing set",
       .args = {"workspace", "current"},
       .out = "no workspace set for profile `default`\npick one with: tessavorin workspace use\n",
       .config = std::nullopt,
       .setup = [](Cli&, const std::string&) {}},
      {.name = "current names the --profile as given",
       .args = {"--profile", "work", "workspace", "current"},
       .out = "no workspace set for profile `work`\npick one with: tessavorin workspace use\n"},
      {.name = "current with an unreadable config.toml",
       .args = {"workspace", "current"},
       .status = 1,
       .err = "Error: read local config\n\nCaused by:\n    invalid TOML in ",
       .config = "active_profile = [\n",
       .setup =
           [](Cli& cli, const std::string&) {
             // The file holds an unclosed array. Since the expected config is the same text, the
             // failed read must not rewrite it.
             cli.write_file(cli.config_file(), "active_profile = [\n");
           },
       .err_prefix = true},
  };
  for (const auto& c : cases) run_case(c);
}

// The cases define no routes and expect no requests. With nullopt config and an empty setup,
// nothing may be written either.
TEST(WorkspaceCommand, LocalChecksSendNothing) {
  const std::vector<Case> cases = {
      {.name = "update without changes is refused before credentials are read",
       .args = {"workspace", "update", "ws-1"},
       .status = 1,
       .err = "Error: nothing to update; pass --name, --description or --metadata\n",
       .config = std::nullopt,
       .setup = [](Cli&, const std::string&) {}},
      {.name = "API subcommands need a login",
       .args = {"workspace", "list"},
       .status = 1,
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .config = std::nullopt,
       .setup = [](Cli&, const std::string&) {}},
      {.name = "use needs a login too",
       .args = {"workspace", "use", "ws-1"},
       .status = 1,
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .config = std::nullopt,
       .setup = [](Cli&, const std::string&) {}},
  };
  // Runs each local-check case on its own.
  for (const auto& c : cases) run_case(c);
}

// A name must be 1 to 255 characters, and a description fails at 2001 characters. Metadata values
// must be strings, so {"a":1} is rejected. A blank --confirm is rejected, and an id of " " counts
// as empty. delete requires --confirm and create requires --custom-id. A negative page size fails
// parsing.
TEST(WorkspaceCommand, UsageErrors) {
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"workspace", "use", "--clear", "ws-1"}, "cannot be used with"},
      {{"workspace", "update", "ws-1", "--name", ""},
       "invalid value '' for '--name <NAME>': must be 1 to 255 characters, got 0"},
      {{"workspace", "update", "ws-1", "--description", std::string(2001, 'd')},
       "must be at most 2000 characters, got 2001"},
      {{"workspace", "update", "ws-1", "--metadata", R"({"a":1})"}, "--metadata <JSON>"},
      {{"workspace", "delete", "ws-1", "--confirm", "  "},
       "invalid value '  ' for '--confirm <NAME>': must repeat the workspace's name"},
      {{"workspace", "delete", " ", "--confirm", "A"}, "must not be empty"},
      {{"workspace", "delete", "ws-1"}, "--confirm <NAME>"},
      {{"workspace", "create", "--name", "A"}, "--custom-id <CUSTOM_ID>"},
      {{"workspace", "list", "--page-size", "-1"}, "--page-size <PAGE_SIZE>"},
      {{"workspace", "current", "x"}, "unexpected argument 'x' found"},
  };
  // Each case expects the parser to reject the arguments and print the given substring.
  tessavorin::testing::run_usage_cases(cases);
}

TEST(WorkspaceCommand, HelpTexts) {
  Cli cli;
  const auto update = cli.run({"workspace", "update", "--help"});
  EXPECT_EQ(update.status, 0);
  for (const char* line :
       {"Update a workspace's name, description or metadata.\n\nOnly the flags you pass are sent;",
        "`--description \"\"` clears the description.",
        "New display name (1\u2013255 characters)",
        "Replacement metadata as a JSON object of strings, e.g. '{\"team\":\"core\"}'"}) {
    // On a mismatch, prints the missing fragment and the full help output.
    EXPECT_NE(update.out.find(line), std::string::npos) << line << "\n" << update.out;
  }
  // The group help lines include the two-space indent and column padding, so a change in column
  // width breaks these matches.
  const auto group = cli.run({"workspace", "--help"});
  EXPECT_EQ(group.status, 0);
  for (const char* line : {"  list     List workspaces\n",
                           "  use      Remember a workspace so other commands can omit "
                           "`--workspace`\n",
                           "  current  Show which workspace commands will use, and where it "
                           "came from\n"}) {
    EXPECT_NE(group.out.find(line), std::string::npos) << line << "\n" << group.out;
  }
}

// Two workspaces force the interactive picker. The test drives the picker through a
// pseudo-terminal, where the non-terminal runs above fail.
TEST(WorkspaceCommand, UseChoosesFromTheListOnATerminal) {
  FakeService service;
  service.on("GET", "/api/v3/workspaces",
             Reply::envelope_text(R"({"items":[)" + kAlphaJson + "," + kBareJson + "]}"));
  Cli cli;
  cli.login(service.base_url());
  PtySession session(cli, {"workspace", "use"});
  // Waits for the prompt and then for the second entry, so no key is sent before the list is
  // drawn.
  ASSERT_TRUE(session.wait_for("Select a workspace"));
  ASSERT_TRUE(session.wait_for("Beta (ws-2)"));
  // One Down from the first entry lands on Beta (ws-2), and Enter picks it.
  session.send(keys::kDown);
  session.send(keys::kEnter);
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.out, "profile `default` now uses Beta (ws-2)\n");
  EXPECT_EQ(cli.read_file(cli.config_file()),
            with_base("active_profile = \"default\"\n\n[profiles.default]\nbase_url = "
                      "\"{base}\"\nworkspace = \"ws-2\"\n",
                      service.base_url()));
  // Only the list request is sent: choosing from the list stores the id without reading the
  // workspace again, unlike `use <id>`.
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v3/workspaces?page_size=50");
}

}  // namespace
