// The `auth` commands without a terminal: what they print, what they send, and the exact bytes
// and modes of config.toml and credentials.toml after each of them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/preload/fail_rename.hpp"
#include "tests/support/process.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::EnvChange;
using tessavorin::testing::FakeService;
using tessavorin::testing::Reply;
using tessavorin::testing::rename_fails_onto;
using tessavorin::testing::with_base;
using tessavorin::testing::RunOptions;
using tessavorin::testing::RunResult;
using ::testing::HasSubstr;

// The endpoint that status shows with source "default" when nothing names one, and that login uses
// when only a key is given.
constexpr std::string_view kGlobal = "https://api.tessavorin.com/openapi/tessavorin";
constexpr std::string_view kWorkspacesPath = "/api/v3/workspaces";

// An empty page, which is enough for a proof to succeed.
Reply workspace_list_page() {
  return Reply::envelope({{"items", nlohmann::ordered_json::array()}, {"continuation_token", nullptr}});
}

// A 401 whose body is not the service's envelope. The CLI's error quotes its type and message,
// then the status line and the raw body.
Reply rejected_key() {
  return Reply::json(401, R"({"error":{"type":"authentication_error","message":"invalid api key"}})");
}

// The file's bytes, or nullopt when it does not exist.
std::optional<std::string> contents(const Cli& cli, const std::filesystem::path& path) {
  // nullopt tells a missing file from an empty one, so tests can check that a failed run created
  // no file.
  if (!std::filesystem::exists(path)) return std::nullopt;
  return cli.read_file(path);
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  // Returns 0 when stat fails; no expected mode is 0, so a missing file fails every mode check.
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Keeps only the permission bits, dropping the file type and the setuid, setgid and sticky bits.
  return st.st_mode & 0777;
}

// Builds the exact expected bytes of config.toml: an optional active_profile line, then each
// profile's table in the order given, with a blank line before every table that follows other
// text. With no profiles, it ends in an empty "[profiles]" table: config_toml("b", {}) gives
// "active_profile = \"b\"\n\n[profiles]\n", and config_toml(nullopt, {}) gives "[profiles]\n".
std::string config_toml(std::optional<std::string> active,
                        const std::vector<std::pair<std::string, std::string>>& profiles) {
  std::string out;
  if (active) out += fmt::format("active_profile = \"{}\"\n", *active);
  for (const auto& [name, body] : profiles) {
    if (!out.empty()) out += "\n";
    out += fmt::format("[profiles.{}]\n{}", name, body);
  }
  if (profiles.empty()) out += (out.empty() ? "" : "\n") + std::string("[profiles]\n");
  return out;
}

// Each profile's key with login_method api_key, in the order given. No keys give "[profiles]\n",
// the file that logout of the last profile leaves.
std::string credentials_toml(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out;
  for (const auto& [name, key] : keys) {
    if (!out.empty()) out += "\n";
    out += fmt::format("[profiles.{}]\napi_key = \"{}\"\nlogin_method = \"api_key\"\n", name, key);
  }
  return out.empty() ? "[profiles]\n" : out;
}

class AuthTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture, so a successful proof against this service is the starting
  // point of every test.
  AuthTest() { service.on("GET", std::string(kWorkspacesPath), workspace_list_page()); }

  // Runs the fixture's sandbox with these arguments and environment changes only.
  RunResult run(std::vector<std::string> args, std::vector<EnvChange> env = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    return cli.run_with(options);
  }
  std::string url() const { return service.base_url(); }
  std::optional<std::string> config() const { return contents(cli, cli.config_file()); }
  std::optional<std::string> credentials() const { return contents(cli, cli.credentials_file()); }

  // Every request must be the proof: one GET of the workspaces with page_size=1 and the key.
  void expect_proofs(std::size_t count, const std::string& key) {
    // ASSERT on the count stops the helper before the loop when the number of requests is wrong.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), count);
    for (const auto& r : requests) {
      EXPECT_EQ(r.method, "GET");
      EXPECT_EQ(r.target, "/api/v3/workspaces?page_size=1");
      EXPECT_EQ(r.header("authorization"), "Bearer " + key);
    }
  }

  FakeService service;
  Cli cli;
};

