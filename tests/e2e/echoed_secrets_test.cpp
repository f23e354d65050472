// Secrets a peer repeats back: the API key, a database password or a bot credential quoted by
// the service, a gateway or a proxy, and pre-signed storage links, never show whole on standard
// error, at any verbosity; short values that cannot be told from ordinary words leave the text
// as it is. Standard output keeps what the service sent.

#include <gmock/gmock.h>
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

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::Ms;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using tessavorin::testing::with_base;

constexpr const char* kKey = "tsk_live_9f8e7d6c5b4a";
constexpr const char* kWorkspaces = "/api/v3/workspaces";

Reply reply(int status, tessavorin::testing::Headers headers, std::string body) {
  Reply r;
  r.status = status;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// The API key of the run, quoted back in each of the places a reply can carry it.
// `args`, with -vvv when `traced`: every case runs plain and with requests and replies traced.
std::vector<std::string> traced_if(std::vector<std::string> args, bool traced) {
  if (traced) args.push_back("-vvv");
  return args;
}

TEST(EchoedSecrets, TheApiKeyNeverShowsOnStandardError) {
  struct Case {
    std::string name;
    Reply reply;
    std::string err;  // standard error without the trace lines
  };
  const std::vector<Case> cases = {
      {"an authentication error quoting it",
       Reply::json(401, std::string(R"({"error":{"type":"authentication_error","message":"bad key )") +
                            kKey + R"("}})"),
       "Error: list workspaces\n\nCaused by:\n"
       "    API key was rejected by the server (authentication_error): bad key REDACTED\n"
       "    HTTP 401 Unauthorized\n"
       "    {\"error\":{\"type\":\"authentication_error\",\"message\":\"bad key REDACTED\"}}\n"},
      {"an envelope message quoting it",
       Reply::api_error(403, "FORBIDDEN",
                        std::string("key ") + kKey + " is not allowed from this IP"),
       "Error: list workspaces\n\nCaused by:\n"
       "    key REDACTED is not allowed from this IP [FORBIDDEN]\n"
       "    HTTP 403 Forbidden\n"
       "    {\"success\":false,\"error_code\":\"FORBIDDEN\",\"message\":\"key REDACTED is not "
       "allowed from this IP\",\"data\":null}\n"},
      {"a proxy's text body quoting the header",
       reply(502, {{"Content-Type", "text/plain"}},
             std::string("proxy saw Authorization: Bearer ") + kKey),
       "Error: list workspaces\n\nCaused by:\n"
       "    unexpected response from {base}/api/v3/workspaces (expected Tessavorin API envelope "
       "with `success`; JSON error: expected value at line 1 column 1)\n"
       "    HTTP 502 Bad Gateway\n"
       "    proxy saw Authorization: Bearer REDACTED\n"},
  };
  // The key from the credentials file and from the environment; plain and traced.
  for (const bool from_env : {false, true}) {
    for (const bool traced : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (from_env ? ", key from the environment" : ", stored key") +
                     (traced ? ", -vvv" : ""));
        FakeService service;
        service.on("GET", kWorkspaces, c.reply);
        Cli cli;
        cli.login(service.base_url(), from_env ? " " : kKey);
        RunOptions options;
        options.args = traced_if({"workspace", "list"}, traced);
        if (from_env) options.env = {{"TESSAVORIN_API_KEY", kKey}};
        const auto got = cli.run_with(options);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_THAT(got.err, Not(HasSubstr(kKey)));
        if (traced) {
          // The request's header shows only the key's last characters; the reply is redacted.
          EXPECT_THAT(got.err, HasSubstr("\"authorization\": \"Bearer ******5b4a\""));
          EXPECT_THAT(got.err, HasSubstr("HTTP response"));
          EXPECT_THAT(got.err, HasSubstr(with_base(c.err, service.base_url())));
        } else {
          EXPECT_EQ(got.err, with_base(c.err, service.base_url()));
        }
        ASSERT_EQ(service.requests().size(), 1u);
        EXPECT_EQ(service.requests()[0].header("authorization"),
                  std::string("Bearer ") + kKey);
      }
    }
  }
}

