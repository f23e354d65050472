// `auth login` at a terminal: the endpoint choice, the base-URL entry, the hidden key entry and
// Ctrl-C at each moment, run on a pseudo-terminal against the fake service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::EnvChange;
using tessavorin::testing::FakeService;
using tessavorin::testing::Ms;
using tessavorin::testing::PtyResult;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
namespace keys = tessavorin::testing::keys;

// The path of the login proof; the fixture's service answers it with an empty page.
constexpr std::string_view kWorkspaces = "/api/v3/workspaces";
// The heading of the endpoint menu. Tests wait for it before sending any key, so that key presses
// are not sent before the menu is drawn.
constexpr std::string_view kSelect = "Select the Tessavorin endpoint";
// Each interrupted run's transcript must end with this sequence and a line end, which shows that
// the terminal was restored.
constexpr std::string_view kShowCursor = "\x1b[?25h";

// An empty workspace page, which is enough for a login proof to succeed.
Reply workspace_page() {
  return Reply::envelope({{"items", nlohmann::ordered_json::array()}, {"continuation_token", nullptr}});
}

class AuthPromptTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture, so this route is the only one its service knows.
  AuthPromptTest() { service.on("GET", std::string(kWorkspaces), workspace_page()); }

  RunOptions login(std::vector<std::string> extra = {}, std::vector<EnvChange> env = {}) const {
    RunOptions options;
    options.args = {"auth", "login"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    options.env = std::move(env);
    return options;
  }
  // Proofs against a built-in endpoint go to the fake service as a proxy, which refuses the
  // tunnel: the test sees which host was asked for and needs no network.
  RunOptions login_through_proxy() const {
    // Routes the proof through the fixture's service as a proxy. The empty no_proxy stops any host
    // from bypassing it.
    return login({}, {{"https_proxy", service.base_url()}, {"no_proxy", ""}});
  }
  // True only when both files are absent. A failed or cancelled login in a fresh sandbox must
  // leave neither behind.
  bool nothing_written() const {
    return !std::filesystem::exists(cli.config_file()) &&
           !std::filesystem::exists(cli.credentials_file());
  }

  FakeService service;
  Cli cli;
};

// Enter with no moves picks the first item, the global endpoint; one Down picks the China item.
// Each proof goes through a proxy that refuses the CONNECT, so the run fails with a verification
// error naming the chosen URL, and the tunnel target shows the chosen host with port 443.
TEST_F(AuthPromptTest, BuiltInEndpointChoices) {
  struct Case {
    std::string name;
    std::vector<std::string_view> moves;
    std::string url;
    std::string tunnel;
  };
  const std::vector<Case> cases = {
      {"global region: confirmed at once", {}, "https://api.tessavorin.com/openapi/tessavorin",
       "api.tessavorin.com:443"},
      {"China region", {keys::kDown}, "https://api.tessavorin.cn/openapi/tessavorin",
       "api.tessavorin.cn:443"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A proxy and a sandbox for each case, so requests() holds only this case's CONNECT and the
    // file checks see only this run.
    FakeService proxy;
    Cli sandbox;
    RunOptions options = login();
    options.env = {{"https_proxy", proxy.base_url()}, {"no_proxy", ""}};
    PtySession session(sandbox, options);
    // Each of the three menu lines must be drawn before a key is sent.
    ASSERT_TRUE(session.wait_for(kSelect));
    ASSERT_TRUE(session.wait_for("Global — https://api.tessavorin.com/openapi/tessavorin"));
    ASSERT_TRUE(session.wait_for("China — https://api.tessavorin.cn/openapi/tessavorin"));
    ASSERT_TRUE(session.wait_for("Other (enter a URL)"));
    for (auto move : c.moves) session.send(move);
    session.send(keys::kEnter);
    // The key prompt comes only after the endpoint is chosen.
    ASSERT_TRUE(session.wait_for("API key"));
    session.send("tsk_typed_key1");
    session.send(keys::kEnter);
    const PtyResult got = session.finish();
    EXPECT_EQ(got.status, 1) << got;
    EXPECT_EQ(got.out, "");
    EXPECT_THAT(got.transcript,
                HasSubstr(fmt::format("Error: could not verify API key against {}", c.url)));
    EXPECT_THAT(got.transcript, Not(HasSubstr("tsk_typed_key1")));  // the entry is hidden
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].target, c.tunnel);
    // A key that could not be verified stores nothing, not even the chosen endpoint.
    EXPECT_FALSE(std::filesystem::exists(sandbox.config_file()));
    EXPECT_FALSE(std::filesystem::exists(sandbox.credentials_file()));
  }
}