TEST_F(AuthTest, LoginStoresTheVerifiedKeyBaseUrlAndActiveProfile) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // {base} is the fake service
    std::vector<EnvChange> env;
    bool existing;  // profiles `a` (with a workspace) and `default` are logged in before
    std::string profile;
    std::string stored_url;
  };
  // u only marks which arguments and expected URLs name a service; each case swaps the prefix u
  // for its own service's URL.
  const std::string u = url();
  // The cases cover: the key trimmed and the trailing slash dropped; --profile and --base-url
  // before or after the group; an environment base URL stored after normalising; a profile's
  // stored URL and workspace kept when no URL is given; and a new profile written beside existing
  // ones.
  const std::vector<Case> cases = {
      {"flags, trailing slash dropped, key trimmed",
       {"auth", "login", "--api-key", " tsk_new_key9 ", "--base-url", u + "/"}, {}, false,
       "default", u},
      {"global --profile before the group", {"--profile", "work", "auth", "login", "--api-key",
                                             "tsk_new_key9", "--base-url", u}, {}, false, "work", u},
      {"--profile on login", {"auth", "login", "--profile", "work", "--api-key", "tsk_new_key9",
                              "--base-url", u}, {}, false, "work", u},
      {"global --base-url after the group", {"auth", "--base-url", u, "login", "--api-key",
                                             "tsk_new_key9"}, {}, false, "default", u},
      {"environment base URL is stored", {"auth", "login", "--api-key", "tsk_new_key9"},
       {{"TESSAVORIN_BASE_URL", " " + u + "/ "}}, false, "default", u},
      {"stored base URL of the profile kept, workspace kept",
       {"auth", "login", "--profile", "a", "--api-key", "tsk_new_key9"}, {}, true, "a", u + "/a"},
      {"new profile beside existing ones",
       {"auth", "login", "--profile", "b", "--api-key", "tsk_new_key9", "--base-url", u}, {},
       true, "b", u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService svc;
    Cli sandbox;
    // The stored base URL of `a` carries a path so that the proof's target shows which URL won.
    svc.on("GET", std::string(kWorkspacesPath), workspace_list_page());
    // The stored URL of `a` ends in /a, so its proof arrives under this route and shows that the
    // stored URL won.
    svc.on("GET", "/a" + std::string(kWorkspacesPath), workspace_list_page());
    std::vector<std::string> args;
    for (auto a : c.args) {
      // Only a leading u is replaced, so `u + "/"` keeps its slash and tests the normalising.
      if (a.starts_with(u)) a.replace(0, u.size(), svc.base_url());
      args.push_back(a);
    }
    std::vector<EnvChange> env;
    for (auto [k, v] : c.env) {
      // Every environment value present becomes this service's URL, padded with spaces and a
      // slash, which checks the trimming of environment values too.
      if (v) v = fmt::format(" {}/ ", svc.base_url());
      env.emplace_back(k, v);
    }
    if (c.existing) {
      sandbox.login(svc.base_url(), "tsk_default_old1");
      // `default` is logged in first and `a` last, and the config file's mode is then set to 0640,
      // so the test can check that login keeps it.
      sandbox.login(svc.base_url() + "/a", "tsk_a_old1", "a", "ws_1");
      std::filesystem::permissions(sandbox.config_file(), static_cast<std::filesystem::perms>(0640));
    }
    RunOptions options;
    options.args = args;
    options.env = env;
    const RunResult got = sandbox.run_with(options);
    // ASSERT, because the file checks below mean nothing after a failed run.
    ASSERT_EQ(got.status, 0) << got;
    EXPECT_EQ(got.out, fmt::format("Logged in to profile `{}` using api_key\n", c.profile));
    EXPECT_EQ(got.err, "");

    std::string stored_url = c.stored_url;
    // The expected stored URL with the placeholder prefix replaced; for `a` it keeps its /a.
    stored_url.replace(0, u.size(), svc.base_url());
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              (c.profile == "a" ? "/a" : "") + std::string(kWorkspacesPath) + "?page_size=1");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tsk_new_key9");

    // The expected entries before this login: empty for a fresh sandbox, or `a` and `default` in
    // name order.
    std::vector<std::pair<std::string, std::string>> profiles, keys;
    if (c.existing) {
      profiles = {{"a", fmt::format("base_url = \"{}/a\"\nworkspace = \"ws_1\"\n", svc.base_url())},
                  {"default", fmt::format("base_url = \"{}\"\n", svc.base_url())}};
      keys = {{"a", "tsk_a_old1"}, {"default", "tsk_default_old1"}};
    }
    // Replaces the value of an existing name; otherwise appends the name and sorts, so that, for
    // example, adding "b" to {a, default} gives a, b, default, the order the written files list
    // their profiles in.
    auto put = [](auto& list, const std::string& name, const std::string& value) {
      for (auto& [n, v] : list) {
        if (n == name) {
          v = value;
          return;
        }
      }
      list.emplace_back(name, value);
      std::sort(list.begin(), list.end());
    };
    // Logging in to `a` replaces its base URL but keeps its workspace line.
    if (c.profile == "a") {
      put(profiles, "a", fmt::format("base_url = \"{}\"\nworkspace = \"ws_1\"\n", stored_url));
    } else {
      put(profiles, c.profile, fmt::format("base_url = \"{}\"\n", stored_url));
    }
    put(keys, c.profile, "tsk_new_key9");
    // In every case the logged-in profile becomes active_profile.
    EXPECT_EQ(contents(sandbox, sandbox.config_file()), config_toml(c.profile, profiles));
    EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_toml(keys));
    // credentials.toml is 0600 whether it was just created or already existed.
    EXPECT_EQ(mode_of(sandbox.credentials_file()), 0600u);
    // An existing config.toml keeps its permissions.
    if (c.existing) { EXPECT_EQ(mode_of(sandbox.config_file()), 0640u); }
  }
}

