// The request pipeline against local servers: connection retry, reply readers, the request
// helpers and paging, event streams and downloads.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/common/calls.hpp"
#include "client/api_client.hpp"
#include "client/download.hpp"
#include "client/paging.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "client/sse_stream.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/request_cases.hpp"
#include "tests/unit/client_test_support.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::client_for;
using testing::FakeService;
using testing::RawServer;
using testing::Reply;
using testing::since;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Expected start of the message for failures to reach the service.
constexpr std::string_view kConnectText =
    "could not connect to Tessavorin API; check your network and base URL";
// Expected start of the message for timeouts, which also mentions connecting.
constexpr std::string_view kTimeoutText =
    "timed out connecting to Tessavorin API; check your network and base URL";

// A reply that closes the connection after the request was read, without answering.
Reply dropped() {
  Reply r;
  r.drop = true;
  return r;
}

TEST(ClientPipeline, OnlyFailuresBeforeTheRequestAreRetried) {
  struct Case {
    std::string name;
    // setup runs before the request is built and may record a baseline in `before`; attempts runs
    // after the send and counts against that baseline, so each pair must keep that order.
    std::function<std::string()> setup;  // gives the base URL
    std::function<std::size_t()> attempts;
    std::function<CoreResult<HttpRequest>(const ApiClient&)> request;
    std::size_t expected_attempts;
    // Bounds on the run; the upper one leaves out the time spent inside TLS connections.
    milliseconds min_time, max_time;
    std::string message_prefix;
  };
  FakeService service;
  // Outlasts the time limit and the bound of that case by seconds (dropped when the service
  // stops).
  Reply slow = Reply::envelope(nullptr);
  slow.head_delay = 5s;
  service.on("GET", "/slow", slow);
  service.on("POST", "/drop", dropped());
  // How long each connection to the TLS server stayed open, as the server saw it. A client
  // that sets up TLS can take seconds per attempt on a loaded machine; that time is work, not
  // waiting, so the bounds on waiting leave it out.
  std::mutex tls_mutex;
  std::condition_variable tls_closed;
  std::vector<milliseconds> tls_open;
  // The server sends non-TLS text, then reads until the client closes, so each connection's open
  // time covers the client's handshake attempt.
  RawServer tls_garbage([&](int fd) {
    auto accepted = steady_clock::now();
    RawServer::send_text(fd, "not TLS at all\r\n\r\n");
    char byte;
    while (recv(fd, &byte, 1, 0) > 0) {
    }
    std::lock_guard lock(tls_mutex);
    // Recorded under the mutex and signalled so time_in_tls can wait for every connection to be
    // closed and recorded.
    tls_open.push_back(since(accepted));
    tls_closed.notify_all();
  });
  // The time spent in TLS connections from the `first`, once the client has closed them all.
  auto time_in_tls = [&](std::size_t first) {
    std::unique_lock lock(tls_mutex);
    // Waits until one record exists per accepted connection, up to 10 s; summing before that would
    // miss the time of the last attempt.
    EXPECT_TRUE(tls_closed.wait_for(lock, 10s, [&] {
      return tls_open.size() == static_cast<std::size_t>(tls_garbage.connections());
    }));
    milliseconds total{0};
    for (std::size_t i = first; i < tls_open.size(); ++i) total += tls_open[i];
    return total;
  };
  // Nothing listens on this port, so connecting is refused at once.
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closed_port());

  auto get = [](std::string path, std::optional<milliseconds> limit = {}) {
    return [path, limit](const ApiClient& c) -> CoreResult<HttpRequest> {
      auto r = TRY(api_request(c, Method::Get, path));
      // An explicit limit replaces the client's default for that request only.
      if (limit) r.timeout(*limit);
      return std::move(r).build();
    };
  };
  auto streamed_put = [](const ApiClient& c) -> CoreResult<HttpRequest> {
    RequestBuilder r = new_request(c, Method::Put, c.base_url + "/part");
    // Declared length 4; a streamed body cannot be restarted, so the case expects one attempt even
    // though the handshake failure happens before the request.
    r.streamed_body(StreamedBody{4, [](std::span<char> out) -> std::expected<std::size_t, OsError> {
                                   std::fill_n(out.data(), std::min<std::size_t>(out.size(), 4), 'x');
                                   return std::min<std::size_t>(out.size(), 4);
                                 }});
    return std::move(r).build();
  };
  // Retrying would wait 500 ms, then 1.5 s. A failure that is not retried waits for nothing:
  // the bound is seconds above that, yet below the waits of a retried one.
  constexpr milliseconds kAtOnce = 1900ms;
  std::size_t before = 0;
  const std::vector<Case> cases = {
      {"refused connection: one attempt, at once", [&] { return refused; },
       [] { return std::size_t{1}; }, get("/x"), 1, 0ms, kAtOnce, std::string(kConnectText)},
      {"failed TLS handshake: three attempts after 500ms and 1.5s",
       [&] {
         // Connections are counted from here, since earlier cases also connect to the same server.
         before = static_cast<std::size_t>(tls_garbage.connections());
         return tls_garbage.url("https");
       },
       [&] { return tls_garbage.connections() - before; }, get("/x"), 3, 1900ms, 4500ms,
       std::string(kConnectText)},
      {"streamed body: sent once even when the connection fails",
       [&] {
         before = static_cast<std::size_t>(tls_garbage.connections());
         return tls_garbage.url("https");
       },
       [&] { return tls_garbage.connections() - before; }, streamed_put, 1, 0ms, kAtOnce,
       std::string(kConnectText)},
      {"connection dropped after the request: never resent",
       [&] {
         // Baseline of recorded requests, so the count excludes those of earlier cases on the same
         // service.
         before = service.requests().size();
         return service.base_url();
       },
       [&] { return service.requests().size() - before; },
       [](const ApiClient& c) -> CoreResult<HttpRequest> {
         auto r = TRY(api_post(c, "/drop", record::Json{{"a", 1}}));
         return std::move(r).build();
       },
       1, 0ms, kAtOnce, "request to Tessavorin API failed: "},
      {"time limit: one attempt, timeout text",
       [&] {
         before = service.requests().size();
         return service.base_url();
       },
       [&] { return service.requests().size() - before; }, get("/slow", 200ms), 1, 150ms,
       3500ms, std::string(kTimeoutText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiClient client = client_for(c.setup());
    auto request = c.request(client);
    ASSERT_TRUE(request);
    // Index of the first TLS connection this case may open; time_in_tls sums only from there.
    std::size_t tls_before = static_cast<std::size_t>(tls_garbage.connections());
    auto start = steady_clock::now();
    // send_with_retry, unlike execute, may try again; each case checks how often.
    auto reply = send_with_retry(client, std::move(*request));
    auto took = since(start);
    // Called before the assertions so every case waits for its TLS connections to close.
    milliseconds in_tls = time_in_tls(tls_before);
    ASSERT_FALSE(reply);
    ASSERT_NE(reply.error().get<core_error::Http>(), nullptr);
    EXPECT_THAT(reply.error().message(), StartsWith(c.message_prefix));
    EXPECT_EQ(c.attempts(), c.expected_attempts);
    EXPECT_GE(took, c.min_time);
    // Time spent inside TLS attempts is work rather than waiting, so it is subtracted before
    // checking the upper bound.
    EXPECT_LE(took - in_tls, c.max_time);
  }
}

TEST(ClientPipeline, AnErrorStatusIsAReplyNotARetry) {
  FakeService service;
  service.on("GET", "/busy", Reply::api_error(503, "UNAVAILABLE", "try later"));
  ApiClient client = client_for(service.base_url());
  auto request = api_request(client, Method::Get, "/busy");
  ASSERT_TRUE(request);
  // send_api turns an error status into an error; a 503 is a reply, not a failed send, so it is
  // not retried.
  auto reply = send_api(client, std::move(*request));
  ASSERT_FALSE(reply);
  // The message joins the server's message and code, then the status line.
  EXPECT_THAT(reply.error().message(), StartsWith("try later [UNAVAILABLE]\nHTTP 503 Service Unavailable\n"));
  // api_code gives the code from the error envelope.
  EXPECT_EQ(*reply.error().api_code(), std::optional<std::string>("UNAVAILABLE"));
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST(ClientPipeline, ApiReplyBodyWithInvalidUtf8IsReadWithReplacements) {
  FakeService service;
  // The body contains the single byte 0xFF, which is not valid UTF-8.
  service.on("GET", "/w", Reply::json(200, "{\"success\":true,\"data\":{\"name\":\"a\xff" "b\"}}"));
  ApiClient client = client_for(service.base_url());
  auto reply = api_get(client, "/w");
  ASSERT_TRUE(reply) << reply.error().message();
  // The bad byte is replaced by U+FFFD, EF BF BD in UTF-8, and the bytes around it are kept.
  EXPECT_EQ(reply->data["name"], "a\xEF\xBF\xBD" "b");
  // api_get returns the envelope's data together with the URL and status of the reply.
  EXPECT_EQ(reply->url, service.base_url() + "/w");
  EXPECT_EQ(reply->status, 200);
}

TEST(ClientPipeline, PlainJsonReplies) {
  struct Case {
    std::string name;
    Reply reply;
    // Compact JSON of the value; dump() orders object members by key, as the first case shows.
    std::optional<std::string> value;  // compact JSON of the value, or nullopt for an error
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {"object, members sorted", Reply::json(200, R"({"b":1,"a":{"d":2,"c":3}})"),
       R"({"a":{"c":3,"d":2},"b":1})", ""},
      {"success false is an error in envelope form",
       Reply::json(200, R"({"success":false,"message":"denied"})"), std::nullopt,
       "denied\nHTTP 200 OK\n"},
      {"success as text is just a member", Reply::json(200, R"({"success":"false"})"),
       R"({"success":"false"})", ""},
      {"not JSON", Reply::json(200, "<html>"), std::nullopt, "unexpected response from "},
      {"error status is judged as an envelope", Reply::api_error(404, "NOT_FOUND", "no task"),
       std::nullopt, "no task [NOT_FOUND]\nHTTP 404 Not Found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/a2a/tasks/1", c.reply);
    ApiClient client = client_for(service.base_url());
    // A query pair and an extra header are passed in every case so the target and header checks
    // below run whatever the outcome.
    auto value = api_get_value(client, "/a2a/tasks/1", {{"history", "2"}},
                               {{"A2A-Extensions", "ext"}});
    ASSERT_EQ(value.has_value(), c.value.has_value())
        << (value ? value->dump() : value.error().message());
    if (c.value) {
      EXPECT_EQ(value->dump(), *c.value);
    } else {
      EXPECT_THAT(value.error().message(), StartsWith(c.error_prefix));
    }
    // Copied rather than referenced, so the record stays valid however requests() returns it.
    auto got = service.requests().at(0);
    EXPECT_EQ(got.target, "/a2a/tasks/1?history=2");
    EXPECT_EQ(got.header("a2a-extensions").value_or(""), "ext");
  }
}

TEST(ClientPipeline, DeleteHelpers) {
  FakeService service;
  service.on("DELETE", "/roles/r1", Reply::envelope(record::Json{{"deleted", true}}));
  Reply empty;
  empty.status = 204;
  service.on("DELETE", "/roles/r2", empty);
  ApiClient client = client_for(service.base_url());

  EXPECT_TRUE(api_delete(client, "/roles/r1"));
  // The If-Match value keeps its quotes on the wire.
  EXPECT_TRUE(api_delete(client, "/roles/r1", {{"If-Match", "\"v3\""}}));
  EXPECT_EQ(service.requests().at(1).header("if-match").value_or(""), "\"v3\"");

  // Every reply must carry an envelope, an empty 204 included.
  auto no_envelope = api_delete(client, "/roles/r2");
  ASSERT_FALSE(no_envelope);
  EXPECT_THAT(no_envelope.error().message(), StartsWith("unexpected response from "));
  // No request of any of the three calls carries a body.
  for (const auto& r : service.requests()) {
    EXPECT_EQ(r.method, "DELETE");
    EXPECT_TRUE(r.body.empty());
  }
}

TEST(ClientPipeline, PagingQueryAndNumbers) {
  struct Case {
    std::optional<std::uint32_t> size;
    std::optional<std::string> token;
    QueryPairs expected;
  };
  // Each pair is added only when its value is set: page_size first, then continuation_token; an
  // empty token is still sent.
  const std::vector<Case> cases = {
      {50, std::nullopt, {{"page_size", "50"}}},
      {std::nullopt, "abc", {{"continuation_token", "abc"}}},
      {std::nullopt, "", {{"continuation_token", ""}}},
      {10, "t", {{"page_size", "10"}, {"continuation_token", "t"}}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    QueryPairs query;
    page_query(query, c.size, c.token);
    EXPECT_EQ(query, c.expected);
  }
  EXPECT_EQ(format_i64(0), "0");
  EXPECT_EQ(format_i64(-5), "-5");
  // The smallest int64 is formatted without overflow, unlike negating it first would risk.
  EXPECT_EQ(format_i64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");

  FakeService service;
  service.on("GET", "/admin/v1/roles",
             Reply::envelope(record::Json{{"items", record::Json::array()}, {"total", 0}}));
  ApiClient client = client_for(service.base_url());
  QueryPairs query;
  // Form encoding turns the space in "next page" into '+'.
  page_query(query, 2, "next page");
  ASSERT_TRUE(api_get(client, "/admin/v1/roles", query));
  EXPECT_EQ(service.requests().at(0).target,
            "/admin/v1/roles?page_size=2&continuation_token=next+page");
}

// Shared helper for event-stream tests: asks for text/event-stream and sets a per-request limit, 5
// s unless given.
CoreResult<StreamReply> open(const ApiClient& client, std::string_view path,
                             milliseconds limit = 5s) {
  auto request = TRY(api_request(client, Method::Get, path));
  // The limit replaces the client default, so a slow stream is bounded by the test's own value.
  request.header("Accept", "text/event-stream").timeout(limit);
  return open_event_stream(client, std::move(request));
}

TEST(ClientPipeline, EventsArePulledOneByOneAsTheyArrive) {
  FakeService service;
  // The next event comes well after the bound on the first.
  service.on("GET", "/events",
             Reply::sse({{0ms, "event: delta\ndata: a\ndata:b\n\n: comment\n"},
                         {4s, "data: last"}}));
  ApiClient client = client_for(service.base_url());
  auto opened = open(client, "/events", 15s);
  ASSERT_TRUE(opened) << opened.error().message();
  // open_event_stream yields a variant; an event stream reply gives an SseStream.
  auto* stream = std::get_if<SseStream>(&*opened);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(service.requests().at(0).header("accept").value_or(""), "text/event-stream");

  auto start = steady_clock::now();
  auto first = read_sse_events(*stream);
  ASSERT_TRUE(first);
  EXPECT_LT(since(start), 3s);  // delivered before the stream goes on
  // Data lines are joined with '\n', and "data:b" without a space after the colon gives "b".
  EXPECT_EQ(*first, (SseEvent{"delta", "a\nb"}));
  auto last = read_sse_events(*stream);
  ASSERT_TRUE(last);
  // An event cut off by the end of the stream is still delivered, with no event name.
  EXPECT_EQ(*last, (SseEvent{std::nullopt, "last"}));
  // At the end, every further read succeeds with an empty value instead of failing.
  for (int i = 0; i < 2; ++i) {
    auto end = read_sse_events(*stream);
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
  }
  EXPECT_TRUE(stream->finished());
}

TEST(ClientPipeline, WhatOpeningAnEventStreamGives) {
  struct Case {
    std::string name;
    Reply reply;
    enum { Stream, Plain, Error } outcome;
    std::string detail;  // plain: content type; error: message prefix
  };
  // Content type in mixed case with a parameter, which must still be taken as an event stream.
  Reply mixed_case = Reply::sse({{0ms, "data: x\n\n"}});
  mixed_case.headers = {{"Content-Type", "Text/Event-Stream; charset=utf-8"}};
  // An event-stream body with status 500 must be treated as an error, not as a stream.
  Reply sse_error_status = Reply::sse({{0ms, "data: x\n\n"}});
  sse_error_status.status = 500;
  const std::vector<Case> cases = {
      {"content type in any case, with parameters", mixed_case, Case::Stream, ""},
      {"JSON envelope", Reply::envelope(record::Json{{"task", 1}}), Case::Plain,
       "application/json"},
      {"authentication failure",
       Reply::json(401, R"({"error":{"type":"authentication_error","message":"bad key"}})"),
       Case::Error, "API key was rejected by the server (authentication_error): bad key\n"},
      {"event stream with an error status is not a stream", sse_error_status, Case::Error,
       "unexpected response from "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/s", c.reply);
    ApiClient client = client_for(service.base_url());
    auto opened = open(client, "/s");
    switch (c.outcome) {
      case Case::Stream:
        ASSERT_TRUE(opened);
        EXPECT_TRUE(std::holds_alternative<SseStream>(*opened));
        break;
      case Case::Plain: {
        ASSERT_TRUE(opened);
        auto* plain = std::get_if<PlainReply>(&*opened);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->content_type, c.detail);
        // A plain envelope reply comes back with its data unwrapped and its content type without
        // parameters.
        EXPECT_EQ(plain->data, (record::Json{{"task", 1}}));
        break;
      }
      // Errors are matched by prefix only, as their messages continue with details of the reply.
      case Case::Error:
        ASSERT_FALSE(opened);
        EXPECT_THAT(opened.error().message(), StartsWith(c.detail));
        break;
    }
  }
}

// Reads the event "one" from the stream, then a failure to read it whose cause matches.
void expect_read_failure_after_one(SseStream& stream,
                                   const ::testing::Matcher<std::string>& cause) {
  // The first event must be delivered even though the stream later fails.
  auto first = read_sse_events(stream);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (SseEvent{std::nullopt, "one"}));
  auto failed = read_sse_events(stream);
  ASSERT_FALSE(failed);
  // A read failure is an Io error with a fixed message; the reason is kept as its one cause.
  ASSERT_NE(failed.error().get<core_error::Io>(), nullptr);
  EXPECT_EQ(failed.error().message(), "failed to read event stream <response>");
  EXPECT_THAT(failed.error().causes(), ElementsAre(cause));
}

TEST(ClientPipeline, EventStreamReadFailures) {
  struct Case {
    std::string name;
    Reply reply;
    milliseconds limit;
    std::string cause;
  };
  // The limit leaves the first event seconds to arrive, and the silence outlasts it by
  // seconds (the service drops the rest when it stops).
  Reply silent = Reply::sse({{0ms, "data: one\n\n"}, {5s, "data: two\n\n"}});
  const std::vector<Case> cases = {
      {"a line that is not UTF-8", Reply::sse({{0ms, "data: one\n\ndata: \xff\n\n"}}), 5s,
       "stream did not contain valid UTF-8"},
      {"silent for longer than the time limit", silent, 2s, "operation timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/s", c.reply);
    ApiClient client = client_for(service.base_url());
    auto opened = open(client, "/s", c.limit);
    ASSERT_TRUE(opened);
    // std::get aborts the test with an exception if the reply was not a stream.
    expect_read_failure_after_one(std::get<SseStream>(*opened), StartsWith(c.cause));
  }
}

// A line or an event past the limit fails the read at once, and the rest of the stream (sent
// chunked, announced by no length) is left unread: the service can only fill the socket
// buffers before the abandoned connection ends its writing.
TEST(ClientPipeline, EventStreamStopsReadingPastTheLimit) {
  struct Case {
    std::string name;
    std::string start;  // after the first event
    std::string block;  // then sent over and over
    std::string cause;
  };
  // 64 KiB minus 8 bytes; with "xxxxxxxx" appended a block is exactly 64 KiB of line without a
  // newline.
  const std::string piece(64 * 1024 - 8, 'x');
  const std::vector<Case> cases = {
      {"one endless line", "data: ", piece + "xxxxxxxx", testing::kStreamLineLimitCause},
      {"one endless event of short lines", "", "data: " + piece + "\n",
       testing::kStreamEventLimitCause},
  };
  // 100 MiB planned, far past any limit, so only the client's refusal can stop the writer early.
  constexpr std::size_t kSent = 100u << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::size_t> sent{0};
    {
      RawServer server([&sent, &c](int fd) {
        if (RawServer::read_head(fd).empty()) return;
        auto chunk = [](std::string_view data) {
          return fmt::format("{:x}\r\n{}\r\n", data.size(), data);
        };
        RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n" +
                                     chunk("data: one\n\n" + c.start));
        const std::string block = chunk(c.block);
        // off counts payload bytes only, not chunk framing, matching what sent records.
        for (std::size_t off = 0; off < kSent; off += c.block.size()) {
          if (!RawServer::send_text(fd, block)) return;
          sent += c.block.size();
        }
        RawServer::send_text(fd, "0\r\n\r\n");
      });
      ApiClient client = client_for(server.url());
      auto opened = open(client, "/s");
      ASSERT_TRUE(opened) << opened.error().message();
      auto& stream = std::get<SseStream>(*opened);
      expect_read_failure_after_one(stream, c.cause);
      // After a refusal, later reads keep failing instead of resuming.
      EXPECT_FALSE(read_sse_events(stream)) << "the refusal is final";
    }
    // The writer must stop within twice the limit, which leaves room for the socket buffers.
    EXPECT_LT(sent.load(), 2 * kMaxReplyBodyBytes);
  }
}

// Records every byte passed to the sink and each piece's size, so tests check both content and
// piece sizes.
struct Collected {
  std::string bytes;
  std::vector<std::size_t> pieces;
  DownloadChunkSink sink() {
    // Captures this, so the Collected must outlive any sink it hands out.
    return [this](std::string_view piece) -> Result<void> {
      bytes.append(piece);
      pieces.push_back(piece.size());
      return {};
    };
  }
};

TEST(ClientPipeline, DownloadStreamsTheBodyInSmallPieces) {
  FakeService service;
  std::string content;
  for (int i = 0; i < 100'000; ++i) content += static_cast<char>('a' + i % 26);
  Reply file;
  // filename* with percent-encoded UTF-8 is given after a plain filename; the test expects it to
  // win.
  file.headers = {{"Content-Type", "application/pdf"},
                  {"Content-Disposition", "attachment; filename=a.txt; filename*=UTF-8''b%20c.txt"}};
  // 100 000 bytes in two pieces 50 ms apart, both larger than the 8192-byte bound on sink pieces.
  file.chunks = {{0ms, content.substr(0, 30'000)}, {50ms, content.substr(30'000)}};
  service.on("GET", "/invoices/7/pdf", file);
  ApiClient client = client_for(service.base_url());
  Collected got;
  auto result = fetch_download(client, "/invoices/7/pdf", {{"format", "pdf"}}, got.sink());
  ASSERT_TRUE(result) << result.error().message();
  // "b%20c.txt" decodes to "b c.txt", taken from filename* rather than filename.
  EXPECT_EQ(result->file_name, std::optional<std::string>("b c.txt"));
  EXPECT_EQ(result->content_type, std::optional<std::string>("application/pdf"));
  EXPECT_EQ(result->bytes, content.size());
  EXPECT_EQ(got.bytes, content);
  // Each sink call receives at most 8192 bytes, whatever the size of the network pieces.
  for (auto n : got.pieces) EXPECT_LE(n, 8192u);
  EXPECT_EQ(service.requests().at(0).target, "/invoices/7/pdf?format=pdf");
}

TEST(ClientPipeline, DownloadFailures) {
  struct Case {
    std::string name;
    Reply reply;
    bool sink_fails;
    std::string message;
    std::string received;  // what the sink got before the failure
  };
  Reply cut;
  cut.chunks = {{0ms, "partial"}};
  // cut makes the service end the connection before the body is complete.
  cut.cut = true;
  Reply fine;
  fine.body = "content";
  const std::vector<Case> cases = {
      {"error envelope: the sink gets nothing", Reply::api_error(404, "NOT_FOUND", "no such document"),
       false, "no such document [NOT_FOUND]\nHTTP 404 Not Found\n", ""},
      {"connection lost mid-body: what arrived stays", cut, false,
       "failed to write downloaded content <writer>", "partial"},
      {"the sink refuses a piece", fine, true, "disk full", "content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/doc", c.reply);
    ApiClient client = client_for(service.base_url());
    Collected got;
    DownloadChunkSink sink = got.sink();
    // Replaces the recording sink with one that takes the bytes and then refuses, so the sink's
    // error becomes the download's error.
    if (c.sink_fails) {
      sink = [&got](std::string_view piece) -> Result<void> {
        got.bytes.append(piece);
        return fail("disk full");
      };
    }
    auto result = fetch_download(client, "/doc", {}, sink);
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().message(), StartsWith(c.message));
    EXPECT_EQ(got.bytes, c.received);
  }
}

TEST(ClientPipeline, ADownloadWithAnUnusableDispositionStillSucceeds) {
  FakeService service;
  Reply file;
  file.body = "x";
  // The plain filename holds raw UTF-8 bytes, and the content type ends with a control byte; the
  // test expects neither to be reported.
  file.headers = {{"Content-Disposition", "attachment; filename=r\xc3\xa9sum\xc3\xa9.pdf"},
                  {"Content-Type", "text/plain\x01"}};
  service.on("GET", "/doc", file);
  ApiClient client = client_for(service.base_url());
  Collected got;
  auto result = fetch_download(client, "/doc", {}, got.sink());
  ASSERT_TRUE(result);
  // An unusable file name or content type is dropped rather than failing the download, which still
  // reports its byte count.
  EXPECT_FALSE(result->file_name.has_value());
  EXPECT_FALSE(result->content_type.has_value());
  EXPECT_EQ(result->bytes, 1u);
}

}  // namespace
}  // namespace tessavorin
