// `opendata list` as users meet it: the one request it sends, the exact output, the error
// reports of every kind of failed reply, the connection handling and the trace log.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::Reply;
using tessavorin::testing::with_base;

// The logged-in key. Every listing must carry it as a Bearer token, and the trace log may show
// only its last four characters.
constexpr std::string_view kKey = "tsk_test_0123456789abcdef";
constexpr std::string_view kPath = "/api/v1/industry-opendata";

// One run of the CLI against a fresh fake service, with the expectations to check afterwards.
struct OpendataCase {
  std::string name;
  std::optional<Reply> reply = {};  // the reply to the listing; none: no route
  std::vector<std::string> args = {"opendata", "list"};
  // The expected exit status. The failure cases expect 1.
  int status = 0;
  // Standard output and error may contain `{base}`, which run_case replaces with the fake
  // service's URL before comparing.
  std::string out = {};
  std::string err = {};
  std::size_t requests = 1;  // listings the service must have received
  // Sets up the configuration; by default a login of the profile `default`.
  std::function<void(Cli&, const std::string&)> setup = {};
};

// Builds the service and logs in, runs the arguments, compares output after substituting the base
// URL, then checks every request received. The count must match exactly, and each request must be
// a body-less GET of kPath with the Bearer key.
void run_case(const OpendataCase& c) {
  SCOPED_TRACE(c.name);
  FakeService service;
  // With no reply, the service gets no route for the listing.
  if (c.reply) service.on("GET", std::string(kPath), *c.reply);
  Cli cli;
  const std::string base = service.base_url();
  // A case's setup replaces the default login entirely. An empty setup leaves the Cli logged out.
  if (c.setup) {
    c.setup(cli, base);
  } else {
    cli.login(base, std::string(kKey));
  }
  const auto got = cli.run(c.args);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out, with_base(c.out, base));
  EXPECT_EQ(got.err, with_base(c.err, base));
  // Requests are read only after the run ends, so every request the command sent is counted.
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), c.requests);
  for (const auto& sent : requests) {
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, kPath);
    EXPECT_EQ(sent.body, "");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + std::string(kKey));
  }
}

TEST(OpendataList, RequestAndOutput) {
  // Known members print first: id, then name and description. A null or absent name or description
  // prints nothing, as the second record shows. Unknown members follow, sorted by key, and keep
  // their null values, like `zeta`. Numbers take their shortest form: 1E+16 becomes 1e16,
  // 0.00000015 becomes 1.5e-7, 1e-05 becomes 0.00001, and 1.50 becomes 1.5.
  const std::vector<OpendataCase> cases = {
      {.name = "records print known members in order, unknown ones after them by key",
       .reply = Reply::envelope_text(R"([{"region":"eu","name":"Finance","id":"finance","alpha":{"b":1,"a":[2]},)"
                   R"("description":"Markets"},)"
                   R"({"id":"research/academic","description":null,"name":null},)"
                   R"({"id":"x","zeta":null}])"),
       .out = R"([
  {
    "id": "finance",
    "name": "Finance",
    "description": "Markets",
    "alpha": {
      "a": [
        2
      ],
      "b": 1
    },
    "region": "eu"
  },
  {
    "id": "research/academic"
  },
  {
    "id": "x",
    "zeta": null
  }
]
)"},
      {.name = "an empty list prints []", .reply = Reply::envelope_text("[]"), .out = "[]\n"},
      {.name = "numbers of kept members print in their shortest form",
       .reply = Reply::envelope_text(R"([{"id":"n","big":1E+16,"small":0.00000015,"tiny":1e-05,"rate":1.50,)"
                   R"("count":10}])"),
       .out = R"([
  {
    "id": "n",
    "big": 1e16,
    "count": 10,
    "rate": 1.5,
    "small": 1.5e-7,
    "tiny": 0.00001
  }
]
)"},
      {.name = "a global option after the subcommand",
       .reply = Reply::envelope_text(R"([{"id":"a"}])"),
       .args = {"opendata", "list", "--profile", "default"},
       .out = "[\n  {\n    \"id\": \"a\"\n  }\n]\n"},
  };
  // Each case gets its own service and Cli through run_case.
  for (const auto& c : cases) run_case(c);
}

// 100 MiB of JSON, sent a piece at a time so that the test never holds it whole.
Reply huge_reply() {
  // 1 << 20 is 1048576 bytes of '7'. With body_repeat at 100, the reply totals 100 MiB, well past
  // the 16 MiB limit.
  Reply reply = Reply::json(200, std::string(1 << 20, '7'));
  reply.body_repeat = 100;
  return reply;
}

