/*
 * Turns the server-sent events of a streamed model call into output. interpret_stream_event
 * classifies one event's data as the end marker, a failure, a piece of reply text or nothing,
 * using the field layout of each call kind. print_router_stream reads events in a loop and writes
 * either each event's raw data or the text pieces. Error events are recognized in the same way for
 * every kind before any kind-specific field is examined, and standard output stays locked for the
 * whole loop.
 */
#include "commands/router/stream.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "client/error_detail.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "output/stdout_lock.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

using record::Json;

// The data is trimmed first, so "[DONE]" with surrounding whitespace still counts as the end
// marker.
bool is_done_marker(std::string_view data) { return text::trim(data) == "[DONE]"; }

// Returns nullptr for a non-object or a missing member, so callers can chain lookups without
// checking types at each step.
const Json* member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

const std::string* text_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The failure text of an error event: the `message` of the `error` of its base (the
// `response` of a "response.failed" event, else the event), or else the data as received,
// quoted as a detail block quotes a body (redacted, then cut).
std::string failure_text(const Json& event, bool response_failed, std::string_view data) {
  // For "response.failed" the error lies under `response`; a missing `response`, `error` or string
  // `message` falls back to the quoted data.
  const Json* base = response_failed ? member(event, "response") : &event;
  if (base) {
    if (const Json* error = member(*base, "error")) {
      if (const std::string* message = text_member(*error, "message")) return *message;
    }
  }
  return quoted_body(data);
}

}  // namespace

Result<StreamStep> interpret_stream_event(GatewayCallKind kind, std::string_view data) {
  if (is_done_marker(data)) return StreamStep{StreamStep::Kind::Finish, {}};
  // The end marker is checked before parsing because "[DONE]" is not JSON and would otherwise fail
  // here.
  auto parsed = record::parse_json(data);
  if (!parsed) {
    return std::unexpected(
        Error(std::move(parsed).error())
            .context(fmt::format("the reply stream sent an event that is not JSON: {}",
                                 quoted_body(data))));
  }
  const Json& event = *parsed;
  const std::string* type = text_member(event, "type");
  const bool response_failed = type && *type == "response.failed";
  const Json* error = member(event, "error");
  // Three shapes count as failures: type "error", type "response.failed", or an `error` member
  // that is not null. An event carrying "error": null therefore goes on to the text cases.
  if ((type && *type == "error") || response_failed || (error && !error->is_null())) {
    return failf("the model reported an error: {}", failure_text(event, response_failed, data));
  }

  switch (kind) {
    case GatewayCallKind::ChatCompletions: {
      const Json* choices = member(event, "choices");
      // Only the first choice's delta is read; later choices and events without choices print
      // nothing.
      if (!choices || !choices->is_array() || choices->empty()) break;
      const Json* delta = member(choices->front(), "delta");
      if (!delta) break;
      if (const std::string* content = text_member(*delta, "content")) {
        return StreamStep{StreamStep::Kind::Piece, *content};
      }
      break;
    }
    case GatewayCallKind::Responses:
      if (type && *type == "response.output_text.delta") {
        if (const std::string* delta = text_member(event, "delta")) {
          return StreamStep{StreamStep::Kind::Piece, *delta};
        }
      }
      break;
    case GatewayCallKind::AnthropicMessages:
      // For Anthropic messages, "message_stop" ends the text like "[DONE]" does.
      if (type && *type == "message_stop") return StreamStep{StreamStep::Kind::Finish, {}};
      if (type && *type == "content_block_delta") {
        const Json* delta = member(event, "delta");
        if (delta) {
          if (const std::string* text = text_member(*delta, "text")) {
            return StreamStep{StreamStep::Kind::Piece, *text};
          }
        }
      }
      break;
    case GatewayCallKind::Embeddings:
      break;
  }
  // The default StreamStep is Skip, so any event not matched above prints nothing.
  return StreamStep{};
}

Result<void> print_router_stream(GatewayStream stream, GatewayCallKind kind, bool raw) {
  write_trace_id_note(stream.trace_id);

  StdoutLock lock;
  bool printed = false;
  for (;;) {
    auto next = with_context(read_sse_events(stream.events), "read the reply stream");
    if (!next) return std::unexpected(std::move(next).error());
    // The stream ending without a finish event is not treated as an error; the loop simply stops.
    if (!*next) break;  // the end of the stream
    const auto& data = (*next)->data;
    // Events without a data field are skipped in both modes.
    if (!data) continue;

    if (raw) {
      TRY(write_stdout(*data + "\n"));
      // In raw mode every event prints unchecked, failures included, and "[DONE]" is printed
      // before returning.
      if (is_done_marker(*data)) return {};
      continue;
    }

    const StreamStep step = TRY(interpret_stream_event(kind, *data));
    // Finish stops reading even if more events follow; Skip falls through to the next event.
    if (step.kind == StreamStep::Kind::Finish) break;
    if (step.kind == StreamStep::Kind::Piece) {
      TRY(write_stdout(step.piece));
      printed = true;
    }
  }
  // The closing newline appears only after text was printed in text mode; raw mode already ends
  // each event with a newline.
  if (printed && !raw) TRY(write_stdout("\n"));
  return {};
}

}  // namespace tessavorin
