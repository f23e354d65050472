// Checks of the test harness itself, where it could otherwise lie to every test built on it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"

namespace {

using namespace tessavorin::testing;
using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::Not;

// A bare TCP client, so the bytes on the wire are exactly the ones the test wrote.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~RawClient() { close(fd_); }

  void send_text(std::string_view text) const {
    // A short or failed send fails the test; the ASSERT inside this helper returns only from the
    // helper, not from the calling test.
    ASSERT_EQ(::send(fd_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  }

  // Reads what arrives within `wait`; sets `closed` when the peer closed the connection.
  std::string receive(milliseconds wait, bool* closed = nullptr) const {
    std::string got;
    auto deadline = steady_clock::now() + wait;
    for (;;) {
      // The time left is recomputed on each pass, so many small arrivals cannot stretch the total
      // wait past `wait`.
      auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      // A poll timeout or error ends the read with what has arrived so far and leaves `closed`
      // untouched; only recv can report a close.
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return got;
      char buf[4096];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // Zero means the peer shut down in order and a negative count is a read error; both are
      // reported as a close.
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        return got;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Reads until `text` has arrived (or a timeout), returning everything read.
  std::string receive_until(std::string_view text, milliseconds wait = milliseconds(5000)) const {
    std::string got;
    auto deadline = steady_clock::now() + wait;
    // Polls in 20 ms slices so a close is noticed soon; the loop ends on the text, the deadline or
    // a close, and may run past the deadline by one slice.
    while (got.find(text) == std::string::npos && steady_clock::now() < deadline) {
      bool closed = false;
      got += receive(milliseconds(20), &closed);
      if (closed) break;
    }
    return got;
  }

 private:
  int fd_ = -1;
};

// A GET to a path registered only for POST gets a 404 with a NOT_FOUND body, so routes match on
// method as well as path; that unmatched request is still recorded, which is why three requests
// are awaited below.
TEST(FakeService, RecordsTargetQueryHeadersAndBodiesAsSent) {
  FakeService service;
  service.on("POST", "/p", Reply::envelope({{"id", 1}}));
  RawClient client(service.port());
  // The same header appears twice with different case, to check case-blind lookup and that repeats
  // are kept.
  client.send_text(
      "GET /p?a=1+2&b=%2F HTTP/1.1\r\nHost: x\r\nX-Mixed-Case: v1\r\nx-mixed-case: v2\r\n\r\n");
  EXPECT_THAT(client.receive_until("\"NOT_FOUND\""), HasSubstr("HTTP/1.1 404 Not Found\r\n"));
  // Two requests go out in one write, one framed by Content-Length and one chunked with a chunk
  // extension, so the service must split pipelined input by its own framing.
  client.send_text(
      "POST /p?q HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\n{\"a\":[1]}"
      "POST /p HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3;ext=1\r\n{\"b\r\n4\r\n\":2}\r\n0\r\n\r\n");
  ASSERT_TRUE(service.wait_for_requests(3));
  // The envelope wraps the data as {"success":true,"data":...}; that body is 32 bytes, hence the
  // Content-Length.
  EXPECT_THAT(client.receive_until("{\"id\":1}}"),
              HasSubstr("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Content-Length: 32\r\n\r\n{\"success\":true,\"data\":{\"id\":1}}"));

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/p?a=1+2&b=%2F");
  EXPECT_EQ(requests[0].path, "/p");
  EXPECT_EQ(requests[0].query, "a=1+2&b=%2F");
  // Lookup ignores case and returns the first of repeated values, while header_count counts every
  // copy.
  EXPECT_EQ(requests[0].header("X-MIXED-CASE"), "v1");
  EXPECT_EQ(requests[0].header_count("x-mixed-case"), 2u);
  // A header that was never sent reads as nullopt, not as an empty string.
  EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
  EXPECT_EQ(requests[1].target, "/p?q");
  EXPECT_EQ(requests[1].query, "q");
  EXPECT_EQ(requests[1].json(), nlohmann::ordered_json::parse(R"({"a":[1]})"));
  // Chunk sizes are hex: 3 bytes plus 4 bytes rebuild the 7-byte body, and the `;ext=1` extension
  // is dropped.
  EXPECT_EQ(requests[2].body, R"({"b":2})");
  // All on one kept-alive connection.
  EXPECT_EQ(service.connection_count(), 1u);
  // The third request on the only connection carries 1, so connections are numbered from 1.
  EXPECT_EQ(requests[2].connection, 1u);
}

// Two replies on one route form a queue: requests take them in order, and the last one keeps being
// served once the others are used up.
TEST(FakeService, ServesQueuedRepliesInOrderThenRepeatsTheLast) {
  FakeService service;
  service.on("GET", "/r", Reply::json(500, "first"));
  service.on("GET", "/r", Reply::json(200, "second"));
  RawClient client(service.port());
  std::string got;
  for (int i = 0; i < 3; ++i) {
    client.send_text("GET /r HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waiting for each reply's body before the next send keeps the three responses from
    // overlapping in `got`.
    got += client.receive_until(i == 0 ? "first" : "second");
  }
  EXPECT_THAT(got, ::testing::MatchesRegex("HTTP/1.1 500 .*first.*HTTP/1.1 200 .*second.*"
                                           "HTTP/1.1 200 .*second"));
}

TEST(FakeService, ChunksArriveSeparatelyAfterTheirDelays) {
  FakeService service;
  // The second chunk comes long after the bound on the first, so a loaded machine cannot blur
  // "sent at once" with "sent after its delay".
  service.on("GET", "/s",
             Reply::sse({{milliseconds(0), "data: a\n\n"}, {milliseconds(4000), "data: b\n\n"}}));
  RawClient client(service.port());
  auto start = steady_clock::now();
  client.send_text("GET /s HTTP/1.1\r\nHost: x\r\n\r\n");
  // The trailing CRLF closes the first chunk's framing, so the read stops once that whole chunk is
  // in.
  std::string first = client.receive_until("data: a\n\n\r\n");
  auto first_at = steady_clock::now() - start;
  EXPECT_THAT(first, HasSubstr("Transfer-Encoding: chunked\r\n"));
  EXPECT_THAT(first, HasSubstr("Content-Type: text/event-stream\r\n"));
  // 9 is the hex size of the nine-byte "data: a" event with its two newlines, and the chunk
  // follows straight after the header block.
  EXPECT_THAT(first, HasSubstr("\r\n\r\n9\r\ndata: a\n\n\r\n"));
  EXPECT_THAT(first, Not(HasSubstr("data: b")));
  // 3000 ms leaves room for a slow start while staying well under the second chunk's 4000 ms
  // delay.
  EXPECT_LT(first_at, milliseconds(3000));
  // The zero-size chunk ends the stream; the long wait covers the 4 s delay on a loaded machine.
  std::string rest = client.receive_until("0\r\n\r\n", milliseconds(15000));
  EXPECT_GE(steady_clock::now() - start, milliseconds(4000));
  // Exact equality proves that nothing of the first chunk is sent again and that the stream ends
  // right after the second.
  EXPECT_EQ(rest, "9\r\ndata: b\n\n\r\n0\r\n\r\n");
}

// Each case gets its own service and connection, and the client reads until the peer closes, so
// `want` is the whole byte stream before the close.
TEST(FakeService, DropCutAndRawEndTheConnectionAsScripted) {
  struct Case {
    const char* name;
    Reply reply;
    std::string want;  // every byte the client receives before the close
  };
  Reply cut = Reply::sse({{milliseconds(0), "data: x\n\n"}});
  // `cut` sends the head and the first chunk, then closes without the zero-size terminating chunk.
  cut.cut = true;
  Reply drop;
  // `drop` closes the connection after a short delay without writing anything.
  drop.drop = true;
  drop.head_delay = milliseconds(50);
  Reply raw;
  // `raw` bytes go out verbatim: the head promises 10 body bytes but only 5 follow before the
  // close.
  raw.raw = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort";
  std::vector<Case> cases = {
      {"drop", drop, ""},
      {"cut", cut,
       "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
       "Connection: close\r\n\r\n9\r\ndata: x\n\n\r\n"},
      {"raw", raw, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
  };
  for (const auto& c : cases) {
    FakeService service;
    service.on("POST", "/x", c.reply);
    RawClient client(service.port());
    client.send_text("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
    bool closed = false;
    std::string got = client.receive(milliseconds(10000), &closed);
    EXPECT_TRUE(closed) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    // The request is recorded in full even when its reply is dropped or cut.
    ASSERT_EQ(service.requests().size(), 1u) << c.name;
    EXPECT_EQ(service.requests()[0].body, "{}") << c.name;
  }
}

TEST(FakeService, AnswersExpectContinueBeforeTheBody) {
  FakeService service;
  service.on("PUT", "/u", Reply::json(200, "{}"));
  RawClient client(service.port());
  client.send_text("PUT /u HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
  // The interim reply must come while the body is still unsent, and exact equality shows nothing
  // else arrived with it.
  EXPECT_EQ(client.receive_until("\r\n\r\n", milliseconds(10000)), "HTTP/1.1 100 Continue\r\n\r\n");
  client.send_text("abc");
  EXPECT_THAT(client.receive_until("{}"), HasSubstr("HTTP/1.1 200 OK"));
  EXPECT_TRUE(service.wait_for_requests(1, milliseconds(10000)));
  EXPECT_EQ(service.requests()[0].body, "abc");
}

// Leaving the block destroys the client and then the service; the service must stop even though a
// 60 s reply delay is pending.
TEST(FakeService, StopsWhileAReplyIsStillDelayed) {
  auto start = steady_clock::now();
  {
    FakeService service;
    Reply slow = Reply::json(200, "{}");
    slow.head_delay = milliseconds(60000);
    service.on("GET", "/slow", slow);
    RawClient client(service.port());
    client.send_text("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waiting for the request first makes sure the delay is already underway when the stop comes.
    ASSERT_TRUE(service.wait_for_requests(1, milliseconds(10000)));
  }
  // Far below the reply's delay: the stop cut it short.
  EXPECT_LT(steady_clock::now() - start, milliseconds(20000));
}

// The program talks through libcurl; the curl tool, when installed, shows that the service
// keeps a connection alive across requests, answers Expect: 100-continue and streams chunks.
TEST(FakeService, ServesCurlOnOneConnection) {
  // The test is skipped, not failed, when curl is not installed at that path.
  if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/curl";
  FakeService service;
  service.on("POST", "/up", Reply::envelope("stored"));
  service.on("GET", "/events", Reply::sse({{milliseconds(0), "data: 1\n\n"},
                                           {milliseconds(50), "data: 2\n\n"}}));
  Cli cli;
  // The 200000-byte body is written into the run's working directory, where curl runs and finds it
  // through `@big`.
  cli.write_file("big", std::string(200000, 'b'));
  RunOptions options;
  options.program = "/usr/bin/curl";
  // Without the service's "100 Continue" curl would wait 30 s and the run would time out.
  options.args = {"-sS", "--http1.1", "-H", "Expect: 100-continue", "--expect100-timeout", "30",
                  "--data-binary", "@big",
                  service.base_url() + "/up?x=a%20b+c", "--next", "-sS",
                  service.base_url() + "/events"};
  options.timeout = milliseconds(20000);
  RunResult got = cli.run_with(options);
  // Status 0, both bodies back to back on standard output, and an empty standard error because -sS
  // prints only errors.
  EXPECT_EQ(got, (RunResult{0, "{\"success\":true,\"data\":\"stored\"}data: 1\n\ndata: 2\n\n", ""}));
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/up?x=a%20b+c");
  EXPECT_EQ(requests[0].body.size(), 200000u);
  EXPECT_EQ(requests[1].path, "/events");
  // One connection for both requests shows the service kept it alive.
  EXPECT_EQ(service.connection_count(), 1u);
}

// Builds run options for /bin/sh -c with the script and the bytes to feed its standard input; all
// other options keep their defaults.
RunOptions shell(std::string script, std::string stdin_data = {}) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  options.stdin_data = std::move(stdin_data);
  return options;
}

TEST(Cli, ReportsExitStatusAndBothStreams) {
  Cli cli;
  struct Case {
    std::string script, stdin_data;
    RunResult want;
  };
  // A death by signal is reported as 128 plus the signal number, and the child's working directory
  // is the run's work_dir.
  std::vector<Case> cases = {
      {"echo out; echo err >&2; exit 3", "", {3, "out\n", "err\n"}},
      {"printf x", "", {0, "x", ""}},
      {"kill -TERM $$", "", {128 + SIGTERM, "", ""}},
      {"cat; echo done >&2", "typed\nline", {0, "typed\nline", "done\n"}},
      {"pwd", "", {0, cli.work_dir().string() + "\n", ""}},
  };
  for (const auto& c : cases) {
    RunResult got = cli.run_with(shell(c.script, c.stdin_data));
    EXPECT_EQ(got.status, c.want.status) << c.script << "\n" << got;
    EXPECT_EQ(got.out, c.want.out) << c.script;
    EXPECT_EQ(got.err, c.want.err) << c.script;
  }
}

TEST(Cli, LargeInputAndOutputsDoNotDeadlock) {
  Cli cli;
  // 3 << 20 is 3 MiB, far more than a pipe buffer typically holds, so the harness must drain both
  // outputs while it writes the input.
  std::string input(3 << 20, 'i');
  // Both outputs are filled while the input is still being written.
  RunResult got = cli.run_with(shell("tee /dev/stderr", input));
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out.size(), input.size());
  EXPECT_EQ(got.err.size(), input.size());
}

TEST(Cli, EnvironmentIsBuiltFromScratch) {
  // Variables set in the parent that must not reach the child: a key, proxy settings in both
  // letter cases, and a color switch.
  setenv("TESSAVORIN_API_KEY", "parent-secret", 1);
  setenv("HTTP_PROXY", "http://proxy.invalid:1", 1);
  setenv("https_proxy", "http://proxy.invalid:1", 1);
  setenv("NO_COLOR", "1", 1);
  Cli cli;
  cli.set_env("TESSAVORIN_WORKSPACE", "ws_1");
  cli.set_env("GONE", "x");
  // Setting and then unsetting drops the variable entirely.
  cli.unset_env("GONE");
  RunOptions options = shell("env | sort");
  // Per-run entries add to the built environment, and a nullopt value removes one, here the
  // default LANG.
  options.env = {{"EXTRA", "1"}, {"LANG", std::nullopt}};
  RunResult got = cli.run_with(options);
  // The parent's variables are removed right after the run, before any ASSERT below could end the
  // test and leave them set.
  unsetenv("TESSAVORIN_API_KEY");
  unsetenv("HTTP_PROXY");
  unsetenv("https_proxy");
  unsetenv("NO_COLOR");

  ASSERT_EQ(got.status, 0) << got;
  std::vector<std::string> lines;
  // Splits the output on newlines; env ends each entry with one, so no final partial line is lost.
  for (std::size_t start = 0, end; (end = got.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string line = got.out.substr(start, end - start);
    // The shell adds a few variables of its own.
    if (!line.starts_with("PWD=") && !line.starts_with("SHLVL=") && !line.starts_with("_=") &&
        !line.starts_with("OLDPWD=")) {
      lines.push_back(line);
    }
  }
  // Only these and the sanitizer options may reach the child; PATH is passed through from the
  // parent.
  std::vector<std::string> want = {
      "EXTRA=1",
      "HOME=" + cli.home().string(),
      "PATH=" + std::string(std::getenv("PATH")),
      "TESSAVORIN_CONFIG_DIR=" + cli.config_dir().string(),
      "TESSAVORIN_WORKSPACE=ws_1",
  };
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) want.push_back(std::string(name) + "=" + value);
  }
  // Sorted because the sanitizer entries are appended after the fixed list and `sort` ordered the
  // child's output.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want);
  // Without the nullopt override the child gets LANG=C.UTF-8.
  EXPECT_EQ(cli.run_with(shell("echo $LANG")).out, "C.UTF-8\n");
}

// The config directory defaults to root/config and is not created up front; the config variable
// set empty falls back to home/.tessavorin, and a relative value is taken from the work directory.
TEST(Cli, ConfigDirFollowsTheEnvironment) {
  Cli cli;
  EXPECT_EQ(cli.config_dir(), cli.root() / "config");
  EXPECT_FALSE(std::filesystem::exists(cli.config_dir()));
  cli.set_env("TESSAVORIN_CONFIG_DIR", "");
  EXPECT_EQ(cli.config_dir(), cli.home() / ".tessavorin");
  cli.set_env("TESSAVORIN_CONFIG_DIR", "rel");
  EXPECT_EQ(cli.config_dir(), cli.work_dir() / "rel");
}

TEST(Cli, ClosedAndBrokenStreams) {
  struct Case {
    const char* name;
    bool close_stdin;
    StdoutMode stdout_mode;
    std::string script;
    std::string want_err;
  };
  // `exec 3<&0` fails exactly when descriptor 0 is closed; `echo` fails on a closed or broken
  // standard output (the child gets SIGPIPE back at its default, so a subshell dies of it).
  std::vector<Case> cases = {
      {"stdin closed", true, StdoutMode::capture,
       "if (exec 3<&0) 2>/dev/null; then echo open >&2; else echo closed >&2; fi", "closed\n"},
      {"stdin open", false, StdoutMode::capture,
       "if (exec 3<&0) 2>/dev/null; then echo open >&2; else echo closed >&2; fi", "open\n"},
      {"stdout closed", false, StdoutMode::closed,
       "if (echo x) 2>/dev/null; then echo open >&2; else echo closed >&2; fi", "closed\n"},
      {"stdout broken", false, StdoutMode::broken_pipe, "(echo x); echo $? >&2",
       std::to_string(128 + SIGPIPE) + "\n"},
  };
  Cli cli;
  for (const auto& c : cases) {
    RunOptions options = shell(c.script);
    options.close_stdin = c.close_stdin;
    options.stdout_mode = c.stdout_mode;
    RunResult got = cli.run_with(options);
    EXPECT_EQ(got.err, c.want_err) << c.name << "\n" << got;
    // Standard output is empty in every case: it is closed or broken, or the script writes only to
    // standard error.
    EXPECT_EQ(got.out, "") << c.name;
  }
}

// The timeout must kill the whole process group, so the background sleep dies too, and must report
// itself as one test failure, which the fake reporter catches so this test can check it.
TEST(Cli, TimeoutKillsTheProcessGroupAndFailsTheTest) {
  Cli cli;
  RunOptions options = shell("sleep 30 & sleep 30; echo never");
  options.timeout = milliseconds(300);
  ::testing::TestPartResultArray failures;
  RunResult got;
  auto start = steady_clock::now();
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    got = cli.run_with(options);
  }
  // The background sleep holds the output pipes too; the run must not wait for its 30 s.
  EXPECT_LT(steady_clock::now() - start, milliseconds(15000));
  // SIGKILL shows as 128 plus its number, like any other death by signal.
  EXPECT_EQ(got.status, 128 + SIGKILL);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_THAT(failures.GetTestPartResult(0).message(), HasSubstr("timed out after 300 ms"));
}

// A program that cannot be started turns into a test failure, caught here so it can be checked.
TEST(Cli, MissingProgramFailsTheTest) {
  Cli cli;
  RunOptions options;
  options.program = "/nonexistent/tessavorin";
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    cli.run_with(options);
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_THAT(failures.GetTestPartResult(0).message(), HasSubstr("cannot start"));
}

// The first login, with no profile name, writes the default profile; the second names "a b", sets
// its workspace and becomes the active profile, and the name with a space is quoted as a TOML key.
TEST(Cli, LoginWritesBothFilesInTheProgramsShape) {
  Cli cli;
  cli.login("http://127.0.0.1:1", "tsk_b");
  cli.login("http://127.0.0.1:2", "tsk_a", "a b", "ws_9");
  EXPECT_EQ(cli.read_file(cli.config_file()),
            "active_profile = \"a b\"\n"
            "\n"
            "[profiles.\"a b\"]\n"
            "base_url = \"http://127.0.0.1:2\"\n"
            "workspace = \"ws_9\"\n"
            "\n"
            "[profiles.default]\n"
            "base_url = \"http://127.0.0.1:1\"\n");
  EXPECT_EQ(cli.read_file(cli.credentials_file()),
            "[profiles.\"a b\"]\n"
            "api_key = \"tsk_a\"\n"
            "login_method = \"api_key\"\n"
            "\n"
            "[profiles.default]\n"
            "api_key = \"tsk_b\"\n"
            "login_method = \"api_key\"\n");
  struct stat st {};
  ASSERT_EQ(stat(cli.credentials_file().c_str(), &st), 0);
  // The credentials file holding the keys is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Cli, TemporaryDirectoryIsRemoved) {
  std::filesystem::path root;
  {
    Cli cli;
    root = cli.root();
    // The file and its directory both lose all permissions, so removal must cope with an
    // unreadable, unsearchable directory.
    cli.write_file("sub/locked/file", "x", std::filesystem::perms::none);
    std::filesystem::permissions(cli.work_dir() / "sub" / "locked", std::filesystem::perms::none);
    EXPECT_TRUE(std::filesystem::exists(cli.home()));
  }
  // Destroying the Cli removes its root directory.
  EXPECT_FALSE(std::filesystem::exists(root));
}

RunOptions pty_shell(std::string script) {
  RunOptions options = shell(std::move(script));
  options.timeout = milliseconds(10000);
  return options;
}

TEST(PtySession, PromptOnTheTerminalOutputOnThePipe) {
  Cli cli;
  // The script exits 9 unless standard input and standard error are the terminal and standard
  // output is not, so wrong wiring shows up as status 9.
  PtySession session(cli, pty_shell("test -t 0 && test -t 2 && ! test -t 1 || exit 9;"
                                    "printf 'name? ' >&2; read x; echo \"got $x\"; echo $TERM"));
  // The prompt goes to standard error, which is the terminal, so wait_for sees it before the input
  // is typed.
  ASSERT_TRUE(session.wait_for("name? "));
  session.send("abc");
  session.send(keys::kEnter);
  PtyResult got = session.finish();
  EXPECT_EQ(got.status, 0) << got;
  EXPECT_EQ(got.out, "got abc\nxterm-256color\n");
  EXPECT_THAT(got.transcript, HasSubstr("name? abc"));  // the line discipline echoes the keys
  // What the script prints on standard output goes to the pipe, never into the terminal
  // transcript.
  EXPECT_THAT(got.transcript, Not(HasSubstr("got")));
}

TEST(PtySession, CtrlCInterruptsTheForegroundProgram) {
  Cli cli;
  PtySession session(cli, pty_shell("printf 'ready' >&2; read x; echo not-reached"));
  ASSERT_TRUE(session.wait_for("ready"));
  // Ctrl-C through the terminal sends SIGINT to the foreground program, which dies before it
  // reaches its echo.
  session.send(keys::kCtrlC);
  PtyResult got = session.finish();
  EXPECT_EQ(got.status, 128 + SIGINT) << got;
  EXPECT_EQ(got.out, "");
}

TEST(PtySession, WaitsFollowTheScreenInOrderAndFailWhenTheTextNeverComes) {
  Cli cli;
  PtySession session(cli, pty_shell("printf 'one two one' >&2"));
  // Each wait_for moves past the text it found, so the third call matches the second "one" and a
  // fourth call has nothing left to match.
  EXPECT_TRUE(session.wait_for("one"));
  EXPECT_TRUE(session.wait_for("two"));
  EXPECT_TRUE(session.wait_for("one"));
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The failed wait is reported once as a test failure after its 300 ms, and the fake reporter
    // catches it.
    EXPECT_FALSE(session.wait_for("one", milliseconds(300)));
  }
  EXPECT_EQ(failures.size(), 1);
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