// Two Downs reach the third item, "Other". The URL and the key are both trimmed, and the trailing
// slash is dropped before the URL is stored.
TEST_F(AuthPromptTest, OtherEndpointIsEnteredTrimmedAndNormalised) {
  PtySession session(cli, login());
  ASSERT_TRUE(session.wait_for(kSelect));
  session.send(keys::kDown);
  session.send(keys::kDown);
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for("Base URL"));
  session.send(keys::kEnter);  // an empty line is not accepted; the entry stays
  // After trimming and dropping the slash, this must equal the bare service URL that config.toml
  // is expected to hold.
  session.send("  " + service.base_url() + "/  ");
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for("API key"));
  session.send(" tsk_typed_key1 ");
  session.send(keys::kEnter);
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 0) << got;
  EXPECT_EQ(got.out, "Logged in to profile `default` using api_key\n");
  EXPECT_THAT(got.transcript, Not(HasSubstr("tsk_typed_key1")));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The proof is one GET of the workspaces with page_size=1.
  EXPECT_EQ(requests[0].target, "/api/v3/workspaces?page_size=1");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tsk_typed_key1");
  // The exact bytes: the new profile `default` becomes active, and its base URL goes to
  // config.toml while the key and the login method go to credentials.toml.
  EXPECT_EQ(cli.read_file(cli.config_file()),
            fmt::format("active_profile = \"default\"\n\n[profiles.default]\nbase_url = \"{}\"\n",
                        service.base_url()));
  EXPECT_EQ(cli.read_file(cli.credentials_file()),
            "[profiles.default]\napi_key = \"tsk_typed_key1\"\nlogin_method = \"api_key\"\n");
}

TEST_F(AuthPromptTest, OtherEndpointWithoutSchemeIsRefused) {
  PtySession session(cli, login());
  ASSERT_TRUE(session.wait_for(kSelect));
  // From the first item, Up wraps to "Other", the same item two Downs reach.
  session.send(keys::kUp);  // the list wraps to its last item
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for("Base URL"));
  session.send("example.com/x");
  session.send(keys::kEnter);
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 1) << got;
  EXPECT_THAT(got.transcript,
              HasSubstr("Error: invalid base URL `example.com/x`: it must start with http:// or "
                        "https:// (did you mean `https://example.com/x`?)\r\n"));
  EXPECT_THAT(got.transcript, Not(HasSubstr("Caused by")));
  EXPECT_THAT(got.transcript, Not(HasSubstr("API key")));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(nothing_written());
}

// A base URL from --base-url, the environment or the profile: only the key is asked for.
TEST_F(AuthPromptTest, NoEndpointChoiceWhenABaseUrlIsConfigured) {
  // A true value for stored means the sandbox has already logged in profile `p` against the
  // service, with an older key.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<EnvChange> env;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"--base-url", {"--base-url", "{url}"}, {}, false},
      {"TESSAVORIN_BASE_URL", {}, {{"TESSAVORIN_BASE_URL", "{url}"}}, false},
      {"stored base URL", {"--profile", "p"}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService svc;
    svc.on("GET", std::string(kWorkspaces), workspace_page());
    Cli sandbox;
    // The stored profile supplies the base URL; the new key replaces the old one in the
    // credentials.
    if (c.stored) sandbox.login(svc.base_url(), "tsk_old_key99", "p");
    RunOptions options = login();
    // The "{url}" placeholder becomes this case's service URL.
    for (auto a : c.args) options.args.push_back(a == "{url}" ? svc.base_url() : a);
    // Only the variable names are taken from the case; each value becomes this case's service URL.
    for (const auto& [k, v] : c.env) options.env.emplace_back(k, svc.base_url());
    PtySession session(sandbox, options);
    ASSERT_TRUE(session.wait_for("API key"));
    session.send("tsk_typed_key1");
    session.send(keys::kEnter);
    const PtyResult got = session.finish();
    EXPECT_EQ(got.status, 0) << got;
    EXPECT_EQ(got.out, fmt::format("Logged in to profile `{}` using api_key\n",
                                   c.stored ? "p" : "default"));
    // With a base URL already named, the menu is never drawn.
    EXPECT_THAT(got.transcript, Not(HasSubstr(kSelect)));
    ASSERT_EQ(svc.requests().size(), 1u);
    EXPECT_EQ(svc.requests()[0].header("authorization"), "Bearer tsk_typed_key1");
    EXPECT_THAT(sandbox.read_file(sandbox.credentials_file()),
                HasSubstr("api_key = \"tsk_typed_key1\"\n"));
  }
}

