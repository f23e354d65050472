// The HTTP client against local servers: what goes on the wire, time limits, bodies pulled in
// pieces, and which failures count as happening before the request could reach the server.

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/client_test_support.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using testing::client_for;
using testing::FakeService;
using testing::kKey;
using testing::RawServer;
using testing::Reply;
using testing::ScopedEnv;
using testing::since;
using ::testing::HasSubstr;

// Unwraps a builder result and then its build result; either failure is recorded as a non-fatal
// expectation carrying the error message, so a case that builds badly still shows why.
HttpRequest built(CoreResult<RequestBuilder> request) {
  EXPECT_TRUE(request.has_value()) << request.error().message();
  auto done = std::move(*request).build();
  EXPECT_TRUE(done.has_value()) << done.error().message();
  return std::move(*done);
}

// Goes straight to the client's HTTP layer rather than through the pipeline helpers, returning
// either the raw reply or a SendFailure whose kind, text and before_request flag the tests
// inspect.
std::expected<HttpReply, HttpClient::SendFailure> execute(const ApiClient& client,
                                                          HttpRequest request) {
  return client.http->execute(std::move(request));
}

TEST(ClientHttp, HeadersAndBodiesOnTheWire) {
  // One table row per request shape: how to build it, what the fake service must see as method and
  // target, which headers must appear and which must not, and the exact body bytes.
  struct Case {
    std::string name;
    std::function<CoreResult<RequestBuilder>(const ApiClient&)> request;
    std::string method;
    std::string target;
    // Header names here are lower case and matched as the service recorded them, so a header sent
    // twice (a default plus an override) fails the count check below.
    std::vector<std::pair<std::string, std::string>> headers;  // each expected exactly once
    std::vector<std::string> absent;
    std::string body;
  };
  // Expected authorization value, built from the shared test key so it matches what client_for
  // configures.
  const std::string auth = "Bearer " + std::string(kKey);
  const std::vector<Case> cases = {
      {"plain GET carries the defaults and no user agent",
       [](const ApiClient& c) { return api_request(c, Method::Get, "/api/v3/workspaces"); },
       "GET", "/api/v3/workspaces",
       {{"accept", "*/*"}, {"content-type", "application/json"}, {"authorization", auth}},
       {"user-agent", "content-length", "expect"}, ""},
      {"an own accept header replaces the default",
       [](const ApiClient& c) {
         // Sets Accept only when the builder exists; the case then expects exactly one accept
         // header, so the default must be replaced rather than appended.
         auto r = api_request(c, Method::Get, "/api/v3/stream");
         if (r) r->header("Accept", "text/event-stream");
         return r;
       },
       "GET", "/api/v3/stream", {{"accept", "text/event-stream"}}, {}, ""},
      {"POST with a JSON body and an idempotency key",
       [](const ApiClient& c) {
         // The expected content-length of 20 is the byte count of the compact body {"name":"x
         // y","n":1}. The extra Idempotency-Key pair is passed alongside the body and must arrive
         // once, in lower case.
         return api_post(c, "/admin/v1/roles", record::Json{{"name", "x y"}, {"n", 1}},
                         {{"Idempotency-Key", "idem-1"}});
       },
       "POST", "/admin/v1/roles",
       {{"idempotency-key", "idem-1"}, {"authorization", auth},
        {"content-type", "application/json"}, {"content-length", "20"}},
       {"expect"}, R"({"name":"x y","n":1})"},
      {"query pairs are form-urlencoded after the path's own query",
       [](const ApiClient& c) {
         // The path already carries a query, so added pairs must be joined with '&'. Form encoding
         // turns "a b&c" into "a+b%26c": the space becomes '+' and '&' becomes %26.
         auto r = api_request(c, Method::Get, "/api/v3/items?fixed=1");
         if (r) r->query({{"q", "a b&c"}, {"page_size", "5"}});
         return r;
       },
       "GET", "/api/v3/items?fixed=1&q=a+b%26c&page_size=5", {}, {}, ""},
      {"DELETE without a body",
       [](const ApiClient& c) { return api_request(c, Method::Delete, "/api/v3/items/7"); },
       "DELETE", "/api/v3/items/7", {{"content-type", "application/json"}},
       {"content-length", "transfer-encoding"}, ""},
      {"PATCH with a JSON body",
       [](const ApiClient& c) {
         // json() both sets the body and keeps the default content type; the expected body
         // {"a":true} is the compact form.
         auto r = api_request(c, Method::Patch, "/api/v3/items/7");
         if (r) r->json(record::Json{{"a", true}});
         return r;
       },
       "PATCH", "/api/v3/items/7", {{"content-type", "application/json"}}, {}, R"({"a":true})"},
      {"PUT with a streamed body and its own content type",
       [](const ApiClient& c) -> CoreResult<RequestBuilder> {
         // Built with new_request and a full URL rather than api_request, and the case expects no
         // authorization header on the wire, so a presigned upload URL never receives the API key.
         RequestBuilder r = new_request(c, Method::Put, c.base_url + "/upload/part?X-Amz-Signature=s");
         r.header("Content-Type", "application/octet-stream");
         // The body and the read position live in shared pointers so the copied reader lambda and
         // later calls see the same state.
         auto data = std::make_shared<std::string>("0123456789");
         auto offset = std::make_shared<std::size_t>(0);
         // Declared length 10 becomes content-length 10, and no transfer-encoding is expected. The
         // reader hands out at most 3 bytes per call: 3, 3, 3 and then 1, after which data->size()
         // - *offset is 0 and the call returns 0.
         r.streamed_body(StreamedBody{
             10, [data, offset](std::span<char> out) -> std::expected<std::size_t, OsError> {
               std::size_t n = std::min<std::size_t>({out.size(), 3, data->size() - *offset});
               std::copy_n(data->data() + *offset, n, out.data());
               *offset += n;
               return n;
             }});
         return r;
       },
       "PUT", "/upload/part?X-Amz-Signature=s",
       {{"content-type", "application/octet-stream"}, {"content-length", "10"}},
       {"authorization", "transfer-encoding"}, "0123456789"},
  };
  // Each case gets its own service, so requests() holds only this case's request and the size
  // check of 1 is exact.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    // Routes are registered by path alone: find returns npos when there is no '?', and substr then
    // keeps the whole target.
    service.on(c.method, c.target.substr(0, c.target.find('?')), Reply::envelope(nullptr));
    ApiClient client = client_for(service.base_url());
    // Goes through built(), so a case whose builder fails records that failure here before
    // anything is sent.
    auto reply = execute(client, built(c.request(client)));
    // On a send failure the failure text is printed to make the cause visible.
    ASSERT_TRUE(reply.has_value()) << reply.error().failure.text;
    EXPECT_EQ(reply->status(), 200);
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests[0];
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.target, c.target);
    for (const auto& [name, value] : c.headers) {
      // Exactly once, not merely present: a default header left beside an override would make the
      // count 2.
      EXPECT_EQ(got.header_count(name), 1u) << name;
      EXPECT_EQ(got.header(name).value_or("<none>"), value) << name;
    }
    // Absent headers cover defaults that must not be added, such as user-agent or expect on a GET,
    // and authorization on the presigned PUT.
    for (const auto& name : c.absent) EXPECT_FALSE(got.header(name).has_value()) << name;
    EXPECT_EQ(got.body, c.body);
  }
}

