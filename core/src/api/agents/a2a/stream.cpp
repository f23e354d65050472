/*
 * Opens A2A event streams and reads their frames. open_a2a_stream sets the stream headers and
 * timeout, and turns a reply that is not a stream into an error. read_a2a_frame reduces each frame
 * to a task view and two texts using the json_at and parts_text helpers. A2aTaskTracker keeps the
 * task id, latest state and view across track calls, so final_view and settled reflect the frames
 * tracked so far. A failed, canceled or rejected state becomes an error both in settled and in
 * check_task_terminal_state.
 */
#include "api/agents/a2a/stream.hpp"

#include <fmt/format.h>

#include <utility>

namespace tessavorin {

namespace {

CoreError a2a_failure(std::string message) {
  // Errors raised here carry no error code.
  return core_error::Api{std::move(message), std::nullopt};
}

// The view of a status or artifact update: its task id as `id`, its `contextId` and `status`.
record::Json update_view(const record::Json& update) {
  record::Json view = record::Json::object();
  // taskId is renamed to id, so a view built from an update reads like a full task's, and track
  // finds the id under "id" either way.
  if (const auto* id = record::get(update, "taskId")) view["id"] = *id;
  if (const auto* context = record::get(update, "contextId")) view["contextId"] = *context;
  if (const auto* status = record::get(update, "status")) view["status"] = *status;
  return view;
}

// Whether the object has the member at all, null included.
bool is_member(const record::Json& object, const char* name) {
  // The check guards the const frame[...] lookups, which need the key to exist. A null value still
  // counts, so {"task": null} takes the task branch.
  return object.is_object() && object.find(name) != object.end();
}

}  // namespace

CoreResult<SseStream> open_a2a_stream(const ApiClient& client, RequestBuilder request) {
  request.header("accept", "text/event-stream").timeout(kA2aStreamTimeout);
  // The URL is taken before the request is moved away, so the error message can name it.
  const std::string url = request.url();
  auto opened = TRY(open_event_stream(client, std::move(request)));
  if (auto* plain = std::get_if<PlainReply>(&opened)) {
    return std::unexpected(a2a_failure(
        fmt::format("expected a text/event-stream from {}, got {}", url,
                    plain->content_type.empty() ? "no content type" : plain->content_type)));
  }
  return std::move(std::get<SseStream>(opened));
}

const record::Json* json_at(const record::Json& value,
                            std::initializer_list<std::string_view> names) {
  // Each name descends one object level, and the first missing step gives nullptr. An empty list
  // returns `value` itself.
  const record::Json* current = &value;
  for (auto name : names) {
    current = record::get(*current, name);
    if (current == nullptr) return nullptr;
  }
  return current;
}

std::optional<std::string_view> json_string_at(const record::Json& value,
                                               std::initializer_list<std::string_view> names) {
  const record::Json* found = json_at(value, names);
  // A value that is not a string, such as a number, yields nullopt rather than its text.
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get_ref<const std::string&>();
}

std::string parts_text(const record::Json* parts) {
  std::string out;
  // A null or non-array argument yields "", so a json_at result can be passed directly.
  if (parts == nullptr || !parts->is_array()) return out;
  for (const auto& part : *parts) {
    // Parts without a text member add nothing, and the texts are joined with no separator.
    if (auto text = record::get_string(part, "text")) out += *text;
  }
  return out;
}

A2aFrame read_a2a_frame(const record::Json& frame) {
  A2aFrame out;
  // Only the first of task, statusUpdate and artifactUpdate found sets the view. A frame with none
  // leaves task_view at its default.
  if (is_member(frame, "task")) {
    out.task_view = frame["task"];
  } else if (is_member(frame, "statusUpdate")) {
    out.task_view = update_view(frame["statusUpdate"]);
  } else if (is_member(frame, "artifactUpdate")) {
    out.task_view = update_view(frame["artifactUpdate"]);
  }
  // Both sources are tried, and an absent one adds "".
  out.reply_text = parts_text(json_at(frame, {"statusUpdate", "status", "message", "parts"})) +
                   parts_text(json_at(frame, {"message", "parts"}));
  out.artifact_text = parts_text(json_at(frame, {"artifactUpdate", "artifact", "parts"}));
  return out;
}

void A2aTaskTracker::track(record::Json view) {
  // Only the members found overwrite what was stored, so a view without an id keeps the earlier
  // task id. The view itself is always replaced.
  if (auto id = json_string_at(view, {"id"})) task_id_ = std::string(*id);
  if (auto state = json_string_at(view, {"status", "state"})) state_ = std::string(*state);
  view_ = std::move(view);
}

record::Json A2aTaskTracker::final_view() const {
  // With no view tracked this is a null value, and no status is added to it.
  record::Json view = view_.value_or(record::Json());
  // The status becomes an object holding only the latest state, so other status members of the
  // view, such as its message, are dropped.
  if (view.is_object() && state_) {
    record::Json status = record::Json::object();
    status["state"] = *state_;
    view["status"] = std::move(status);
  }
  return view;
}

CoreResult<void> A2aTaskTracker::settled(std::string_view agent_id) const {
  // Without a task id there is no task to wait for, and the stream counts as settled.
  if (!task_id_) return {};
  // Input-required counts as settled because the turn passes back to the user.
  if (state_ && (*state_ == kTaskCompleted || *state_ == kTaskInputRequired)) return {};
  if (state_ && (*state_ == kTaskFailed || *state_ == kTaskCanceled || *state_ == kTaskRejected)) {
    return check_task_terminal_state(*state_, *task_id_);
  }
  // Any other state, or no state at all, means the stream ended mid-task. The message names the
  // command that re-attaches to the task.
  return std::unexpected(a2a_failure(fmt::format(
      "the stream closed before task `{}` settled (last state: {}); re-attach with "
      "`tessavorin agent task subscribe {} {}`",
      *task_id_, state_.value_or("unknown"), agent_id, *task_id_)));
}

std::string task_status_text(const record::Json& view) {
  // "?" is shown for each member that is missing or not a string.
  const auto id = json_string_at(view, {"id"}).value_or("?");
  const auto context = json_string_at(view, {"contextId"}).value_or("?");
  const auto state = json_string_at(view, {"status", "state"}).value_or("?");
  std::string out = fmt::format("task {}  context {}  state {}\n", id, context, state);
  // Input-required adds a second line with the ids needed to continue the task.
  if (state == kTaskInputRequired) {
    out += fmt::format("the agent needs more input; reply with --task {} --context {}\n", id,
                       context);
  }
  return out;
}

CoreResult<void> check_task_terminal_state(std::optional<std::string_view> state,
                                           std::optional<std::string_view> task_id) {
  // When there is no state, there is nothing to judge, and the result is success.
  if (!state) return {};
  if (*state == kTaskFailed || *state == kTaskCanceled || *state == kTaskRejected) {
    return std::unexpected(
        a2a_failure(fmt::format("task `{}` ended in {}", task_id.value_or("?"), *state)));
  }
  return {};
}

}  // namespace tessavorin
