#pragma once
// Event streams: a request answered with server-sent events, read one event at a time as the
// events arrive.
//
//   auto request = TRY(api_post(client, path, body));
//   request.header("accept", "text/event-stream").timeout(std::chrono::hours(1));
//   auto opened = TRY(open_event_stream(client, std::move(request)));
//   if (auto* stream = std::get_if<SseStream>(&opened)) {
//     while (auto event = TRY(read_sse_events(*stream))) { ... }   // nullopt: the end
//   }

#include <optional>
#include <string>
#include <variant>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "client/sse_parser.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// An open event stream. It owns the reply (and a share of the HTTP client); releasing it
// closes the reply.
class SseStream {
 public:
  explicit SseStream(HttpReply reply) : reply_(std::move(reply)) {}

  const HttpReply& reply() const { return reply_; }
  bool finished() const { return finished_; }

 private:
  friend CoreResult<std::optional<SseEvent>> read_sse_events(SseStream& stream);
  HttpReply reply_;
  SseParser parser_;
  bool finished_ = false;
};

// A reply that is not an event stream: a successful envelope's `data` and the reply's content
// type (lower-cased; empty when missing or not plain visible ASCII).
struct PlainReply {
  std::string content_type;
  record::Json data;
};

using StreamReply = std::variant<SseStream, PlainReply>;

// Sends the request (the caller has set Accept and any time limit) and returns the event
// stream when the status is 2xx and the content type begins with "text/event-stream" (any
// letter case); any other reply is judged as an envelope and gives its `data` or its error.
CoreResult<StreamReply> open_event_stream(const ApiClient& client, HttpRequest request);
CoreResult<StreamReply> open_event_stream(const ApiClient& client, RequestBuilder request);

// The next event, or nullopt at the end of the stream (again on every later call). Each read
// from the body waits at most the request's time limit. A read failure, a line that is not
// UTF-8, or a line or an event's data past kMaxReplyBodyBytes is `Io` "failed to read event
// stream <response>" with the cause; past the limit nothing more of the body is read.
CoreResult<std::optional<SseEvent>> read_sse_events(SseStream& stream);

}  // namespace tessavorin