TEST(ClientHttp, BaseUrlLosesTrailingSlashes) {
  // Two trailing slashes on the base URL must both be removed, or joining "/api/v3/..." would give
  // a target starting with "//".
  FakeService service;
  service.on("GET", "/api/v3/workspaces", Reply::envelope(nullptr));
  ApiClient client = client_for(service.base_url() + "//");
  // The stripping happens when the client is built, so base_url itself already equals the service
  // URL.
  EXPECT_EQ(client.base_url, service.base_url());
  ASSERT_TRUE(execute(client, built(api_request(client, Method::Get, "/api/v3/workspaces"))));
  EXPECT_EQ(service.requests().at(0).target, "/api/v3/workspaces");
}

TEST(ClientHttp, BadHeadersAndUrlsAreRefusedBeforeSending) {
  // The service is only there to count connections; no route is registered because none of these
  // requests may leave the client.
  FakeService service;
  struct Case {
    std::string name;
    std::function<CoreResult<HttpRequest>(const ApiClient&)> build;
    std::string message;
  };
  // Wraps a mutation of an otherwise valid GET builder into a case's build function; TRY returns
  // early if api_request itself fails, so any error seen comes from the change or from build().
  auto build_with = [](std::function<void(RequestBuilder&)> change) {
    return [change](const ApiClient& c) -> CoreResult<HttpRequest> {
      // Path under the service URL; it never needs to resolve because every case must fail before
      // sending.
      auto r = TRY(api_request(c, Method::Get, "/api/v3/x"));
      change(r);
      return std::move(r).build();
    };
  };
  const std::vector<Case> cases = {
      {"header value with CR LF",
       build_with([](RequestBuilder& r) { r.header("If-Match", "v1\r\nX-Injected: 1"); }),
       "request to Tessavorin API failed: failed to parse header value"},
      {"header value with NUL",
       build_with([](RequestBuilder& r) { r.header("Idempotency-Key", std::string("a\0b", 3)); }),
       "request to Tessavorin API failed: failed to parse header value"},
      {"extra header passed to api_post",
       [](const ApiClient& c) -> CoreResult<HttpRequest> {
         // The extra headers of api_post pass the same validation as header(): a trailing LF is
         // refused.
         auto r = TRY(api_post(c, "/api/v3/x", record::Json::object(),
                               {{"Idempotency-Key", "k\n"}}));
         return std::move(r).build();
       },
       "request to Tessavorin API failed: failed to parse header value"},
      {"header name with a blank",
       build_with([](RequestBuilder& r) { r.header("Bad Name", "x"); }),
       "request to Tessavorin API failed: invalid HTTP header name"},
      {"URL that does not parse",
       [](const ApiClient& c) { return new_request(c, Method::Get, "http://[::1/x").build(); },
       "request to Tessavorin API failed: invalid request URL: Bad IPv6 address"},
  };
  ApiClient client = client_for(service.base_url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = c.build(client);
    ASSERT_FALSE(request.has_value());
    // Every refusal here is an Http error, not an Api error, and its message has the shared
    // "request to Tessavorin API failed: " prefix.
    ASSERT_NE(request.error().get<core_error::Http>(), nullptr);
    EXPECT_EQ(request.error().message(), c.message);
  }
  // Zero connections proves that every refusal happened while building, with nothing written to
  // the network.
  EXPECT_EQ(service.connection_count(), 0u);
}

