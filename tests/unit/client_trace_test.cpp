// The trace and retry events of the request pipeline: their fields, and that they reach the
// log with secrets masked.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "client/sse_stream.hpp"
#include "client/trace.hpp"
#include "support/log.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/client_test_support.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using testing::FakeService;
using testing::RawServer;
using testing::Reply;
using testing::ScopedEnv;
using ::testing::HasSubstr;
using ::testing::Not;

using testing::kKey;

// Its default base URL is only used to build requests that are never sent; the URLs expected in
// RequestEventFields begin with it.
ApiClient test_client(const std::string& base_url = "http://127.0.0.1:9") {
  auto client = build_api_client(base_url, kKey);
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// Copies each field's name into a std::string so the result can be compared with EXPECT_EQ against
// plain string pairs.
std::vector<std::pair<std::string, std::string>> as_pairs(const std::vector<log::Field>& fields) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& f : fields) out.emplace_back(std::string(f.name), f.value);
  return out;
}

// Each case builds one request and checks that http_request_fields gives exactly four fields, in
// the order method, url, headers, body.
TEST(ClientTrace, RequestEventFields) {
  struct Case {
    std::string name;
    std::function<HttpRequest(const ApiClient&)> request;
    std::string url;
    std::string headers;
    std::string body;
  };
  // Uses EXPECT rather than ASSERT because ASSERT_* can only be used in functions returning void,
  // and this lambda returns the built request.
  auto build = [](CoreResult<RequestBuilder> r) {
    EXPECT_TRUE(r.has_value());
    auto b = std::move(*r).build();
    EXPECT_TRUE(b.has_value());
    return std::move(*b);
  };
  // The test key "tsk_test_0123456789abcdef" is expected to appear as six asterisks followed by
  // its last four characters, "cdef".
  const std::string masked = R"("authorization": "Bearer ******cdef")";
  const std::vector<Case> cases = {
      {"GET shows only the request's own headers",
       [&](const ApiClient& c) { return build(api_request(c, Method::Get, "/api/v3/x")); },
       "http://127.0.0.1:9/api/v3/x", "{" + masked + "}", ""},
      {"POST with a JSON body shows its content type, the secret redacted",
       [&](const ApiClient& c) {
         // The expected result shows the password value replaced by REDACTED, and the added
         // headers listed with lower-case names after authorization.
         return build(api_post(c, "/api/v3/x", record::Json{{"name", "n"}, {"password", "p"}},
                               {{"Idempotency-Key", "k"}}));
       },
       "http://127.0.0.1:9/api/v3/x",
       "{" + masked + R"(, "content-type": "application/json", "idempotency-key": "k"})",
       R"({"name":"n","password":"REDACTED"})"},
      {"a repeated header shows its last value",
       [&](const ApiClient& c) {
         auto r = api_request(c, Method::Put, "/api/v3/x");
         // header returns the builder, so calls can be chained. Setting If-Match to "a" and then
         // "b" should log only "b".
         r->header("If-Match", "\"a\"").header("If-Match", "\"b\"");
         return build(std::move(r));
       },
       "http://127.0.0.1:9/api/v3/x", "{" + masked + R"(, "if-match": "\"b\""})", ""},
      {"a body naming a secret that is not JSON is withheld",
       [](const ApiClient&) {
         // The request is built by hand, without the client, so it has no authorization header and
         // its headers show as "{}".
         HttpRequest r;
         r.method = Method::Post;
         r.url = "http://h/x";
         r.body = std::string(R"(x "secret" y)");
         return r;
       },
       "http://h/x", "{}", "<body withheld: it names a secret field but is not JSON>"},
      {"pre-signed parameters of the URL are redacted, a streamed body is not shown",
       [](const ApiClient&) {
         HttpRequest r;
         r.method = Method::Put;
         // Only the signature parameter is expected to be redacted; X-Amz-Date=1 is kept as it is.
         r.url = "https://bucket/part?X-Amz-Signature=abc&X-Amz-Date=1";
         // A streamed body is expected to log as an empty string.
         r.body = StreamedBody{3, nullptr};
         return r;
       },
       "https://bucket/part?X-Amz-Signature=REDACTED&X-Amz-Date=1", "{}", ""},
  };
  ApiClient client = test_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = c.request(client);
    auto fields = as_pairs(http_request_fields(request));
    // ASSERT ends the case before fields[3] is read from a shorter vector.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].first, "method");
    EXPECT_EQ(fields[0].second, method_name(request.method));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"url", c.url}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"headers", c.headers}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"body", c.body}));
  }
}