TEST_F(AuthTest, FailedLoginWritesNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<Reply> reply;  // the fake's answer to the proof
    std::size_t requests;
    std::string err;  // the whole of standard error; {base} is the fake service
  };
  // The base URL is checked before the key: an ftp URL with a blank key reports the URL. A URL
  // with `?` or `#` is refused. A key that is blank once trimmed is refused without a request.
  // Without a key, login needs a terminal, which these runs do not have. The empty err of "API
  // error" selects a looser check below.
  const std::vector<Case> cases = {
      {"key rejected", {"auth", "login", "--api-key", "tsk_bad_key1", "--base-url", "{base}"},
       rejected_key(), 1,
       "Error: could not verify API key against {base}\n\nCaused by:\n"
       "    API key was rejected by the server (authentication_error): invalid api key\n"
       "    HTTP 401 Unauthorized\n"
       "    {\"error\":{\"type\":\"authentication_error\",\"message\":\"invalid api key\"}}\n"},
      {"API error", {"auth", "--profile", "work", "login", "--api-key", "k", "--base-url", "{base}"},
       Reply::api_error(500, "internal", "boom"), 1, ""},
      {"blank key", {"auth", "login", "--api-key", "   ", "--base-url", "{base}"}, std::nullopt, 0,
       "Error: API key must not be empty\n"},
      {"invalid base URL is reported before the blank key",
       {"auth", "login", "--api-key", "   ", "--base-url", "ftp://host/x"}, std::nullopt, 0,
       "Error: resolve base URL for login\n\nCaused by:\n"
       "    invalid base URL `ftp://host/x` from --base-url: it must start with http:// or "
       "https://\n"},
      {"base URL with a query",
       {"auth", "login", "--api-key", "tsk_k", "--base-url", "{base}/x?"}, std::nullopt, 0,
       "Error: resolve base URL for login\n\nCaused by:\n"
       "    invalid base URL `{base}/x?` from --base-url: it must not contain `?` or `#`, because "
       "request paths are appended to it\n"},
      {"no key and no terminal", {"auth", "login", "--base-url", "{base}"}, std::nullopt, 0,
       "Error: interactive prompts require a TTY; pass flags for non-interactive use\n"},
      {"no key, no endpoint and no terminal", {"auth", "login"}, std::nullopt, 0,
       "Error: interactive prompts require a TTY; pass flags for non-interactive use\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService svc;
    if (c.reply) svc.on("GET", std::string(kWorkspacesPath), *c.reply);
    Cli sandbox;
    // A prior login of profile `old` makes the files non-empty, so any rewrite, not just creation,
    // is caught.
    sandbox.login("http://127.0.0.1:9/old", "tsk_old_key1", "old");
    const auto config_before = contents(sandbox, sandbox.config_file());
    const auto credentials_before = contents(sandbox, sandbox.credentials_file());
    auto fill = [&](std::string s) { return with_base(std::move(s), svc.base_url()); };
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(fill(a));
    const RunResult got = sandbox.run(args);
    EXPECT_EQ(got.status, 1) << got;
    EXPECT_EQ(got.out, "");
    // For a 500 reply only the context line and the status line are required.
    if (c.err.empty()) {
      EXPECT_THAT(got.err, HasSubstr(fill("Error: could not verify API key against {base}\n")));
      EXPECT_THAT(got.err, HasSubstr("HTTP 500 Internal Server Error"));
    } else {
      EXPECT_EQ(got.err, fill(c.err));
    }
    // Cases that are refused locally must send no request at all.
    EXPECT_EQ(svc.requests().size(), c.requests);
    EXPECT_EQ(contents(sandbox, sandbox.config_file()), config_before);
    EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_before);
  }
}

// With nothing naming an endpoint and the key given, the global region is used without a
// prompt. The proof goes through a proxy (the fake service), which refuses the tunnel, so the
// test needs no network and sees which host was asked for.
TEST_F(AuthTest, LoginWithKeyAndNoEndpointUsesTheGlobalRegion) {
  const RunResult got =
      run({"auth", "login", "--api-key", "tsk_k"}, {{"https_proxy", url()}, {"no_proxy", ""}});
  EXPECT_EQ(got.status, 1) << got;
  EXPECT_THAT(got.err, HasSubstr(fmt::format("Error: could not verify API key against {}\n", kGlobal)));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "CONNECT");
  // The CONNECT target shows that the global endpoint's host was asked for.
  EXPECT_EQ(requests[0].target, "api.tessavorin.com:443");
  // The refused proof leaves no file behind.
  EXPECT_EQ(config(), std::nullopt);
  EXPECT_EQ(credentials(), std::nullopt);
}

// Profile `b` is logged in last and is the active profile, as the first case shows. Logging out
// the active profile drops the active_profile line, while logging out another profile keeps `b`
// active. An unknown profile fails with status 1 and leaves both files as they were.
TEST_F(AuthTest, Logout) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    bool changed;
    std::optional<std::string> active;  // after
    std::string removed;
  };
  const std::vector<Case> cases = {
      {"the active profile", {"auth", "logout"}, "Logged out profile `b`\n", "", true,
       std::nullopt, "b"},
      {"another profile keeps the active one", {"auth", "logout", "--profile", "a"},
       "Logged out profile `a`\n", "", true, "b", "a"},
      {"global --profile", {"--profile", "a", "auth", "logout"}, "Logged out profile `a`\n", "",
       true, "b", "a"},
      {"unknown profile", {"auth", "logout", "--profile", "nope"}, "",
       "Error: logout\n\nCaused by:\n    unknown profile `nope`\n", false, "b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cli sandbox;
    sandbox.login("http://127.0.0.1:9", "tsk_a_key11", "a", "ws_a");
    sandbox.login("http://127.0.0.1:8", "tsk_b_key22", "b");
    const auto config_before = contents(sandbox, sandbox.config_file());
    const auto credentials_before = contents(sandbox, sandbox.credentials_file());
    const RunResult got = sandbox.run(c.args);
    EXPECT_EQ(got.status, c.changed ? 0 : 1) << got;
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    if (!c.changed) {
      EXPECT_EQ(contents(sandbox, sandbox.config_file()), config_before);
      EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_before);
      continue;
    }
    // The remaining profile's table and key are left unchanged.
    if (c.removed == "a") {
      EXPECT_EQ(contents(sandbox, sandbox.config_file()),
                config_toml(c.active, {{"b", "base_url = \"http://127.0.0.1:8\"\n"}}));
      EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_toml({{"b", "tsk_b_key22"}}));
    } else {
      EXPECT_EQ(contents(sandbox, sandbox.config_file()),
                config_toml(c.active, {{"a", "base_url = \"http://127.0.0.1:9\"\nworkspace = \"ws_a\"\n"}}));
      EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_toml({{"a", "tsk_a_key11"}}));
    }
    // Rewriting credentials.toml keeps its mode 0600.
    EXPECT_EQ(mode_of(sandbox.credentials_file()), 0600u);
  }
}