TEST(ClientHttp, ApiKeyMustFitInAHeader) {
  struct Case {
    std::string key;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"key\twith-tab", true}, {"clé", true}, {"key\nline", false}, {"key\x7f", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Port 1 is never contacted: only the authorization header is built from the key, so building
    // the client succeeds even for keys that are refused later.
    auto client = build_api_client("http://127.0.0.1:1", c.key);
    ASSERT_TRUE(client);
    auto headers = apply_bearer_auth(*client);
    ASSERT_EQ(headers.has_value(), c.accepted);
    if (c.accepted) {
      // The header list holds exactly one lower-case authorization entry with the key unchanged
      // after "Bearer ".
      EXPECT_EQ(*headers, (HeaderList{{"authorization", "Bearer " + c.key}}));
    } else {
      // A bad key is reported as an Api error with its own "invalid API key header value" prefix,
      // unlike the Http errors for bad request headers.
      ASSERT_NE(headers.error().get<core_error::Api>(), nullptr);
      EXPECT_EQ(headers.error().message(),
                "invalid API key header value: failed to parse header value");
    }
  }
}

TEST(ClientHttp, ConnectionIsReusedAndAnUnreadBodyIsAbandoned) {
  FakeService service;
  service.on("GET", "/a", Reply::envelope("first"));
  service.on("GET", "/b", Reply::envelope("second"));
  ApiClient client = client_for(service.base_url());
  // Both replies are read to the end, which lets their connection be reused; one connection for
  // two requests shows that it was.
  for (int i = 0; i < 2; ++i) {
    auto reply = execute(client, built(api_request(client, Method::Get, "/a")));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->read_all());
  }
  EXPECT_EQ(service.connection_count(), 1u);
  {
    // A reply dropped with its body unread does not disturb the next request.
    auto unread = execute(client, built(api_request(client, Method::Get, "/a")));
    ASSERT_TRUE(unread);
  }
  // The request after the dropped unread reply must still get its own reply, with "second" in the
  // body rather than leftovers of "/a".
  auto reply = execute(client, built(api_request(client, Method::Get, "/b")));
  ASSERT_TRUE(reply);
  auto body = reply->read_all();
  ASSERT_TRUE(body);
  EXPECT_THAT(*body, HasSubstr("second"));
}