// The key typed to `auth login` is refused by a service that quotes it.
TEST(EchoedSecrets, ALoginKeyRefusedWithAQuoteStaysHidden) {
  FakeService service;
  service.on("GET", kWorkspaces,
             Reply::api_error(401, "UNAUTHORIZED", std::string("unknown key ") + kKey));
  Cli cli;
  const auto got =
      cli.run({"auth", "login", "--api-key", kKey, "--base-url", service.base_url(), "-vvv"});
  EXPECT_EQ(got.status, 1);
  EXPECT_THAT(got.err, HasSubstr("unknown key REDACTED"));
  EXPECT_THAT(got.err, Not(HasSubstr(kKey)));
  ASSERT_EQ(service.requests().size(), 1u);
}

// A reply header shown as a note (the gateway's trace id) that repeats the key shows it redacted.
TEST(EchoedSecrets, AHeaderNoteRepeatingTheKeyHidesIt) {
  FakeService service;
  Reply embedded = Reply::json(200, "[1]");
  embedded.headers.emplace_back("X-Trace-Id", std::string("key=") + kKey);
  service.on("POST", "/router/openai/v1/embeddings", embedded);
  Cli cli;
  cli.login(service.base_url(), kKey);
  const auto got = cli.run({"router", "embed", "x", "--model", "e"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "X-Trace-ID: key=REDACTED\n");
}

// Standard output keeps what the service sent, even where it holds the key.
TEST(EchoedSecrets, StandardOutputIsTheServicesData) {
  FakeService service;
  service.on("GET", kWorkspaces,
             Reply::envelope_text(std::string(R"({"items":[{"id":"w1","name":")") + kKey +
                                  R"("}]})"));
  Cli cli;
  cli.login(service.base_url(), kKey);
  const auto got = cli.run({"workspace", "list"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_THAT(got.out, HasSubstr(std::string("\"name\": \"") + kKey + "\""));
}

// Values under four bytes are not looked for in free text, where they stand inside ordinary
// words; public bot identifiers are not secrets at all. Their messages read as written, while a
// longer secret beside them is still replaced, and a short one is masked where it is known to
// stand (the password member of a traced request).
TEST(EchoedSecrets, ShortValuesAndPublicIdentifiersLeaveTextAsItIs) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    bool logged_in;
    Reply reply;           // served for every request
    std::string expected;  // must show on standard error
    std::vector<std::string> hidden;  // must not
  };
  const std::string slack = R"({"botToken":"x"})";
  const std::vector<std::string> wecom_create = {
      "integration", "create", "--channel", "wecom", "--name", "n", "--agent", "a",
      "--read-write-project", "p", "--credentials-env", "BOT"};
  const std::vector<std::string> db_test = {"db-connection", "test", "--host", "db.local",
                                            "--username", "u1", "--database", "d",
                                            "--password-env", "PW", "-vvv"};
  const std::vector<Case> cases = {
      {"a one-letter slack token in the refusal of its fields",
       {"integration", "create", "--channel", "slack", "--name", "n", "--agent", "a",
        "--read-write-project", "p", "--credentials-env", "BOT"},
       {{"BOT", slack}},
       true,
       Reply::envelope_text("{}"),
       "slack credentials are exactly botToken and appToken; got botToken\n",
       {"REDACTED"}},
      {"one-letter wecom values in the not-logged-in error",
       wecom_create,
       {{"BOT", R"({"secret":"s","botId":"b"})"}},
       false,
       Reply::envelope_text("{}"),
       "Error: resolve API credentials\n\nCaused by:\n    not logged in; run `tessavorin auth "
       "login`\n",
       {"REDACTED"}},
      {"a public bot id in the service's message, a long secret beside it",
       wecom_create,
       {{"BOT", R"({"secret":"wecom-s3cret","botId":"ws-1"})"}},
       true,
       Reply::api_error(404, "NOT_FOUND", "workspace ws-1 has no bot wecom-s3cret"),
       "    workspace ws-1 has no bot REDACTED [NOT_FOUND]\n",
       {"wecom-s3cret", "ws-REDACTED"}},
      {"a one-letter database password",
       db_test,
       {{"PW", "a"}},
       true,
       Reply::api_error(400, "DB_CONNECTION_FAILED", "login as a failed"),
       "Error: test database connectivity\n\nCaused by:\n    login as a failed "
       "[DB_CONNECTION_FAILED]\n",
       {"dREDACTED", "\"password\":\"a\""}},
      {"the short password is still masked in the traced request body",
       db_test,
       {{"PW", "a"}},
       true,
       Reply::api_error(400, "DB_CONNECTION_FAILED", "refused"),
       R"("password":"REDACTED")",
       {"\"password\":\"a\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("POST", "/admin/v1/integrations", c.reply);
    service.on("POST", "/api/v3/db-connections/connectivity-test", c.reply);
    Cli cli;
    if (c.logged_in) cli.login(service.base_url(), kKey, "default", "w-mem");
    RunOptions options;
    options.args = c.args;
    for (const auto& [name, value] : c.env) options.env.emplace_back(name, value);
    const auto got = cli.run_with(options);
    EXPECT_NE(got.status, 0);
    EXPECT_THAT(got.err, HasSubstr(c.expected));
    for (const auto& hidden : c.hidden) EXPECT_THAT(got.err, Not(HasSubstr(hidden)));
  }
}

// A download the service hands on to object storage, refused there: neither the message line
// nor the detail nor the trace shows the link's signature, credential or token, and the hint
// speaks of the storage link, not of the base URL. The key is not sent to storage.
TEST(EchoedSecrets, AStorageRefusalAfterARedirectHidesTheSignature) {
  const std::string query =
      "X-Amz-Credential=AKIA1%2F20261214&X-Amz-Signature=5ig7a7ure&X-Amz-Security-Token=t0ken";
  const std::string redacted_query =
      "X-Amz-Credential=REDACTED&X-Amz-Signature=REDACTED&X-Amz-Security-Token=REDACTED";
  const std::string refusal =
      "<Error><Code>AccessDenied</Code><Message>Request has expired</Message></Error>";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string path;
    int redirect;
    int storage_status;
    std::string context;
  };
  const std::vector<Case> cases = {
      {"a document download, 302 then 403",
       {"project", "document", "download", "--project", "p1", "d1", "-o", "out.pdf"},
       "/api/v3/workspaces/w-mem/projects/p1/memories/documents/d1/download", 302, 403,
       "download document `d1`"},
      {"a document download, 302 then 400",
       {"project", "document", "download", "--project", "p1", "d1", "-o", "out.pdf"},
       "/api/v3/workspaces/w-mem/projects/p1/memories/documents/d1/download", 302, 400,
       "download document `d1`"},
      {"an invoice PDF, 307 then 403",
       {"billing", "invoice", "pdf", "in_1", "-o", "out.pdf"},
       "/admin/v1/billing/invoices/in_1/pdf", 307, 403, "in_1"},
  };
  for (const bool traced : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (traced ? ", -vvv" : ""));
      FakeService service;
      // "localhost" reaches the same fake service under another host name, as storage would be.
      const std::string storage = "http://localhost:" + std::to_string(service.port()) +
                                  "/bucket/file.pdf?" + query;
      service.on("GET", c.path, reply(c.redirect, {{"Location", storage}}, ""));
      service.on("GET", "/bucket/file.pdf",
                 reply(c.storage_status, {{"Content-Type", "application/xml"}}, refusal));
      Cli cli;
      cli.login(service.base_url(), kKey, "default", "w-mem");
      const auto got = cli.run(traced_if(c.args, traced));
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(got.out, "");
      EXPECT_THAT(got.err, HasSubstr(c.context));
      EXPECT_THAT(got.err,
                  HasSubstr("    unexpected response from http://localhost:" +
                            std::to_string(service.port()) + "/bucket/file.pdf?" +
                            redacted_query + " (expected Tessavorin API envelope"));
      EXPECT_THAT(got.err,
                  HasSubstr("    hint: the service redirected this request to a storage link, "
                            "which refused it; the link may have expired, so run the command "
                            "again for a new one\n"));
      EXPECT_THAT(got.err, HasSubstr(refusal));
      EXPECT_THAT(got.err, Not(HasSubstr("check the base URL")));
      for (const std::string secret : {"AKIA1", "5ig7a7ure", "t0ken"}) {
        EXPECT_THAT(got.err, Not(HasSubstr(secret)));
      }
      EXPECT_FALSE(std::filesystem::exists(cli.work_dir() / "out.pdf"));
      const auto requests = service.requests();
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_EQ(requests[1].target, "/bucket/file.pdf?" + query);
      EXPECT_EQ(requests[1].header("authorization"), std::nullopt);
    }
  }
}