TEST_F(AuthTest, LogoutOfTheLastProfileAndWithoutAny) {
  // Logging out the only profile leaves both files as an empty "[profiles]" table, with no
  // active_profile.
  cli.login(url(), "tsk_only_key1");
  RunResult got = run({"auth", "logout"});
  EXPECT_EQ(got.out, "Logged out profile `default`\n");
  EXPECT_EQ(config(), "[profiles]\n");
  EXPECT_EQ(credentials(), "[profiles]\n");

  // With no profile left, a second logout fails as not logged in; neither run sends a request.
  got = run({"auth", "logout"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "Error: logout\n\nCaused by:\n    not logged in; run `tessavorin auth login`\n");
  EXPECT_TRUE(service.requests().empty());
}

// Runs the command with the write of config.toml failing as on a full disk: it must fail with
// `outcome` over that failure and print nothing on standard output.
void expect_config_write_failure(const Cli& cli, std::vector<std::string> args,
                                 std::string_view command, std::string_view outcome) {
  RunOptions options;
  options.args = std::move(args);
  // The environment consists only of what makes the rename onto config.toml fail.
  options.env = rename_fails_onto(cli.config_file());
  const RunResult got = cli.run_with(options);
  EXPECT_EQ(got.status, 1) << got;
  EXPECT_EQ(got.out, "");
  // The cause chain is numbered 0 to 2: the outcome, the file that failed, and the system error.
  EXPECT_EQ(got.err, fmt::format("Error: {}\n\nCaused by:\n    0: {}\n    1: failed to write {}\n"
                                 "    2: No space left on device\n",
                                 command, outcome, cli.config_file().string()));
}

// The key is written first and put back when config.toml cannot be written, so the profile
// keeps its old host and its old key together.
TEST_F(AuthTest, LoginFailingAtItsSecondWriteKeepsTheOldProfile) {
  // A second service for the new host. Any request reaching it after the failure would show that
  // the new URL had been stored.
  FakeService new_host;
  new_host.on("GET", std::string(kWorkspacesPath), workspace_list_page());
  cli.login(url(), "tsk_old_key1");
  const auto config_before = config();
  const auto credentials_before = credentials();

  expect_config_write_failure(
      cli, {"auth", "login", "--api-key", "tsk_new_key2", "--base-url", new_host.base_url()},
      "login for profile `default`",
      fmt::format("the login was not stored: {} was put back as it was",
                  cli.credentials_file().string()));
  EXPECT_EQ(config(), config_before);
  EXPECT_EQ(credentials(), credentials_before);
  EXPECT_EQ(mode_of(cli.credentials_file()), 0600u);
  // The key was proved before the writes, so the new host received that one request.
  EXPECT_EQ(new_host.requests().size(), 1u);  // the proof of the new key

  // The next command still asks the old host, with the old key.
  const RunResult got = run({"workspace", "list"});
  EXPECT_EQ(got.status, 0) << got;
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the path is compared; the list command may add a query string.
  EXPECT_EQ(requests[0].path, kWorkspacesPath);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tsk_old_key1");
  // The new host gets nothing more, so the old base URL is still in use.
  EXPECT_EQ(new_host.requests().size(), 1u);
}

// Unlike login, logout does not restore credentials.toml when config.toml fails. The key of `a` is
// gone, while `a` still stands in config.toml, just as the message says.
TEST_F(AuthTest, LogoutFailingAtItsSecondWriteLeavesNoKey) {
  cli.login(url(), "tsk_a_key11", "a");
  cli.login(url(), "tsk_b_key22", "b");
  const auto config_before = config();

  expect_config_write_failure(
      cli, {"auth", "logout", "--profile", "a"}, "logout",
      fmt::format("the API key was removed from {}, but profile `a` stays in {}",
                  cli.credentials_file().string(), cli.config_file().string()));
  EXPECT_EQ(credentials(), credentials_toml({{"b", "tsk_b_key22"}}));
  EXPECT_EQ(config(), config_before);
}

// A run killed between creating a temporary file and renaming it leaves the file behind; the
// next write of that file removes it, but never one whose writer still runs.
TEST_F(AuthTest, WritesRemoveTemporaryFilesOfWritersThatAreGone) {
  // A process id from tessavorin::testing::gone_pid; this test relies on no process running under
  // it while the test runs.
  const pid_t child = tessavorin::testing::gone_pid();
  ASSERT_GT(child, 0);
  const auto temp = [&](std::string_view file, pid_t writer) {
    return cli.config_dir() / fmt::format(".{}.{}.0badf00d.tmp", file, writer);
  };
  const std::vector<std::filesystem::path> stale = {temp("config.toml", child),
                                                    temp("credentials.toml", child)};
  // These carry this test's own process id; that process is running, so its files must survive.
  std::vector<std::filesystem::path> kept = {temp("config.toml", ::getpid()),
                                             temp("credentials.toml", ::getpid())};
  // Names that only look alike are not the program's.
  for (std::string name : {".config.toml.tmp", ".config.toml.0.0badf00d.tmp",
                           ".credentials.toml.{}.notes.tmp", "credentials.toml.{}.0badf00d.tmp"}) {
    kept.push_back(cli.config_dir() / fmt::format(fmt::runtime(name), child));
  }
  // The stale files hold a key, so a sweep that failed to delete them would leave a key behind.
  for (const auto& path : stale) cli.write_file(path, "[profiles.x]\napi_key = \"tsk_stale\"\n");
  for (const auto& path : kept) cli.write_file(path, "");

  // A login writes both files, so it sweeps the stale files of both.
  const RunResult got = run({"auth", "login", "--api-key", "tsk_new_key2", "--base-url", url()});
  EXPECT_EQ(got.status, 0) << got;
  for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

// The seven lines that status always prints; when a key is proved, "Credentials: valid" follows
// them.
std::string status_text(std::string_view profile, std::string_view url, std::string_view url_source,
                        std::string_view key, std::string_view key_source, std::string_view method,
                        std::string_view logged_in) {
  return fmt::format(
      "Active profile: {}\nBase URL: {}\nBase URL source: {}\nAPI key: {}\nAPI key source: {}\n"
      "Login method: {}\nLogged in: {}\n",
      profile, url, url_source, key, key_source, method, logged_in);
}

// With no configuration file, status shows the default URL and no key, even though both
// environment variables are set. It sends nothing and creates no file.
TEST_F(AuthTest, StatusWithoutConfiguration) {
  const RunResult got = run({"auth", "status"}, {{"TESSAVORIN_BASE_URL", url()},
                                                 {"TESSAVORIN_API_KEY", "tsk_env_key1"}});
  EXPECT_EQ(got.status, 0) << got;
  EXPECT_EQ(got.out, status_text("(none)", kGlobal, "default", "(none)", "(none)", "(none)", "no"));
  EXPECT_EQ(got.err, "");
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(config(), std::nullopt);
}

// The key is masked to "tsk_", four stars and its last four characters: "tsk_live_abcdefgh1234"
// shows as "tsk_****1234". Status proves the key with one request and leaves both files unchanged.
TEST_F(AuthTest, StatusOfALoggedInProfileProvesItsKey) {
  cli.login(url(), "tsk_live_abcdefgh1234", "work");
  const auto config_before = config();
  const auto credentials_before = credentials();
  const RunResult got = run({"auth", "status"});
  EXPECT_EQ(got.status, 0) << got;
  EXPECT_EQ(got.out, status_text("work", url(), "profile", "tsk_****1234", "profile", "api_key",
                                 "yes") +
                         "Credentials: valid\n");
  expect_proofs(1, "tsk_live_abcdefgh1234");
  EXPECT_EQ(config(), config_before);
  EXPECT_EQ(credentials(), credentials_before);
}

TEST_F(AuthTest, StatusShowsTheProfileAndBaseUrlTheOptionsName) {
  // `work` is active; `other` is logged in too; `half` has no key. `--base-url` points at a
  // second service, so where each proof went shows which base URL was checked.
  FakeService away;
  away.on("GET", std::string(kWorkspacesPath), workspace_list_page());
  const std::string home = url();
  const std::string there = away.base_url();
  // `work` is active; the profiles are written in this order, not sorted.
  const std::string configured =
      config_toml("work", {{"work", "base_url = \"" + home + "\"\n"},
                           {"other", "base_url = \"" + home + "\"\n"},
                           {"half", "base_url = \"" + home + "\"\n"}});
  // `half` has no credentials entry.
  const std::string keys =
      credentials_toml({{"work", "tsk_live_abcdefgh1234"}, {"other", "tsk_other_key1"}});
  const std::string valid = "Credentials: valid\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool logged_in;  // the configuration above, or none at all
    int status;
    std::string out;
    std::string err;
    std::string home_key;   // the proof the profile's own service received, or ""
    std::string there_key;  // the proof the --base-url service received, or ""
  };
  // --profile works before or after the subcommand. --base-url shows source cli and receives the
  // proof, after the same normalising as other commands. A keyless profile prints its lines and
  // sends no proof. An unknown profile or an invalid URL fails before any line. Without a
  // configuration file, --base-url is still shown.
  const std::vector<Case> cases = {
      {"--profile before the command: that profile, proved with its key",
       {"--profile", "other", "auth", "status"}, true, 0,
       status_text("other", home, "profile", "tsk_****key1", "profile", "api_key", "yes") + valid,
       "", "tsk_other_key1", ""},
      {"--profile after the subcommand", {"auth", "status", "--profile", "other"}, true, 0,
       status_text("other", home, "profile", "tsk_****key1", "profile", "api_key", "yes") + valid,
       "", "tsk_other_key1", ""},
      {"--base-url: shown with source cli, and the proof goes there",
       {"auth", "status", "--base-url", there}, true, 0,
       status_text("work", there, "cli", "tsk_****1234", "profile", "api_key", "yes") + valid, "",
       "", "tsk_live_abcdefgh1234"},
      {"both, the URL normalised as other commands do",
       {"--profile", "other", "auth", "status", "--base-url", " " + there + "/ "}, true, 0,
       status_text("other", there, "cli", "tsk_****key1", "profile", "api_key", "yes") + valid,
       "", "", "tsk_other_key1"},
      {"a named profile without a key: its lines, no proof",
       {"--profile", "half", "auth", "status", "--base-url", there}, true, 0,
       status_text("half", there, "cli", "(none)", "(none)", "(none)", "no"), "", "", ""},
      {"a named profile that does not exist", {"--profile", "nope", "auth", "status"}, true, 1, "",
       "Error: read auth status\n\nCaused by:\n    unknown profile `nope`\n", "", ""},
      {"an invalid --base-url, before any line",
       {"auth", "status", "--base-url", "ftp://x.example"}, true, 1, "",
       "Error: read auth status\n\nCaused by:\n    invalid base URL `ftp://x.example` from "
       "--base-url: it must start with http:// or https://\n",
       "", ""},
      {"no profile at all: --base-url is still the URL shown",
       {"auth", "status", "--base-url", there}, false, 0,
       status_text("(none)", there, "cli", "(none)", "(none)", "(none)", "no"), "", "", ""},
  };
  // The services are shared by all cases, so these counts record how many requests earlier cases
  // left.
  std::size_t home_seen = 0;
  std::size_t there_seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cli sandbox;
    if (c.logged_in) {
      sandbox.write_file(sandbox.config_file(), configured);
      sandbox.write_file(sandbox.credentials_file(), keys);
    }
    RunOptions options;
    options.args = c.args;
    const RunResult got = sandbox.run_with(options);
    EXPECT_EQ(got.status, c.status) << got;
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    // Only what this case sent: the services are shared by the cases.
    const auto home_requests = service.requests();
    const auto there_requests = away.requests();
    // A case expects one new request exactly when it names a key, and it must be the proof with
    // that key. The ASSERT ends only the lambda.
    const auto proofs = [](const auto& requests, std::size_t seen, const std::string& key) {
      ASSERT_EQ(requests.size(), seen + (key.empty() ? 0u : 1u));
      if (!key.empty()) {
        EXPECT_EQ(requests.back().target, "/api/v3/workspaces?page_size=1");
        EXPECT_EQ(requests.back().header("authorization"), "Bearer " + key);
      }
    };
    proofs(home_requests, home_seen, c.home_key);
    proofs(there_requests, there_seen, c.there_key);
    // Moves the baselines past this case's requests for the next case.
    home_seen = home_requests.size();
    there_seen = there_requests.size();
    // status never rewrites the files.
    if (c.logged_in) {
      EXPECT_EQ(sandbox.read_file(sandbox.config_file()), configured);
      EXPECT_EQ(sandbox.read_file(sandbox.credentials_file()), keys);
    }
  }
}