TEST(ClientHttp, HeadTimeoutUsesTheRequestsOwnLimit) {
  FakeService service;
  // The delay outlasts the bound below, and the bound the limit, by seconds: only the limit
  // can end the wait in time, even on a loaded machine. The service drops it when it stops.
  Reply slow = Reply::envelope(nullptr);
  slow.head_delay = 5s;
  service.on("GET", "/slow", slow);
  // Longer than the default limit, well within the request's own.
  Reply late = Reply::envelope(nullptr);
  late.head_delay = 1s;
  service.on("GET", "/late", late);
  // The default limit is shortened through the client options, which only code can set.
  ApiClient client = client_for(service.base_url(), HttpClientOptions{200ms});

  auto start = steady_clock::now();
  auto timed_out = execute(client, built(api_request(client, Method::Get, "/slow")));
  ASSERT_FALSE(timed_out);
  // A wait for the reply head after the request was written counts as a timeout with
  // before_request false, since the server may have received the request.
  EXPECT_EQ(timed_out.error().failure.kind, HttpFailure::Kind::Timeout);
  EXPECT_FALSE(timed_out.error().before_request);
  // 3500 ms sits between the 200 ms limit and the 5 s delay, so passing shows the limit, not the
  // delay, ended the wait.
  EXPECT_LT(since(start), 3500ms);
  // The user-facing text for a timeout speaks of connecting, whatever phase actually timed out.
  EXPECT_EQ(CoreError(core_error::Http{timed_out.error().failure}).message(),
            "timed out connecting to Tessavorin API; check your network and base URL");

  auto request = api_request(client, Method::Get, "/late");
  ASSERT_TRUE(request);
  // The request's own 15 s limit replaces the 200 ms default; without that, the 1 s head delay
  // would time out.
  request->timeout(15s);
  auto patient = execute(client, built(std::move(request)));
  ASSERT_TRUE(patient) << patient.error().failure.text;
  EXPECT_EQ(patient->status(), 200);
}

TEST(ClientHttp, StreamedBodyIsReadPieceByPieceAsItArrives) {
  FakeService service;
  Reply reply;
  reply.headers = {{"Content-Type", "text/plain"}};
  // The second piece comes well after the bound on the first.
  reply.chunks = {{0ms, "first"}, {4s, "second"}};
  service.on("GET", "/stream", reply);
  ApiClient client = client_for(service.base_url());
  auto request = api_request(client, Method::Get, "/stream");
  ASSERT_TRUE(request);
  // 15 s replaces the default limit so the 4 s gap cannot time out.
  request->timeout(15s);
  auto got = execute(client, built(std::move(request)));
  ASSERT_TRUE(got);
  auto start = steady_clock::now();
  char buffer[64];
  // read fills at most the 64-byte buffer and returns the count; the first call returns only
  // "first", without waiting for later pieces.
  auto first = got->read(buffer);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string_view(buffer, *first), "first");
  EXPECT_LT(since(start), 3s);  // not held back until the body ends
  auto second = got->read(buffer);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::string_view(buffer, *second), "second");
  // A read at the end of the body returns 0 rather than an error.
  auto end = got->read(buffer);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u);
}

TEST(ClientHttp, EachReadAndTheWholeReadAreBounded) {
  FakeService service;
  // The limit leaves the head and the first piece seconds to arrive; the stall outlasts the
  // bound below by seconds too (the service drops it when it stops).
  Reply stalls;
  // The 7 s gap is far beyond the 2 s limit set below, and the first piece arrives at once.
  stalls.chunks = {{0ms, "a"}, {7s, "b"}};
  service.on("GET", "/stalls", stalls);
  Reply trickles;
  // 50 pieces 100 ms apart take about 5 s in total: each gap is far inside the 2 s limit, but the
  // total is not.
  for (int i = 0; i < 50; ++i) trickles.chunks.emplace_back(100ms, "x");
  service.on("GET", "/trickles", trickles);
  ApiClient client = client_for(service.base_url(), HttpClientOptions{2s});

  auto reply = execute(client, built(api_request(client, Method::Get, "/stalls")));
  ASSERT_TRUE(reply);
  char buffer[16];
  // The first read returns "a"; the one after it is the read that must stall.
  ASSERT_TRUE(reply->read(buffer));
  auto start = steady_clock::now();
  auto stalled = reply->read(buffer);
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, HttpFailure::Kind::Timeout);
  // 4500 ms lies between the 2 s limit and the 7 s gap.
  EXPECT_LT(since(start), 4500ms);
  EXPECT_FALSE(reply->read(buffer));  // the failure stays

  // Every piece arrives well within the limit, but the whole body does not.
  auto slow = execute(client, built(api_request(client, Method::Get, "/trickles")));
  ASSERT_TRUE(slow);
  // read_all fails as a timeout although data kept arriving, so the limit bounds the whole
  // request, not the time between bytes.
  auto whole = slow->read_all();
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().kind, HttpFailure::Kind::Timeout);
}