// A service message that quotes a pre-signed link shows it redacted in the message line too.
TEST(EchoedSecrets, AServiceMessageQuotingALinkHidesItsSignature) {
  FakeService service;
  const std::string path = "/api/v3/workspaces/w-mem/projects/p1/memories/documents/d1/download";
  service.on("GET", path,
             Reply::api_error(404, "NOT_FOUND",
                              "no object at https://s3.example/b/k?X-Amz-Signature=5ig7a7ure&"
                              "X-Amz-Date=20261214"));
  Cli cli;
  cli.login(service.base_url(), kKey, "default", "w-mem");
  const auto got = cli.run({"project", "document", "download", "--project", "p1", "d1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_THAT(got.err, HasSubstr("    no object at https://s3.example/b/k?X-Amz-Signature="
                                 "REDACTED&X-Amz-Date=20261214 [NOT_FOUND]\n"));
  EXPECT_THAT(got.err, Not(HasSubstr("5ig7a7ure")));
}

// A stream reader quotes a frame it cannot use in its error, cut at 2048 bytes. A key there is
// replaced before the cut, so none of it shows however the cut falls across it: neither whole
// nor in part, at any verbosity.
TEST(EchoedSecrets, AKeyAtTheCutOfAQuotedFrameNeverShowsInPart) {
  const std::string key = "tsk_live_Kq7Wm2Xr9Tz4Vb6Nc8Hd1";  // 30 bytes
  const std::string tail(100, 'y');
  const std::string chat_a = R"({"choices":[{"delta":{"content":"Hel"}}]})";
  struct Reader {
    std::string name;
    std::vector<std::string> args;
    std::string path;
    std::string prefix;  // the frame's text before the padding
    std::string suffix;  // and after the tail
    std::function<Reply(const std::string& frame)> reply;
    std::string out;
    std::function<std::string(const std::string& quoted)> err;
  };
  const auto data_events = [](std::vector<std::string> frames) {
    std::string body;
    for (const auto& frame : frames) body += "data: " + frame + "\n\n";
    return Reply::sse({{Ms{0}, body}});
  };
  const std::string generate_context =
      "Error: generate an instruction for database memory `db1`\n\nCaused by:\n    ";
  const std::vector<Reader> readers = {
      {"agent send --stream, a frame that is not JSON",
       {"agent", "send", "a1", "--text", "hi", "--stream"},
       "/api/v3/workspaces/w-mem/agents/a1/a2a/message:stream", "", "",
       [&](const std::string& frame) { return data_events({frame}); }, "",
       [](const std::string& quoted) {
         return "Error: read agent reply stream\n\nCaused by:\n    event stream sent a frame that "
                "is not JSON: expected value at line 1 column 1\n    " + quoted + "\n";
       }},
      {"router chat --stream, an event that is not JSON",
       {"router", "chat", "hi", "--model", "m", "--stream"},
       "/router/openai/v1/chat/completions", "", "",
       [&](const std::string& frame) { return data_events({chat_a, frame}); }, "Hel",
       [](const std::string& quoted) {
         return "Error: the reply stream sent an event that is not JSON: " + quoted +
                "\n\nCaused by:\n    expected value at line 1 column 1\n";
       }},
      {"router messages --stream, an error event without a message",
       {"router", "messages", "hi", "--model", "c", "--stream"},
       "/router/anthropic/v1/messages", R"({"error":{"kind":")", R"("},"type":"error"})",
       [&](const std::string& frame) { return data_events({frame}); }, "",
       [](const std::string& quoted) {
         return "Error: the model reported an error: " + quoted + "\n";
       }},
      {"project database generate-instruction, a frame that is not JSON",
       {"project", "database", "generate-instruction", "db1", "--project", "p1"},
       "/api/v3/workspaces/w-mem/projects/p1/memories/databases/db1/instruction/generate", "", "",
       [&](const std::string& frame) { return data_events({frame}); }, "",
       [&](const std::string& quoted) {
         return generate_context +
                "instruction stream sent a frame that is not JSON: expected value at line 1 "
                "column 1\n    " + quoted + "\n";
       }},
      {"project database generate-instruction, an error event",
       {"project", "database", "generate-instruction", "db1", "--project", "p1"},
       "/api/v3/workspaces/w-mem/projects/p1/memories/databases/db1/instruction/generate", "", "",
       [](const std::string& frame) {
         return Reply::sse({{Ms{0}, "event: error\ndata: " + frame + "\n\n"}});
       },
       "",
       [&](const std::string& quoted) {
         return generate_context + "instruction generation failed\n    " + quoted + "\n";
       }},
  };
  // The key ends at the cut, crosses it with 29, 18, 8 or 1 of its bytes before it.
  for (const std::size_t at : {2018, 2019, 2030, 2040, 2047}) {
    for (const auto& r : readers) {
      for (const bool traced : {false, true}) {
        SCOPED_TRACE(r.name + ", the key at byte " + std::to_string(at) + (traced ? ", -vvv" : ""));
        const std::string pad(at - r.prefix.size(), 'x');
        const std::string frame = r.prefix + pad + key + tail + r.suffix;
        const std::string quoted =
            (r.prefix + pad + "REDACTED" + tail + r.suffix).substr(0, 2048) + "…";
        FakeService service;
        service.on("POST", r.path, r.reply(frame));
        Cli cli;
        cli.login(service.base_url(), key, "default", "w-mem");
        const auto got = cli.run(traced_if(r.args, traced));
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, r.out);
        if (traced) {
          EXPECT_THAT(got.err, HasSubstr("HTTP request"));
          EXPECT_TRUE(got.err.ends_with(r.err(quoted))) << got.err;
        } else {
          EXPECT_EQ(got.err, r.err(quoted));
        }
        for (std::size_t k = 0; k + 8 <= key.size(); ++k) {
          ASSERT_THAT(got.err, Not(HasSubstr(key.substr(k, 8))));
        }
        ASSERT_EQ(service.requests().size(), 1u);
      }
    }
  }
}

