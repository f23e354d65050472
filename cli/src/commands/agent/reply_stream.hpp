#pragma once
// Printing an agent's reply stream as it arrives (`agent send --stream`, `agent task
// subscribe`), and the status line shared with the blocking `agent send`.

#include <string_view>

#include "client/sse_stream.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Reads the stream to its end, standard output held throughout. Without `raw` the reply text is
// written (and flushed) as each frame brings it, artifact text only at the end when no other
// text came, then the task's status line on standard error; with `raw` every frame is written
// as one compact JSON line, flushed, and nothing goes to standard error. Then the task must
// have settled (see A2aTaskTracker::settled). A settled state does not end the reading.
Result<void> read_agent_event_stream(SseStream stream, bool raw, std::string_view agent_id);

// Writes the status line of a task view (and the reply hint of a task that needs input) on
// standard error, with control characters escaped.
void print_task_status(const record::Json& view);

}  // namespace tessavorin
