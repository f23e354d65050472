/*
 * Sends model calls to the gateway and turns its replies into JSON documents, open event streams
 * or errors. A table indexed by GatewayCallKind gives each kind's POST path and optional extra
 * header. gateway_request combines that entry with a boundary query and passes it to
 * send_gateway_request, which builds the request, sends it with send_with_retry, and either parses
 * a 2xx body as JSON or hands the reply to decode_gateway_error. open_gateway_stream follows the
 * same route but asks for an event stream and wraps a matching reply as an SseStream without
 * reading it. decode_gateway_error searches several document shapes for a message and code and
 * falls back to a per-status default.
 */
#include "api/router/gateway.hpp"

#include <fmt/format.h>

#include "client/error_detail.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "client/trace.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// One table row: the POST path of a call kind and its extra header, if any.
struct KindInfo {
  std::string_view path;
  std::optional<GatewayHeader> header;
};

// Rows must stay in the order of the GatewayCallKind enumerators, because info indexes this array
// by the enum's value. For example, Embeddings, value 2, takes the third row; reordering either
// side would send a kind to the wrong path.
constexpr KindInfo kKinds[] = {
    {"/router/openai/v1/chat/completions", std::nullopt},
    {"/router/openai/v1/responses", std::nullopt},
    {"/router/openai/v1/embeddings", std::nullopt},
    {"/router/anthropic/v1/messages", GatewayHeader{"anthropic-version", "2023-06-01"}},
};