// The trace of a plain-JSON reply (the agent-to-agent calls) hides a pre-signed link's
// signature, credential and token as the trace of an enveloped reply does, whether the trace is
// asked for with -vvv or with TESSAVORIN_LOG; standard output keeps the link as sent.
TEST(EchoedSecrets, TheTraceOfAJsonReplyHidesPresignedParameters) {
  const std::string link =
      "https://s3.example/b/report.pdf?X-Amz-Algorithm=AWS4-HMAC-SHA256&"
      "X-Amz-Credential=AKIAEXAMPLE7Q%2F20261214%2Fus-east-1%2Fs3%2Faws4_request&"
      "X-Amz-Security-Token=FwoGZXIvYXdzE0x7t0ken&X-Amz-Signature=5ig7a7ure0f3e2d1";
  const std::string redacted_link =
      "https://s3.example/b/report.pdf?X-Amz-Algorithm=AWS4-HMAC-SHA256&"
      "X-Amz-Credential=REDACTED&X-Amz-Security-Token=REDACTED&X-Amz-Signature=REDACTED";
  const std::string task =
      R"({"id":"t1","contextId":"c1","status":{"state":"TASK_STATE_COMPLETED"},)"
      R"("artifacts":[{"parts":[{"text":")" + link + R"("}]}]})";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string path;
    std::string reply;
    std::string out;  // what standard output must hold
  };
  const std::string agent = "/api/v3/workspaces/w-mem/agents/a1";
  const std::vector<Case> cases = {
      {"agent send", {"agent", "send", "a1", "--text", "hi"}, "POST",
       agent + "/a2a/message:send", task, link + "\n"},
      {"agent task get", {"agent", "task", "get", "a1", "t1"}, "GET", agent + "/a2a/tasks/t1",
       task, link},
      {"agent card", {"agent", "card", "a1"}, "GET", agent + "/.well-known/agent-card.json",
       R"({"name":"a1","documentationUrl":")" + link + R"("})", link},
  };
  for (const bool by_env : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (by_env ? ", TESSAVORIN_LOG=trace" : ", -vvv"));
      FakeService service;
      service.on(c.method, c.path, Reply::json(200, c.reply));
      Cli cli;
      cli.login(service.base_url(), kKey, "default", "w-mem");
      RunOptions options;
      options.args = c.args;
      if (by_env) {
        options.env = {{"TESSAVORIN_LOG", "trace"}};
      } else {
        options.args.push_back("-vvv");
      }
      const auto got = cli.run_with(options);
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_THAT(got.out, HasSubstr(c.out));
      EXPECT_THAT(got.err, HasSubstr("HTTP response"));
      EXPECT_THAT(got.err, HasSubstr(redacted_link));
      for (const std::string secret : {"AKIAEXAMPLE7Q", "20261214", "aws4_request",
                                       "FwoGZXIvYXdzE0x7t0ken", "5ig7a7ure0f3e2d1"}) {
        EXPECT_THAT(got.err, Not(HasSubstr(secret)));
      }
      ASSERT_EQ(service.requests().size(), 1u);
    }
  }
}

}  // namespace