TEST_F(AuthTest, StatusOfProfilesThatAreNotLoggedIn) {
  struct Case {
    std::string name;
    std::string config;
    std::optional<std::string> credentials;
    std::vector<EnvChange> env;
    std::string out;
  };
  const std::string u = url();
  // A login method other than api_key shows the key as "(none)" even though a key is stored. With
  // no credentials entry, the environment URL is shown with its slash dropped and source env, but
  // the environment key is ignored. A blank stored key and no environment key mean not logged in,
  // on the default URL.
  const std::vector<Case> cases = {
      {"unsupported login method",
       "active_profile = \"p\"\n\n[profiles.p]\nbase_url = \"" + u + "\"\n",
       "[profiles.p]\napi_key = \"tsk_k_12345678\"\nlogin_method = \"oauth\"\n", {},
       status_text("p", u, "profile", "(none)", "(none)", "oauth", "no")},
      {"no credentials entry; environment base URL", "active_profile = \"p\"\n", std::nullopt,
       {{"TESSAVORIN_BASE_URL", u + "/"}, {"TESSAVORIN_API_KEY", "tsk_env_key1"}},
       status_text("p", u, "env", "(none)", "(none)", "(none)", "no")},
      {"blank stored key and no environment key",
       "active_profile = \"p\"\n\n[profiles.p]\n",
       "[profiles.p]\napi_key = \"  \"\nlogin_method = \"api_key\"\n", {},
       status_text("p", kGlobal, "default", "(none)", "(none)", "api_key", "no")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cli sandbox;
    sandbox.write_file(sandbox.config_file(), c.config);
    if (c.credentials) sandbox.write_file(sandbox.credentials_file(), *c.credentials);
    RunOptions options;
    options.args = {"auth", "status"};
    options.env = c.env;
    const RunResult got = sandbox.run_with(options);
    EXPECT_EQ(got.status, 0) << got;
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, "");
  }
  // None of these profiles counts as logged in, so nothing is sent.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AuthTest, StatusWithTheEnvironmentKeyAndAFailingProof) {
  FakeService refusing;
  refusing.on("GET", std::string(kWorkspacesPath), rejected_key());
  const std::string u = refusing.base_url();
  cli.write_file(cli.config_file(), "active_profile = \"p\"\n\n[profiles.p]\nbase_url = \"" + u + "\"\n");
  // The stored key is empty, so the environment key is used and shown with source env.
  cli.write_file(cli.credentials_file(), "[profiles.p]\napi_key = \"\"\nlogin_method = \"api_key\"\n");
  // The spaces are trimmed: the header carries "tsk_env_key1" and the mask shows "tsk_****key1".
  const RunResult got = run({"auth", "status"}, {{"TESSAVORIN_API_KEY", " tsk_env_key1 "}});
  // Status 1 after the seven lines, because the proof failed.
  EXPECT_EQ(got.status, 1);
  // The lines come first; the proof's error follows without a context of its own.
  EXPECT_EQ(got.out, status_text("p", u, "profile", "tsk_****key1", "env", "api_key", "yes"));
  EXPECT_THAT(got.err, ::testing::StartsWith(
                           "Error: API key was rejected by the server (authentication_error): "
                           "invalid api key\nHTTP 401 Unauthorized\n"));
  ASSERT_EQ(refusing.requests().size(), 1u);
  EXPECT_EQ(refusing.requests()[0].header("authorization"), "Bearer tsk_env_key1");
}