// Each report is the context "list opendata", the cause, the HTTP status line, then the reply
// body. The base-URL hint appears for the 404 that is not an envelope but not for the 502. In an
// error detail, a `Password` value is replaced and the body's keys print sorted. Control
// characters print escaped, never raw. The 100 MiB reply is refused without being read in full.
// With no login, nothing is sent.
TEST(OpendataList, FailedReplies) {
  const std::string hint =
      "    hint: this does not look like the Tessavorin API; check the base URL (`tessavorin "
      "auth status` shows it). It normally ends in `/openapi/tessavorin`, e.g. "
      "https://api.tessavorin.com/openapi/tessavorin\n";
  const std::vector<OpendataCase> cases = {
      {.name = "a record without id fails the whole list and prints nothing",
       .reply = Reply::envelope_text(R"([{"id":"a"},{"name":"b"}])"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    unexpected API data from {base}/api/v1/industry-opendata: missing field `id`\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":[{\"id\":\"a\"},{\"name\":\"b\"}]}\n"},
      {.name = "a member given twice inside data",
       .reply = Reply::envelope_text(R"([{"id":"a","id":"b"}])"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    unexpected API data from {base}/api/v1/industry-opendata: duplicate field "
              "`id`\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":[{\"id\":\"a\",\"id\":\"b\"}]}\n"},
      {.name = "data that is an object instead of a list",
       .reply = Reply::envelope_text(R"({"id":"a"})"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    unexpected API data from {base}/api/v1/industry-opendata: invalid type: map, "
              "expected a sequence\n"
              "    HTTP 200 OK\n"
              "    {\"success\":true,\"data\":{\"id\":\"a\"}}\n"},
      {.name = "an error envelope",
       .reply = Reply::api_error(403, "FORBIDDEN", "no access"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    no access [FORBIDDEN]\n"
              "    HTTP 403 Forbidden\n"
              "    {\"success\":false,\"error_code\":\"FORBIDDEN\",\"message\":\"no access\","
              "\"data\":null}\n"},
      {.name = "an authentication failure",
       .reply = Reply::json(401, R"({"error":{"type":"invalid_request","message":"bad key"}})"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    API key was rejected by the server (invalid_request): bad key\n"
              "    HTTP 401 Unauthorized\n"
              "    {\"error\":{\"type\":\"invalid_request\",\"message\":\"bad key\"}}\n"},
      {.name = "a reply that is not an envelope, with the base-URL hint",
       .reply = Reply::json(404, "<html>nope</html>"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    unexpected response from {base}/api/v1/industry-opendata (expected "
              "Tessavorin API envelope with `success`; JSON error: expected value at line 1 "
              "column 1)\n" +
              hint +
              "    HTTP 404 Not Found\n"
              "    <html>nope</html>\n"},
      {.name = "a server error that is not an envelope, without the hint",
       .reply = Reply::json(502, "bad gateway"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    unexpected response from {base}/api/v1/industry-opendata (expected "
              "Tessavorin API envelope with `success`; JSON error: expected value at line 1 "
              "column 1)\n"
              "    HTTP 502 Bad Gateway\n"
              "    bad gateway\n"},
      {.name = "a secret in an error body is redacted in the detail",
       .reply = Reply::json(
           400, R"({"success":false,"message":"bad","data":{"Password":"hunter2","x":1}})"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    bad\n"
              "    HTTP 400 Bad Request\n"
              "    {\"data\":{\"Password\":\"REDACTED\",\"x\":1},\"message\":\"bad\","
              "\"success\":false}\n"},
      {.name = "control characters the service sends are shown escaped",
       .reply = Reply::api_error(400, "E\x1b[2J\x07", "bad\x1b]0;pwned\x07 \x7f\xc2\x9b" "2J"),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              R"(    bad\u{1b}]0;pwned\u{7} \u{7f}\u{9b}2J [E\u{1b}[2J\u{7}])" "\n"
              "    HTTP 400 Bad Request\n"
              R"(    {"success":false,"error_code":"E\u001b[2J\u0007",)"
              R"("message":"bad\u001b]0;pwned\u0007 \u{7f}\u{9b}2J","data":null})" "\n"},
      {.name = "a 100 MiB reply is refused unread",
       .reply = huge_reply(),
       .status = 1,
       .err = "Error: list opendata\n\nCaused by:\n"
              "    request to Tessavorin API failed: the reply body exceeds the 16 MiB limit "
              "for JSON replies\n"},
      {.name = "not logged in: no request",
       .reply = Reply::envelope_text("[]"),
       .status = 1,
       .err = "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n",
       .requests = 0,
       .setup = [](Cli&, const std::string&) {}},
  };
  // Every case expects one listing, except the logged-out case, which sets requests to 0.
  for (const auto& c : cases) run_case(c);
}

// Argument errors exit with 2, print nothing on standard output, and must contain the given
// fragment of standard error. No service is needed, because nothing is sent.
TEST(OpendataList, UsageErrors) {
  struct Refusal {
    std::vector<std::string> args;
    std::string err;  // a piece of standard error
  };
  const Refusal cases[] = {
      // The group alone shows its help, with the whole about of `list`.
      {{"opendata"},
       "Usage: tessavorin opendata [OPTIONS] <COMMAND>\n\nCommands:\n"
       "  list  List the opendata collections a project can draw on. The `id` is what `project "
       "create|update --opendata-ids` accepts\n"},
      {{"opendata", "--profile", "p"}, "'tessavorin opendata' requires a subcommand"},
      {{"opendata", "list", "extra"}, "unexpected argument 'extra' found"},
      {{"opendata", "list", "--page-size", "5"}, "unexpected argument '--page-size' found"},
  };
  for (const auto& c : cases) {
    // The last argument labels the case in failure messages.
    SCOPED_TRACE(c.args.back());
    Cli cli;
    const auto got = cli.run(c.args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
  }
}

// A port on 127.0.0.1 where nothing listens (bound once by the kernel's choice, then freed).
int unused_port() {
  // Binds port 0 on loopback so the kernel picks a free port, reads the choice back, then closes
  // the socket so that nothing listens there.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port is stored in network byte order, so it is converted before the caller formats it.
  return ntohs(addr.sin_port);
}

TEST(OpendataList, ConnectionFailures) {
  {
    SCOPED_TRACE("a refused connection is not retried");
    Cli cli;
    const std::string port = std::to_string(unused_port());
    cli.login("http://127.0.0.1:" + port, std::string(kKey));
    // At debug level every retry would be logged before its wait.
    const auto got = cli.run({"-vv", "opendata", "list"});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    // The cause chain is numbered: first the client's own message, then the connection error
    // naming the port.
    EXPECT_NE(got.err.find("Error: list opendata\n\nCaused by:\n"
                           "    0: could not connect to Tessavorin API; check your network and "
                           "base URL\n"
                           "    1: Failed to connect to 127.0.0.1 port " +
                           port),
              std::string::npos)
        << got.err;
    EXPECT_TRUE(got.err.ends_with("Couldn't connect to server\n")) << got.err;
    // At -vv a retry would log "retrying". Its absence shows the refused connection was tried
    // once.
    EXPECT_EQ(got.err.find("retrying"), std::string::npos) << got.err;
  }
  {
    SCOPED_TRACE("a connection dropped after the request is not sent again");
    // The service closes the connection after reading the request, without replying.
    Reply drop;
    drop.drop = true;
    // run_case expects the default single listing, so the dropped request must not have been sent
    // again.
    run_case({.name = "drop",
              .reply = drop,
              .status = 1,
              .err = "Error: list opendata\n\nCaused by:\n"
                     "    request to Tessavorin API failed: Empty reply from server\n"});
  }
}

// At -vvv the request and response are logged to standard error. There, the key is masked to its
// last four characters, the signature query value is replaced, and an `appSecret` object is
// replaced whole. Standard output still carries the data unchanged.
TEST(OpendataList, TraceLogHidesSecrets) {
  FakeService service;
  service.on("GET", std::string(kPath),
             Reply::envelope_text(R"([{"id":"a","appSecret":{"k":"s3cr3t-value"},)"
                R"("download":"https://bucket.example/o?X-Amz-Signature=deadbeef&X-Amz-Date=1"}])"));
  Cli cli;
  cli.login(service.base_url(), std::string(kKey));
  const auto got = cli.run({"-vvv", "opendata", "list"});
  ASSERT_EQ(got.status, 0) << got.err;
  // The output is the service's data as sent; only the log is redacted.
  EXPECT_NE(got.out.find("s3cr3t-value"), std::string::npos);
  EXPECT_NE(got.err.find("HTTP request"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("HTTP response"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find(R"("authorization": "Bearer ******cdef")"), std::string::npos)
      << got.err;
  EXPECT_NE(got.err.find("X-Amz-Signature=REDACTED&X-Amz-Date=1"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find(R"("appSecret":"REDACTED")"), std::string::npos) << got.err;
  // None of these pieces may appear anywhere in the log. "0123456789ab" is the part of kKey that
  // masking must hide.
  for (const char* secret : {"0123456789ab", "s3cr3t-value", "deadbeef"}) {
    EXPECT_EQ(got.err.find(secret), std::string::npos) << secret << "\n" << got.err;
  }
}

}  // namespace
