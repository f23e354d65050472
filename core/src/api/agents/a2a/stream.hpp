#pragma once
// Following an agent's work as it happens: opening an A2A event stream, reading its frames
// (whole tasks, status updates, artifact updates, messages), keeping track of the task they
// describe, and judging the state the task ended in.

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "client/sse_stream.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The time limit of a streamed reply: the wait for its head and for each read of its body.
inline constexpr std::chrono::milliseconds kA2aStreamTimeout{3'600'000};

// The task states the program tells apart; any other text means the task is still running.
inline constexpr std::string_view kTaskCompleted = "TASK_STATE_COMPLETED";
inline constexpr std::string_view kTaskFailed = "TASK_STATE_FAILED";
inline constexpr std::string_view kTaskCanceled = "TASK_STATE_CANCELED";
inline constexpr std::string_view kTaskRejected = "TASK_STATE_REJECTED";
inline constexpr std::string_view kTaskInputRequired = "TASK_STATE_INPUT_REQUIRED";

// Asks for "text/event-stream" with the stream time limit, sends the request and returns the
// open stream. A successful reply of another kind fails with `Api` "expected a
// text/event-stream from {url}, got {content type}" ("no content type" when it has none);
// failed replies give the pipeline's errors.
CoreResult<SseStream> open_a2a_stream(const ApiClient& client, RequestBuilder request);

// The member at a path of object member names, or null when a step is missing, null or not an
// object; never throws, whatever the value's shape.
const record::Json* json_at(const record::Json& value,
                            std::initializer_list<std::string_view> names);

// The text at such a path, when it is a string.
std::optional<std::string_view> json_string_at(const record::Json& value,
                                               std::initializer_list<std::string_view> names);

// The texts of a parts array joined with nothing between them: the string `text` of every
// element that is an object. Anything that is not an array gives "".
std::string parts_text(const record::Json* parts);

// What one stream frame brings.
struct A2aFrame {
  // The task as the frame shows it: a `task` frame's task; for a `statusUpdate` or an
  // `artifactUpdate`, an object of the update's `taskId` (as `id`), `contextId` and `status`,
  // each only when the update has it. None for other frames (such as `message`).
  std::optional<record::Json> task_view;
  std::string reply_text;     // a status update's message text, then a message's text
  std::string artifact_text;  // an artifact update's text
};
A2aFrame read_a2a_frame(const record::Json& frame);

// The task of a stream, as its frames describe it one after the other.
class A2aTaskTracker {
 public:
  // Takes a frame's task view: it becomes the last view; its string `id` the last task id; its
  // string at /status/state the last state.
  void track(record::Json view);

  bool has_view() const { return view_.has_value(); }
  // The last view, its status replaced by the last known state when it is an object and a
  // state is known (a later update without a status still reports the state before it).
  record::Json final_view() const;
  // Whether the task settled, once the stream has ended: success without a task id, after
  // TASK_STATE_COMPLETED or TASK_STATE_INPUT_REQUIRED; the terminal-state failure after a
  // failed, canceled or rejected task; otherwise "the stream closed before task ... settled",
  // naming the last state (or "unknown") and the command that re-attaches to the task.
  CoreResult<void> settled(std::string_view agent_id) const;

 private:
  std::optional<record::Json> view_;
  std::optional<std::string> task_id_;
  std::optional<std::string> state_;
};

// The status line of a task view: "task {id}  context {contextId}  state {state}\n" ("?" for
// each that is not a string), and for TASK_STATE_INPUT_REQUIRED a second line saying how to
// reply. The texts are as the service sent them.
std::string task_status_text(const record::Json& view);

// Fails with "task `{id}` ended in {state}" for a failed, canceled or rejected task ("?" for a
// missing id); any other state, or none, succeeds.
CoreResult<void> check_task_terminal_state(std::optional<std::string_view> state,
                                           std::optional<std::string_view> task_id);

}  // namespace tessavorin