TEST_F(AuthTest, StatusWithAnUnreadableConfiguration) {
  // The text cannot be parsed as TOML, so status fails before it prints any line.
  cli.write_file(cli.config_file(), "active_profile = [\n");
  const RunResult got = run({"auth", "status"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_THAT(got.err, ::testing::StartsWith(
                           "Error: read auth status\n\nCaused by:\n    invalid TOML in "));
}

// switch proves the target's own key, then makes it active. A global --profile does not change the
// target. An unknown or keyless profile fails before any request. A rejected key leaves `b`
// active. credentials.toml is never touched.
TEST_F(AuthTest, Switch) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<Reply> reply;
    std::string out;
    std::string err;
    std::string active;  // after
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {"to a logged-in profile", {"auth", "switch", "a"}, std::nullopt,
       "Switched active profile to `a`\n", "", "a", 1},
      {"global --profile does not change the target",
       {"--profile", "b", "auth", "switch", "a"}, std::nullopt,
       "Switched active profile to `a`\n", "", "a", 1},
      {"unknown profile", {"auth", "switch", "ghost"}, std::nullopt, "",
       "Error: resolve credentials for profile `ghost`\n\nCaused by:\n    unknown profile `ghost`\n",
       "b", 0},
      {"profile without credentials", {"auth", "switch", "bare"}, std::nullopt, "",
       "Error: resolve credentials for profile `bare`\n\nCaused by:\n"
       "    profile `bare` has no API key; run `tessavorin auth login`\n",
       "b", 0},
      {"key rejected", {"auth", "switch", "a"}, rejected_key(), "",
       "Error: API key was rejected by the server (authentication_error): invalid api key\n"
       "HTTP 401 Unauthorized\n"
       "{\"error\":{\"type\":\"authentication_error\",\"message\":\"invalid api key\"}}\n",
       "b", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService svc;
    svc.on("GET", std::string(kWorkspacesPath), c.reply ? *c.reply : workspace_list_page());
    Cli sandbox;
    sandbox.login(svc.base_url(), "tsk_a_key11", "a");
    sandbox.login(svc.base_url(), "tsk_b_key22", "b");
    // A profile in config.toml only.
    std::string config = sandbox.read_file(sandbox.config_file()) + "\n[profiles.bare]\n";
    sandbox.write_file(sandbox.config_file(), config);
    const auto credentials_before = contents(sandbox, sandbox.credentials_file());
    const RunResult got = sandbox.run(c.args);
    EXPECT_EQ(got.status, c.err.empty() ? 0 : 1) << got;
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(svc.requests().size(), c.requests);
    if (c.requests > 0) { EXPECT_EQ(svc.requests()[0].header("authorization"), "Bearer tsk_a_key11"); }
    const std::string p = fmt::format("base_url = \"{}\"\n", svc.base_url());
    // `bare` is expected as an empty table, and only the active profile differs between cases.
    const auto expected_config = config_toml(c.active, {{"a", p}, {"b", p}, {"bare", ""}});
    EXPECT_EQ(contents(sandbox, sandbox.config_file()), expected_config);
    EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_before);
  }
}

