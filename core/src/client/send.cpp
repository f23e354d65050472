/*
 * Sends requests with limited retry and turns replies into judged results. For a request that can
 * be duplicated, `send_with_retry` traces it once and then tries up to `kMaxAttempts` times. It
 * copies the request for every attempt but the last, which moves it. The readers turn the body
 * into lossy UTF-8, trace it and hand it to the envelope decoder; `send_api` chains build, send
 * and read.
 */
#include "client/send.hpp"
#include "support/text.hpp"

#include <cerrno>
#include <chrono>
#include <thread>

#include "client/error_detail.hpp"
#include "client/trace.hpp"

namespace tessavorin {

namespace {

using std::chrono::milliseconds;

constexpr int kMaxAttempts = 3;

struct RetryWait {
  milliseconds wait;
  std::string_view label;  // the short form shown in the log
};
// There is one wait per retry, so two entries for three attempts: 500 ms after the first failure
// and 1.5 s after the second.
constexpr RetryWait kRetryWaits[] = {{milliseconds(500), "500ms"}, {milliseconds(1500), "1.5s"}};

bool refused(const HttpFailure& failure) {
  return failure.os_error && failure.os_error->code == ECONNREFUSED;
}

}  // namespace

CoreResult<HttpReply> send_with_retry(const ApiClient& client, HttpRequest request) {
  trace_http_request(request);
  // A request that cannot be duplicated, such as one with a streamed body, is executed exactly
  // once.
  if (!request.can_duplicate()) {
    auto reply = client.http->execute(std::move(request));
    if (!reply) return std::unexpected(core_error::Http{std::move(reply).error().failure});
    return std::move(*reply);
  }
  for (int attempt = 1;; ++attempt) {
    bool last = attempt == kMaxAttempts;
    // Earlier attempts get a copy so the request is still there for a retry; only the last attempt
    // gives it up.
    auto reply = last ? client.http->execute(std::move(request)) : client.http->execute(request);
    if (reply) return std::move(*reply);
    HttpClient::SendFailure failure = std::move(reply).error();
    // A retry happens only when the failure came before the request was sent and the connection
    // was not refused; every other failure is returned at once.
    if (last || !failure.before_request || refused(failure.failure)) {
      return std::unexpected(core_error::Http{std::move(failure.failure)});
    }
    // Only attempts 1 and 2 get here, so the index is 0 or 1.
    const RetryWait& wait = kRetryWaits[attempt - 1];
    // The message is formatted only when the debug log for the client target is on.
    if (log::enabled(log::Level::Debug, kClientLogTarget)) {
      log::event(log::Level::Debug, kClientLogTarget,
                 fmt::format("connection failed; retrying in {}", wait.label),
                 {log::raw("error", failure.failure.text)});
    }
    std::this_thread::sleep_for(wait.wait);  // resumes after a signal for the time left
  }
}

CoreResult<HttpReply> send_with_retry(const ApiClient& client, RequestBuilder request) {
  auto built = TRY(std::move(request).build());
  return send_with_retry(client, std::move(built));
}

CoreResult<ApiReply> read_api_response(HttpReply reply, SecretMembers extra) {
  std::uint16_t status = reply.status();
  // Status, URL and redirect state are all taken before the body is read.
  std::string url = reply.url();
  const auto source =
      reply.redirected_elsewhere() ? ReplySource::Redirected : ReplySource::Requested;
  auto body = reply.read_all();
  if (!body) return std::unexpected(core_error::Http{std::move(body).error()});
  std::string text = text::utf8_lossy(*body);
  trace_http_response(status, url, text, extra);
  return decode_api_envelope(status, url, text, extra, source);
}

CoreResult<record::Json> read_json_response(HttpReply reply) {
  std::uint16_t status = reply.status();
  // A status outside 200–299 goes through the envelope path, and any data it yields is returned.
  if (status < 200 || status > 299) {
    auto judged = TRY(read_api_response(std::move(reply)));
    return std::move(judged.data);
  }
  std::string url = reply.url();
  auto body = reply.read_all();
  if (!body) return std::unexpected(core_error::Http{std::move(body).error()});
  std::string text = text::utf8_lossy(*body);
  trace_http_response(status, url, text);
  auto value = record::parse_json(text);
  if (!value) {
    return std::unexpected(core_error::Api{
        fmt::format("unexpected response from {} (expected JSON; error: {})\n{}", url,
                    value.error(), http_error_detail(status, text)),
        std::nullopt});
  }
  if (value->is_object()) {
    auto success = value->find("success");
    // Only an explicit boolean false leads to envelope judging; a missing or non-boolean `success`
    // leaves the value as it is.
    if (success != value->end() && success->is_boolean() && !success->get<bool>()) {
      auto judged = TRY(decode_api_envelope(status, url, text));
      return std::move(judged.data);
    }
  }
  return std::move(*value);
}

CoreResult<ApiReply> send_api(const ApiClient& client, RequestBuilder request,
                              SecretMembers extra) {
  auto reply = TRY(send_with_retry(client, std::move(request)));
  return read_api_response(std::move(reply), extra);
}

}  // namespace tessavorin