TEST(ClientHttp, FailuresBeforeAndAfterTheRequestIsSent) {
  // Refused: a connect failure, but the server is plainly there and said no.
  {
    // A port with nothing listening gives ECONNREFUSED, which is kept as the OS error of a Connect
    // failure.
    ApiClient client = client_for("http://127.0.0.1:" + std::to_string(testing::closed_port()));
    auto reply = execute(client, built(api_request(client, Method::Get, "/x")));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().failure.kind, HttpFailure::Kind::Connect);
    ASSERT_TRUE(reply.error().failure.os_error.has_value());
    EXPECT_EQ(reply.error().failure.os_error->code, ECONNREFUSED);
    // The refused connection gets the "could not connect" text, different from the timeout text
    // above.
    EXPECT_EQ(CoreError(core_error::Http{reply.error().failure}).message(),
              "could not connect to Tessavorin API; check your network and base URL");
  }
  // A TLS handshake that fails: the request was never written.
  {
    // The raw server answers with plain text, so a client speaking https fails its handshake
    // before any request bytes are written.
    RawServer garbage([](int fd) { RawServer::send_text(fd, "this is not TLS\r\n\r\n"); });
    ApiClient client = client_for(garbage.url("https"));
    auto reply = execute(client, built(api_request(client, Method::Get, "/x")));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().failure.kind, HttpFailure::Kind::Connect);
    // A handshake failure is marked before_request, which the retry logic in the pipeline uses to
    // decide that a new attempt is allowed.
    EXPECT_TRUE(reply.error().before_request);
  }
  // The connection drops after the request was read: it may have been acted on.
  {
    FakeService service;
    Reply drop;
    // drop makes the service close the connection after it has read the request and without
    // replying.
    drop.drop = true;
    service.on("POST", "/x", drop);
    ApiClient client = client_for(service.base_url());
    auto reply = execute(client, built(api_post(client, "/x", record::Json::object())));
    ASSERT_FALSE(reply);
    // A connection lost after sending is Other, not Connect, and is not marked before_request,
    // because the server may have acted on it.
    EXPECT_EQ(reply.error().failure.kind, HttpFailure::Kind::Other);
    EXPECT_FALSE(reply.error().before_request);
    // One recorded request confirms that the request reached the server before the drop.
    EXPECT_EQ(service.requests().size(), 1u);
  }
}

TEST(ClientHttp, RequestOnAReusedConnectionIsNeverSentTwice) {
  // libcurl on its own sends a request again when a reused connection closes without a
  // reply; the server may already have acted on the first one.
  FakeService service;
  service.on("POST", "/first", Reply::envelope(nullptr));
  Reply drop;
  drop.drop = true;
  service.on("POST", "/second", drop);
  ApiClient client = client_for(service.base_url());
  // Reading the first reply to its end lets its connection be reused for the second POST.
  auto first = execute(client, built(api_post(client, "/first", record::Json::object())));
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->read_all());
  auto second = execute(client, built(api_post(client, "/second", record::Json::object())));
  ASSERT_FALSE(second);
  EXPECT_FALSE(second.error().before_request);
  // Two requests in total: the POST on the reused connection was sent once and not repeated after
  // the drop.
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST(ClientHttp, RedirectsAreFollowedWithinLimits) {
  FakeService service;
  Reply to_b;
  // A 302 to a relative Location, resolved against the service URL.
  to_b.status = 302;
  to_b.headers = {{"Location", "/b"}};
  service.on("GET", "/a", to_b);
  Reply final_reply = Reply::envelope("done");
  final_reply.headers.emplace_back("X-Final", "1");
  service.on("GET", "/b", final_reply);
  Reply loop;
  // 307 back to the same path, so following never ends without a limit.
  loop.status = 307;
  loop.headers = {{"Location", "/loop"}};
  service.on("GET", "/loop", loop);
  Reply to_ftp;
  to_ftp.status = 301;
  // A redirect to a non-HTTP scheme must not be followed.
  to_ftp.headers = {{"Location", "ftp://127.0.0.1/file"}};
  service.on("GET", "/ftp", to_ftp);
  ApiClient client = client_for(service.base_url());

  auto reply = execute(client, built(api_request(client, Method::Get, "/a")));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status(), 200);
  // url() reports where the reply came from after redirects, not the URL that was requested.
  EXPECT_EQ(reply->url(), service.base_url() + "/b");
  EXPECT_EQ(reply->header("x-final").value_or(""), "1");
  // Headers are those of the final reply only; the 302's Location is not kept.
  EXPECT_FALSE(reply->header("location").has_value());
  // requests()[1] is the redirected GET of /b; it still carries the bearer key because the host
  // did not change.
  EXPECT_EQ(service.requests().at(1).header("authorization").value_or(""),
            "Bearer " + std::string(kKey));

  auto looping = execute(client, built(api_request(client, Method::Get, "/loop")));
  ASSERT_FALSE(looping);
  // The failure text names the redirect limit of 10.
  EXPECT_THAT(looping.error().failure.text, HasSubstr("10"));
  // 11 more requests: the original plus 10 followed redirects; the next redirect reply ends the
  // request as a failure.
  EXPECT_EQ(service.requests().size(), 2u + 11u);

  auto ftp = execute(client, built(api_request(client, Method::Get, "/ftp")));
  ASSERT_FALSE(ftp);
  EXPECT_EQ(service.requests().size(), 2u + 11u + 1u);
}