const KindInfo& info(GatewayCallKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Copies the header's views into owned strings. No header gives an empty list, so nothing extra is
// sent.
HeaderList header_list(std::optional<GatewayHeader> header) {
  if (!header) return {};
  return {{std::string(header->first), std::string(header->second)}};
}

// A member's text, trimmed, when it is a text that is not blank.
std::optional<std::string> nonblank_text(const record::Json& object, std::string_view name) {
  // A non-object document, including the null left when the body is not JSON, yields nothing. This
  // lets callers pass any document unchecked.
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  // The trimmed text is returned, so "  bad key " gives "bad key", and a whitespace-only value
  // counts as absent.
  std::string_view trimmed = text::trim(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Used only when no message is found anywhere in the reply document.
std::string_view default_message(std::uint16_t status) {
  switch (status) {
    case 502:
      return "Quillanore could not reach its upstream service; retry later";
    case 402:
      return "balance too low; top up and retry";
    case 401:
      return "the Tessavorin API key is missing, invalid, disabled or expired";
    default:
      return "request failed";
  }
}

// A body that could not be read becomes an Http error rather than an Api error.
CoreError read_failure(HttpFailure failure) { return core_error::Http{std::move(failure)}; }

}  // namespace

std::string_view gateway_path(GatewayCallKind kind) { return info(kind).path; }

std::optional<GatewayHeader> gateway_extra_header(GatewayCallKind kind) {
  return info(kind).header;
}

QueryPairs gateway_query(const std::optional<std::string>& boundary) {
  // With no boundary the query is empty, so no `boundary_id` parameter is sent at all.
  if (!boundary) return {};
  return {{"boundary_id", *boundary}};
}

CoreError decode_gateway_error(HttpReply reply) {
  // The status and headers are taken before the body is read. A failed read leaves the body empty
  // instead of failing, so the error still carries the status and headers.
  const std::uint16_t status = reply.status();
  const auto trace_id = reply.printable_header("x-trace-id");
  const auto retry_after = reply.printable_header("retry-after");
  auto read = reply.read_all();
  const std::string body = read ? text::utf8_lossy(*read) : std::string();

  // A parse failure leaves the document null; every lookup below then finds nothing, and the
  // default message for the status is used.
  record::Json document;  // null when the body is not JSON
  if (auto parsed = record::parse_json(body)) document = std::move(*parsed);

  // Message precedence: a top-level "error" text, then error.message when "error" is an object,
  // then a top-level "message", then the default. Code precedence: a top-level "code", else
  // error.type. For example, {"error":{"message":"bad","type":"t"}} gives "bad [t]".
  std::optional<std::string> message = nonblank_text(document, "error");
  std::optional<std::string> code = nonblank_text(document, "code");
  if (document.is_object()) {
    auto error = document.find("error");
    if (error != document.end() && error->is_object()) {
      if (!message) message = nonblank_text(*error, "message");
      if (!code) code = nonblank_text(*error, "type");
    }
  }
  if (!message) message = nonblank_text(document, "message");
  if (!message) message = std::string(default_message(status));

  // The text is laid out as the message with its optional code, a line break, the HTTP detail, and
  // then Retry-After and X-Trace-ID lines only when those headers were present.
  std::string text = *message;
  if (code) text += fmt::format(" [{}]", *code);
  text += '\n';
  text += http_error_detail(status, body);
  if (retry_after) text += fmt::format("\nRetry-After: {}", *retry_after);
  if (trace_id) text += fmt::format("\nX-Trace-ID: {}", *trace_id);
  // The code is also kept on its own, separate from the text.
  return core_error::Api{std::move(text), std::move(code)};
}

CoreResult<GatewayReply> send_gateway_request(const ApiClient& client, Method method,
                                              std::string_view path, const QueryPairs& query,
                                              std::optional<GatewayHeader> extra_header,
                                              const record::Json* body) {
  // The extra header is attached when the request is built, which is also where the path guard
  // runs.
  auto request = TRY(api_request(client, method, path, header_list(extra_header)));
  request.query(query);
  // Only a call with a body gets the long call timeout; a bodyless call such as the model list
  // keeps the client's default.
  if (body) {
    request.json(*body);
    request.timeout(kGatewayCallTimeout);
  }
  // The URL is captured before the request is moved into the send, so the non-JSON error below can
  // name it.
  const std::string url = request.url();
  auto reply = TRY(send_with_retry(client, std::move(request)));
  // The trace id is taken from the headers here so it can be returned alongside a successful body.
  auto trace_id = reply.printable_header("x-trace-id");

  const std::uint16_t status = reply.status();
  // decode_gateway_error takes the reply and reads the rest of its body.
  if (status < 200 || status > 299) return std::unexpected(decode_gateway_error(std::move(reply)));

  auto read = reply.read_all();
  if (!read) return std::unexpected(read_failure(std::move(read).error()));
  const std::string text = text::utf8_lossy(*read);
  // The response is logged before parsing, so a non-JSON body still appears in the trace.
  trace_http_response(status, reply.url(), text);
  auto parsed = record::parse_json(text);
  if (!parsed) {
    return std::unexpected(
        core_error::Api{fmt::format("unexpected response from {} (expected JSON; error: {})\n{}",
                                    url, parsed.error(), http_error_detail(status, text)),
                        std::nullopt});
  }
  return GatewayReply{std::move(*parsed), std::move(trace_id)};
}

CoreResult<GatewayReply> gateway_request(const ApiClient& client, GatewayCallKind kind,
                                         const std::optional<std::string>& boundary,
                                         const record::Json& body) {
  // Passing the body's address marks this as a call with a body, so the long call timeout applies.
  return send_gateway_request(client, Method::Post, gateway_path(kind), gateway_query(boundary),
                              gateway_extra_header(kind), &body);
}

CoreResult<GatewayStream> open_gateway_stream(const ApiClient& client, std::string_view path,
                                              const QueryPairs& query,
                                              std::optional<GatewayHeader> extra_header,
                                              const record::Json& body) {
  // api_post attaches the body and the extra header; the accept header and the stream timeout are
  // added after.
  auto request = TRY(api_post(client, path, body, header_list(extra_header)));
  request.query(query);
  request.header("accept", "text/event-stream");
  request.timeout(kGatewayStreamTimeout);
  auto reply = TRY(send_with_retry(client, std::move(request)));
  auto trace_id = reply.printable_header("x-trace-id");

  const std::uint16_t status = reply.status();
  if (status < 200 || status > 299) return std::unexpected(decode_gateway_error(std::move(reply)));

  // A missing header becomes "", which fails the check below. The value is lowercased in ASCII, so
  // "Text/Event-Stream; charset=utf-8" still matches by prefix.
  std::string content_type = reply.printable_header("content-type").value_or("");
  for (char& c : content_type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (content_type.starts_with("text/event-stream")) {
    // The reply is moved into the stream unread, and its body is consumed later as events.
    return GatewayStream{SseStream(std::move(reply)), std::move(trace_id)};
  }

  // For any other 2xx content type, the body is read so it can be shown in the error; a failed
  // read reports the Http failure instead.
  const std::string url = reply.url();
  auto read = reply.read_all();
  if (!read) return std::unexpected(read_failure(std::move(read).error()));
  return std::unexpected(core_error::Api{
      fmt::format("expected an event stream from {}, got `{}`\n{}", url, content_type,
                  http_error_detail(status, text::utf8_lossy(*read))),
      std::nullopt});
}

}  // namespace tessavorin