// Sends the log of this process to a file for the length of one test.
class CapturedStderr {
 public:
  // stderr is flushed first so that output buffered before the redirect still goes to the real
  // stderr. Once dup2 has made fd 2 refer to the temporary file, the file's own descriptor is no
  // longer needed and is closed.
  CapturedStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    char name[] = "/tmp/client_trace_XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    dup2(fd, 2);
    close(fd);
  }
  // Puts the saved descriptor back on fd 2, then deletes the temporary file.
  ~CapturedStderr() {
    dup2(saved_, 2);
    close(saved_);
    std::remove(path_.c_str());
  }
  // Reads the file by its path, so it returns whatever has been written to fd 2 up to the moment
  // of the call.
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  int saved_ = -1;
  std::string path_;
};

TEST(ClientTrace, EventsReachTheLogMasked) {
  CapturedStderr captured;
  // Both variables are set before log::install runs; the lines expected below have the plain form
  // "TRACE ..." with no colour codes.
  ScopedEnv filter("TESSAVORIN_LOG", "tessavorin_core::client=trace");
  ScopedEnv no_color("NO_COLOR", "1");
  // install returns false when logging was already set up earlier in this process; the test is
  // then skipped.
  if (!log::install(0)) GTEST_SKIP() << "logging was installed earlier in this process";

  FakeService service;
  // The reply contains a signed upload URL and a nested botToken, so the logged response body must
  // mask both of them.
  service.on("POST", "/api/v3/things",
             Reply::envelope(record::Json{{"upload_url", "https://b/p?Signature=sig1&x=1"},
                                          {"bot", {{"botToken", "tok"}}}}));
  service.on("GET", "/events", Reply::sse({{0ms, "data: x\n\n"}}));
  ApiClient client = test_client(service.base_url());
  auto post = api_post(client, "/api/v3/things", record::Json{{"password", "hunter2"}});
  ASSERT_TRUE(post);
  ASSERT_TRUE(send_api(client, std::move(*post)));
  auto stream = api_request(client, Method::Get, "/events");
  ASSERT_TRUE(stream);
  stream->header("Accept", "text/event-stream");
  ASSERT_TRUE(open_event_stream(client, std::move(*stream)));

  // The server answers plain text to a client that expects https, so every connection attempt
  // fails and send_with_retry keeps retrying.
  RawServer tls_garbage([](int fd) { RawServer::send_text(fd, "not TLS\r\n\r\n"); });
  ApiClient failing = test_client(tls_garbage.url("https"));
  auto get = api_request(failing, Method::Get, "/x");
  ASSERT_TRUE(get);
  EXPECT_FALSE(send_with_retry(failing, std::move(*get)));

  std::string log = captured.text();
  EXPECT_THAT(log, HasSubstr("TRACE HTTP request method=POST url=" + service.base_url() +
                             R"(/api/v3/things headers={"authorization": "Bearer ******cdef", )"
                             R"("content-type": "application/json"} body={"password":"REDACTED"})"));
  EXPECT_THAT(log, HasSubstr("TRACE HTTP response status=200 url=" + service.base_url() +
                             "/api/v3/things body="));
  EXPECT_THAT(log, HasSubstr("Signature=REDACTED&x=1"));
  EXPECT_THAT(log, HasSubstr(R"("botToken":"REDACTED")"));
  EXPECT_THAT(log, HasSubstr("TRACE stream response status=200 url=" + service.base_url() +
                             "/events content_type=\"text/event-stream\""));
  // Two retry delays, 500ms and then 1.5s, show that three attempts were made.
  EXPECT_THAT(log, HasSubstr("DEBUG connection failed; retrying in 500ms error="));
  EXPECT_THAT(log, HasSubstr("DEBUG connection failed; retrying in 1.5s error="));
  EXPECT_THAT(log, Not(HasSubstr("hunter2")));
  EXPECT_THAT(log, Not(HasSubstr("sig1")));
  EXPECT_THAT(log, Not(HasSubstr(std::string(kKey))));
  // One request event for the three attempts of the failing request.
  std::size_t requests = 0;
  // Each search restarts one character past the previous match, so every occurrence is counted
  // once.
  for (std::size_t at = log.find("HTTP request method=GET url=https"); at != std::string::npos;
       at = log.find("HTTP request method=GET url=https", at + 1)) {
    ++requests;
  }
  EXPECT_EQ(requests, 1u);
}

}  // namespace
}  // namespace tessavorin