// A redirect never takes a request from HTTPS to plain HTTP, where its key and body would
// travel in clear; a plain-HTTP request may still be sent on to HTTPS.
TEST(ClientHttp, RedirectsOfAnHttpsRequestStayOnHttps) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://api.example/openapi/x", "https"},
      {"HTTPS://api.example", "https"},
      {"http://127.0.0.1:8080/x", "http,https"},
      {"HTTP://api.example", "http,https"},
  };
  for (const auto& [url, protocols] : cases) EXPECT_EQ(redirect_protocols(url), protocols) << url;
}

TEST(ClientHttp, ProxiesComeFromTheEnvironmentInEitherCase) {
  struct Case {
    std::string variable;
    bool cgi;
    bool proxied;
  };
  const std::vector<Case> cases = {
      {"http_proxy", false, true},
      {"HTTP_PROXY", false, true},
      {"all_proxy", false, true},
      {"ALL_PROXY", false, true},
      // In a CGI program HTTP_PROXY may come from a client's "Proxy:" header.
      {"HTTP_PROXY", true, false},
  };
  // The target is a closed port, so a request that is not proxied fails and reply.has_value()
  // tells directly whether the proxy was used.
  const std::string target = "http://127.0.0.1:" + std::to_string(testing::closed_port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable + (c.cgi ? " (CGI)" : ""));
    FakeService proxy;
    // A proxied request arrives with the absolute URL as its target, so the route is registered
    // under the full URL.
    proxy.on("GET", target + "/api/v3/x", Reply::envelope(nullptr));
    // Clears every proxy-related variable and REQUEST_METHOD first, so only the one under test is
    // set; they are restored when the loop body ends.
    ScopedEnv clear[] = {{"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt},
                         {"all_proxy", std::nullopt},   {"ALL_PROXY", std::nullopt},
                         {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt},
                         {"REQUEST_METHOD", std::nullopt}};
    ScopedEnv set(c.variable, proxy.base_url());
    std::optional<ScopedEnv> cgi;
    // REQUEST_METHOD marks a CGI environment, in which HTTP_PROXY must be ignored.
    if (c.cgi) cgi.emplace("REQUEST_METHOD", "GET");
    ApiClient client = client_for(target);
    auto reply = execute(client, built(api_request(client, Method::Get, "/api/v3/x")));
    EXPECT_EQ(reply.has_value(), c.proxied);
    EXPECT_EQ(proxy.requests().size(), c.proxied ? 1u : 0u);
    // Indexing only when a request arrived keeps a failed case from reading past an empty list.
    if (c.proxied && !proxy.requests().empty()) {
      EXPECT_EQ(proxy.requests()[0].target, target + "/api/v3/x");
    }
  }
}

