/*
 * Opens a request whose reply may be a server-sent event stream, and reads events from it one at a
 * time. open_event_stream sends the request with retries and traces the head of the reply. It
 * keeps the reply as an SseStream only for a 2xx status whose content type is text/event-stream.
 * Every other reply goes through read_api_response and becomes a PlainReply or its error.
 * read_sse_events then alternates between asking the stream's parser for a step and feeding it at
 * most one buffer of body bytes. It maps parser refusals and read failures to Io errors.
 */
#include "client/sse_stream.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "client/send.hpp"
#include "client/trace.hpp"

namespace tessavorin {

namespace {

// At most this many body bytes reach the parser per read. This is the one chunk the parser may
// hold on top of its line and event limits.
constexpr std::size_t kReadBuffer = 8192;

// The content type as the stream test reads it: lower-cased, or empty when missing or not
// made of visible ASCII and TAB only.
std::string content_type_of(const HttpReply& reply) {
  auto value = reply.header("content-type");
  if (!value) return {};
  std::string out;
  out.reserve(value->size());
  for (char c : *value) {
    auto b = static_cast<unsigned char>(c);
    // One control byte other than TAB, a DEL or any non-ASCII byte rejects the whole value. The
    // stream test then sees an empty type, and the reply is judged as plain.
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return {};
    // Only ASCII letters are folded. For example, "Text/Event-Stream; charset=UTF-8" becomes
    // "text/event-stream; charset=utf-8".
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return out;
}

CoreError stream_read_error(OsError cause) {
  return core_error::Io{"read event stream", "<response>", std::move(cause)};
}

// A line or an event past the limit (`text` names it, with a placeholder for the limit in
// MiB); what follows it is never read.
CoreError stream_limit_error(fmt::format_string<std::size_t> text) {
  // The limit is shown in whole MiB, rounded down by the integer division.
  return stream_read_error(
      OsError{EMSGSIZE, fmt::format(text, kMaxReplyBodyBytes / (1024 * 1024))});
}

}  // namespace

CoreResult<StreamReply> open_event_stream(const ApiClient& client, HttpRequest request) {
  // The URL is copied first because the request is moved into send_with_retry, and the trace still
  // needs it.
  std::string url = request.url;
  auto reply = TRY(send_with_retry(client, std::move(request)));
  std::string content_type = content_type_of(reply);
  trace_stream_response(reply.status(), url, content_type);
  // This is a prefix test, so parameters after the media type, such as "; charset=utf-8", still
  // match.
  if (reply.status() >= 200 && reply.status() <= 299 &&
      content_type.starts_with("text/event-stream")) {
    return StreamReply(std::in_place_type<SseStream>, std::move(reply));
  }
  // A reply that is not a stream, even a 2xx one, is read whole and judged as an envelope. TRY
  // passes its error up.
  auto judged = TRY(read_api_response(std::move(reply)));
  return StreamReply(PlainReply{std::move(content_type), std::move(judged.data)});
}

CoreResult<StreamReply> open_event_stream(const ApiClient& client, RequestBuilder request) {
  auto built = TRY(std::move(request).build());
  return open_event_stream(client, std::move(built));
}

CoreResult<std::optional<SseEvent>> read_sse_events(SseStream& stream) {
  for (;;) {
    // The parser is drained before any read, so events already buffered come out without waiting
    // on the network.
    auto step = stream.parser_.next();
    switch (step.kind) {
      case SseParser::Kind::kEvent:
        return std::optional<SseEvent>(std::move(step.event));
      case SseParser::Kind::kEnd:
        // The parser gives kEnd again when asked again, so every later call also returns nullopt.
        stream.finished_ = true;
        return std::optional<SseEvent>();
      case SseParser::Kind::kInvalidUtf8:
        return std::unexpected(
            stream_read_error(OsError{EILSEQ, "stream did not contain valid UTF-8"}));
      case SseParser::Kind::kLineTooLong:
        return std::unexpected(
            stream_limit_error("a line of the event stream exceeds the {} MiB limit for one line"));
      case SseParser::Kind::kEventTooLarge:
        return std::unexpected(stream_limit_error(
            "an event of the event stream exceeds the {} MiB limit for one event's data"));
      case SseParser::Kind::kNeedMore:
        // Only kNeedMore leaves the switch and goes on to read more of the body.
        break;
    }
    char buffer[kReadBuffer];
    auto n = stream.reply_.read(buffer);
    if (!n) {
      const HttpFailure& failure = n.error();
      // A timeout maps to ETIMEDOUT so the cause can be told apart. Every other transport failure
      // is EIO.
      int code = failure.kind == HttpFailure::Kind::Timeout ? ETIMEDOUT : EIO;
      return std::unexpected(stream_read_error(OsError{code, failure.text}));
    }
    // A zero-byte read is the end of the body. finish lets the parser complete the last line and
    // event, and the next turn of the loop yields them or kEnd.
    if (*n == 0) {
      stream.parser_.finish();
    } else {
      stream.parser_.feed(std::string_view(buffer, *n));
    }
  }
}

}  // namespace tessavorin