// `b` is active, and its base URL ends in /b, so its proof goes to that route. --base-url
// overrides the URL, with its slash dropped, while the key stays `b`'s. refresh only reads: both
// files stay as they were.
TEST_F(AuthTest, Refresh) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<Reply> reply;
    std::string out;
    std::string err;
    std::string key;  // sent with the proof
  };
  const std::vector<Case> cases = {
      {"the active profile", {"auth", "refresh"}, std::nullopt,
       "Credentials for profile `b` are valid ({base}/b)\n", "", "tsk_b_key22"},
      {"--profile on refresh", {"auth", "refresh", "--profile", "a"}, std::nullopt,
       "Credentials for profile `a` are valid ({base})\n", "", "tsk_a_key11"},
      {"global --profile", {"--profile", "a", "auth", "refresh"}, std::nullopt,
       "Credentials for profile `a` are valid ({base})\n", "", "tsk_a_key11"},
      {"global --base-url", {"auth", "refresh", "--base-url", "{base}/"}, std::nullopt,
       "Credentials for profile `b` are valid ({base})\n", "", "tsk_b_key22"},
      {"key rejected", {"auth", "refresh", "--profile", "a"}, rejected_key(), "",
       "Error: API key was rejected by the server (authentication_error): invalid api key\n"
       "HTTP 401 Unauthorized\n"
       "{\"error\":{\"type\":\"authentication_error\",\"message\":\"invalid api key\"}}\n",
       "tsk_a_key11"},
      {"unknown profile", {"auth", "refresh", "--profile", "ghost"}, std::nullopt, "",
       "Error: resolve credentials for refresh\n\nCaused by:\n    unknown profile `ghost`\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService svc;
    const Reply reply = c.reply ? *c.reply : workspace_list_page();
    svc.on("GET", std::string(kWorkspacesPath), reply);
    // Both routes give the same reply, so a rejection applies whichever URL is proved.
    svc.on("GET", "/b" + std::string(kWorkspacesPath), reply);
    Cli sandbox;
    sandbox.login(svc.base_url(), "tsk_a_key11", "a");
    sandbox.login(svc.base_url() + "/b", "tsk_b_key22", "b");
    const auto config_before = contents(sandbox, sandbox.config_file());
    const auto credentials_before = contents(sandbox, sandbox.credentials_file());
    auto fill = [&](std::string s) { return with_base(std::move(s), svc.base_url()); };
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(fill(a));
    const RunResult got = sandbox.run(args);
    EXPECT_EQ(got.status, c.err.empty() ? 0 : 1) << got;
    EXPECT_EQ(got.out, fill(c.out));
    EXPECT_EQ(got.err, c.err);
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), c.key.empty() ? 0u : 1u);
    if (!c.key.empty()) { EXPECT_EQ(requests[0].header("authorization"), "Bearer " + c.key); }
    EXPECT_EQ(contents(sandbox, sandbox.config_file()), config_before);
    EXPECT_EQ(contents(sandbox, sandbox.credentials_file()), credentials_before);
  }
}