TEST(ClientHttp, LargeBodyIsPulledWithoutBufferingAhead) {
  // 64 MiB, far more than socket buffers hold, so a client that buffered ahead would let sent
  // reach the whole size.
  constexpr std::size_t kSize = 64u << 20;
  std::atomic<std::size_t> sent{0};
  RawServer server([&sent](int fd) {
    // An empty head means the client went away before sending a request, so nothing is sent.
    if (RawServer::read_head(fd).empty()) return;
    RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " + std::to_string(kSize) + "\r\n\r\n");
    std::string block(64 * 1024, '\0');
    for (std::size_t off = 0; off < kSize; off += block.size()) {
      // Each byte is (position mod 251); since 251 does not divide 64 KiB, every block differs, so
      // a dropped, repeated or reordered block breaks the check below.
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((off + i) % 251);
      // A failed send means the client closed the connection, and the writer stops.
      if (!RawServer::send_text(fd, block)) return;
      // sent is atomic because it is written on the server thread and read on the test thread.
      sent += block.size();
    }
  });
  ApiClient client = client_for(server.url());
  auto request = new_request(client, Method::Get, server.url() + "/file");
  // 10 s replaces the default limit for the whole 64 MiB transfer, including the 300 ms pause.
  request.timeout(10s);
  auto reply = execute(client, built(std::move(request)));
  ASSERT_TRUE(reply);
  char buffer[8192];
  std::size_t total = 0;
  bool intact = true;
  for (;;) {
    auto n = reply->read(buffer);
    ASSERT_TRUE(n) << n.error().text;
    if (*n == 0) break;
    // Runs once, after the first read, before the reader takes anything more.
    if (total == 0) {
      // While the reader waits, the server can only fill the socket buffers.
      std::this_thread::sleep_for(300ms);
      // Less than a quarter of the body (16 MiB) may be sent by then; anything more would mean the
      // client read ahead of its caller.
      EXPECT_LT(sent.load(), kSize / 4);
    }
    for (std::size_t i = 0; i < *n; ++i) {
      // The expected byte comes from the running total, so the pattern is checked across read
      // boundaries.
      intact = intact && buffer[i] == static_cast<char>((total + i) % 251);
    }
    total += *n;
  }
  // The whole declared length must be delivered; the final 0 read marks the end.
  EXPECT_EQ(total, kSize);
  EXPECT_TRUE(intact);
}

// A reply read whole may hold up to the limit; past it the read fails at once, and the rest
// of the body, announced by no length, is left unread.
TEST(ClientHttp, ReadAllStopsAtTheReplySizeLimit) {
  struct Case {
    std::size_t size;
    bool accepted;
  };
  // Exactly the limit is accepted; 100 MiB, well past it, is refused.
  for (const Case c : {Case{kMaxReplyBodyBytes, true}, Case{100u << 20, false}}) {
    SCOPED_TRACE(c.size);
    std::atomic<std::size_t> sent{0};
    {
      // Sends whole 64 KiB chunks until off reaches size, so the exact-size check below holds only
      // while the limit is a multiple of 64 KiB.
      RawServer server([&sent, size = c.size](int fd) {
        if (RawServer::read_head(fd).empty()) return;
        RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n");
        const std::string block(64 * 1024, '7');
        // Each chunk is its length in hex, CRLF, the data and CRLF, so the reply announces no
        // total length.
        const std::string chunk = fmt::format("{:x}\r\n{}\r\n", block.size(), block);
        for (std::size_t off = 0; off < size; off += block.size()) {
          if (!RawServer::send_text(fd, chunk)) return;
          sent += block.size();
        }
        RawServer::send_text(fd, "0\r\n\r\n");
      });
      ApiClient client = client_for(server.url());
      auto reply = execute(client, built(new_request(client, Method::Get, server.url() + "/big")));
      ASSERT_TRUE(reply);
      auto body = reply->read_all();
      // At the limit read_all returns the whole body; past it, it fails with the fixed message
      // rather than a partial body.
      if (c.accepted) {
        ASSERT_TRUE(body) << body.error().text;
        EXPECT_EQ(body->size(), c.size);
      } else {
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error().text, "the reply body exceeds the 16 MiB limit for JSON replies");
      }
    }  // the reply is abandoned with its connection, which ends the server's writing
    if (!c.accepted) {
      // A refused read stops pulling data: the server can get no further than the limit plus what
      // the socket buffers hold, so less than twice the limit is sent.
      EXPECT_LT(sent.load(), 2 * kMaxReplyBodyBytes);  // with what the socket buffers hold
    }
  }
}

}  // namespace
}  // namespace tessavorin
