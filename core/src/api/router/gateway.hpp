#pragma once
// The client of Quillanore, the service's model gateway. Its replies are not wrapped in the
// API envelope: a successful reply is the provider's own JSON document (or event stream), a
// failed one the gateway's own error document. Requests share the pipeline's path guard,
// bearer authorization, connection retry and trace log.
//
// A model call is never sent twice: the pipeline repeats a request only when its connection
// could not be set up, so a call that may have reached the gateway is final.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/sse_stream.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The kinds of model call, in this order.
enum class GatewayCallKind : std::uint8_t {
  ChatCompletions,
  Responses,
  Embeddings,
  AnthropicMessages
};

// One extra request header of a call: name and value.
using GatewayHeader = std::pair<std::string_view, std::string_view>;

// The POST path of a kind, such as "/router/openai/v1/chat/completions".
std::string_view gateway_path(GatewayCallKind kind);
// The extra header of a kind: `anthropic-version` for Anthropic messages, none otherwise.
std::optional<GatewayHeader> gateway_extra_header(GatewayCallKind kind);
// The query of a call: `boundary_id` when a boundary is named, nothing otherwise.
QueryPairs gateway_query(const std::optional<std::string>& boundary);

// The path of the model list (GET).
inline constexpr std::string_view kGatewayModelsPath = "/router/v1/models";
// Time limits: a call with a body may take long to generate, a stream longer still. A stream's
// limit bounds the wait for the reply head and for each read of its body.
inline constexpr std::chrono::milliseconds kGatewayCallTimeout{600'000};
inline constexpr std::chrono::milliseconds kGatewayStreamTimeout{3'600'000};

// A non-streamed reply: the JSON document (object members sorted by key) and the reply's
// `x-trace-id` when its value is TAB and printable ASCII only.
struct GatewayReply {
  record::Json body;
  std::optional<std::string> trace_id;
};

// An open streamed reply, read with `read_sse_events(stream.events)`; releasing it closes the
// connection.
struct GatewayStream {
  SseStream events;
  std::optional<std::string> trace_id;
};

// One non-streamed call. With a body the request may take 600 seconds; without one (the model
// list) the client's default applies. A status outside 200-299 gives `decode_gateway_error`;
// a successful body that is not JSON gives `Api` "unexpected response from …".
CoreResult<GatewayReply> send_gateway_request(const ApiClient& client, Method method,
                                              std::string_view path, const QueryPairs& query,
                                              std::optional<GatewayHeader> extra_header,
                                              const record::Json* body);

// A POST of `body` to the path of `kind` with its extra header and the boundary's query.
CoreResult<GatewayReply> gateway_request(const ApiClient& client, GatewayCallKind kind,
                                         const std::optional<std::string>& boundary,
                                         const record::Json& body);

// One streamed POST asking for "text/event-stream". A reply that is not an event stream fails:
// an error status through `decode_gateway_error`, a 2xx of another content type with `Api`
// "expected an event stream from …".
CoreResult<GatewayStream> open_gateway_stream(const ApiClient& client, std::string_view path,
                                              const QueryPairs& query,
                                              std::optional<GatewayHeader> extra_header,
                                              const record::Json& body);

// The error of a reply whose status is outside 200-299: the gateway's message (or a default
// for the status), its code in square brackets, the HTTP detail, then the Retry-After and
// X-Trace-ID lines when the reply has them. Reads the rest of the body.
CoreError decode_gateway_error(HttpReply reply);

}  // namespace tessavorin
