#pragma once
// Printing a streamed model reply while it arrives.

#include <string>
#include <string_view>

#include "api/router/gateway.hpp"
#include "support/error.hpp"

namespace tessavorin {

// What one event's data means in text mode.
struct StreamStep {
  enum class Kind { Skip, Piece, Finish };
  Kind kind = Kind::Skip;
  std::string piece;  // Piece: the next text to print (possibly empty)
};

// Reads the data of one event of a `kind` stream: the end marker "[DONE]", a failure event
// ("the model reported an error: …"), the next piece of text, or nothing of interest. Data that
// is not JSON fails with "the reply stream sent an event that is not JSON: …".
Result<StreamStep> interpret_stream_event(GatewayCallKind kind, std::string_view data);

// Prints the stream: with `raw` each event's data on its own line, otherwise the reply text
// piece by piece, followed by one newline when any was printed. Every write is flushed at once;
// standard output stays locked until the stream is done. A trace id is noted on standard error
// first.
Result<void> print_router_stream(GatewayStream stream, GatewayCallKind kind, bool raw);

}  // namespace tessavorin