// Help texts exit 0 on standard output and are matched as substrings. Argument errors exit 2 with
// empty standard output.
TEST_F(AuthTest, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // substring ("" = empty)
    std::string err;  // substring ("" = empty)
  };
  const std::vector<Case> cases = {
      {{"auth", "--help"}, 0,
       "Commands:\n"
       "  login    Authenticate and store credentials for a profile\n"
       "  logout   Remove stored credentials for a profile\n"
       "  refresh  Validate credentials by calling the API\n"
       "  status   Show the active profile and masked credentials\n"
       "  switch   Switch the active profile\n",
       ""},
      {{"auth", "login", "--help"}, 0,
       "Authenticate and store credentials for a profile.\n\n"
       "Without `--api-key`, prompts at the terminal: first for the endpoint (global, China or a "
       "URL of your own), unless `--base-url`, the profile's stored base URL or "
       "TESSAVORIN_BASE_URL names one, then for the API key, which is not echoed. With "
       "`--api-key`, prompts for nothing; the endpoint is the one named that way, else the "
       "global one. The key is checked with one request before anything is stored.\n\n"
       "Usage: tessavorin auth login [OPTIONS]\n\n"
       "Options:\n"
       "      --api-key <API_KEY>    API key (`tsk_...`). Logs in without prompting: no endpoint "
       "choice, no key entry\n"
       "      --profile <PROFILE>    Profile to write (defaults to `default`)\n"
       "      --base-url <BASE_URL>  Base URL to store on the profile\n",
       ""},
      {{"auth", "logout", "--help"}, 0,
       "Remove stored credentials for a profile\n\nUsage: tessavorin auth logout [OPTIONS]\n\n"
       "Options:\n"
       "      --profile <PROFILE>    Profile to log out (defaults to the active profile)\n",
       ""},
      {{"auth", "refresh", "-h"}, 0,
       "      --profile <PROFILE>    Profile to refresh (defaults to the active profile)\n", ""},
      {{"auth", "status", "--help"}, 0,
       "Show the active profile and masked credentials.\n\n"
       "When credentials are present, also validates them against the API.\n",
       ""},
      {{"auth", "switch", "--help"}, 0,
       "Switch the active profile.\n\n"
       "Validates the target profile's credentials against the API before switching.\n\n"
       "Usage: tessavorin auth switch [OPTIONS] <PROFILE>\n\n"
       "Arguments:\n  <PROFILE>  ",
       ""},
      {{"auth", "switch"}, 2, "", "the following required arguments were not provided"},
      {{"auth", "switch", "a", "--profile", "b"}, 2, "", "unexpected argument '--profile'"},
      {{"auth", "logout", "--api-key", "k"}, 2, "", "unexpected argument '--api-key'"},
      {{"auth", "login", "--api-key", "a", "--api-key", "b"}, 2, "",
       "the argument '--api-key <API_KEY>' cannot be used multiple times"},
      {{"auth", "--profile", "p"}, 2, "", "'tessavorin auth' requires a subcommand"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Bracketing each argument makes empty or spaced arguments visible in the trace.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const RunResult got = run(c.args);
    EXPECT_EQ(got.status, c.status) << got;
    if (c.out.empty()) {
      EXPECT_EQ(got.out, "");
    } else {
      EXPECT_THAT(got.out, HasSubstr(c.out));
    }
    if (c.err.empty()) {
      EXPECT_EQ(got.err, "");
    } else {
      EXPECT_THAT(got.err, HasSubstr(c.err));
    }
  }
  // No help or usage run may send a request.
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