// An empty line is refused by the prompt itself. A line of spaces is accepted by the prompt, then
// becomes empty once trimmed, and login fails before any request.
TEST_F(AuthPromptTest, EmptyKeyIsRefused) {
  PtySession session(cli, login({"--base-url", service.base_url()}));
  ASSERT_TRUE(session.wait_for("API key"));
  session.send(keys::kEnter);  // not accepted: the entry asks again
  session.send("   ");
  session.send(keys::kEnter);  // accepted by the entry, blank once trimmed
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 1) << got;
  EXPECT_EQ(got.out, "");
  EXPECT_THAT(got.transcript, HasSubstr("Error: value must not be empty\r\n"));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(nothing_written());
}

// Ctrl-C at the menu ends with status 1 and a cause chain of "cancelled", unlike Ctrl-C during the
// key entry, which ends with 130. The proxy options mean that, if the cancel went unnoticed, a
// CONNECT to the global endpoint would reach the service and fail the empty-requests check.
TEST_F(AuthPromptTest, CtrlCAtTheChoiceCancels) {
  PtySession session(cli, login_through_proxy());
  ASSERT_TRUE(session.wait_for(kSelect));
  session.send(keys::kCtrlC);
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 1) << got;
  EXPECT_EQ(got.out, "");
  EXPECT_THAT(got.transcript, HasSubstr("Error: select option\r\n\r\nCaused by:\r\n    cancelled\r\n"));
  EXPECT_THAT(got.transcript, Not(HasSubstr("API key")));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(nothing_written());
}

// Ctrl-C in the hidden entry exits with 130, prints no error, never echoes the partial key and
// sends nothing.
TEST_F(AuthPromptTest, CtrlCDuringTheHiddenEntryEndsWith130) {
  PtySession session(cli, login({"--base-url", service.base_url()}));
  ASSERT_TRUE(session.wait_for("API key"));
  session.send("tsk_half");
  session.send(keys::kCtrlC);
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 130) << got;
  EXPECT_EQ(got.out, "");
  EXPECT_THAT(got.transcript, Not(HasSubstr("Error")));
  EXPECT_THAT(got.transcript, Not(HasSubstr("tsk_half")));
  // The terminal is restored: the cursor shown again and the line ended.
  EXPECT_THAT(got.transcript, EndsWith(std::string(kShowCursor) + "\r\n"));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(nothing_written());
}

TEST_F(AuthPromptTest, CtrlCDuringTheProofRequestEndsWith130) {
  FakeService slow;
  Reply delayed = workspace_page();
  // Holding the reply head for 20 seconds keeps the proof in flight while Ctrl-C is sent.
  delayed.head_delay = Ms{20000};
  slow.on("GET", std::string(kWorkspaces), delayed);
  PtySession session(cli, login({"--base-url", slow.base_url()}));
  ASSERT_TRUE(session.wait_for("API key"));
  session.send("tsk_typed_key1");
  session.send(keys::kEnter);
  // Waiting until the request has arrived makes sure that Ctrl-C interrupts the request rather
  // than the prompt.
  ASSERT_TRUE(slow.wait_for_requests(1));
  session.send(keys::kCtrlC);
  const PtyResult got = session.finish();
  EXPECT_EQ(got.status, 130) << got;
  EXPECT_EQ(got.out, "");
  EXPECT_THAT(got.transcript, Not(HasSubstr("Error")));
  EXPECT_THAT(got.transcript, EndsWith(std::string(kShowCursor) + "\r\n"));
  // An interrupted proof stores nothing, even though the key was already entered.
  EXPECT_TRUE(nothing_written());
}

}  // namespace
