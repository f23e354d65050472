#include "commands/agent/reply_stream.hpp"

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "api/agents/a2a/stream.hpp"
#include "client/error_detail.hpp"
#include "client/redaction.hpp"
#include "output/json_output.hpp"
#include "output/stdout_lock.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kReadContext = "read agent reply stream";

// The frame of one event's data, or the error that ends the stream (quoting the data as a
// detail block quotes a body: redacted, then cut).
Result<record::Json> parse_frame(const std::string& data) {
  auto frame = record::parse_json(data);
  if (!frame) {
    return std::unexpected(
        Error(CoreError(core_error::Api{
                  fmt::format("event stream sent a frame that is not JSON: {}\n{}", frame.error(),
                              quoted_body(data)),
                  std::nullopt}))
            .context(std::string(kReadContext)));
  }
  return std::move(*frame);
}

}  // namespace

void print_task_status(const record::Json& view) {
  // The status carries the agent's own message, which may quote a link or a secret.
  const std::string line = escape_controls(redact_shown_text(task_status_text(view)));
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Result<void> read_agent_event_stream(SseStream stream, bool raw, std::string_view agent_id) {
  A2aTaskTracker tracker;
  StdoutLock lock;
  bool printed = false;
  std::string artifact_text;
  for (;;) {
    auto event = TRY(with_context(read_sse_events(stream), kReadContext));
    if (!event) break;
    if (!event->data) continue;
    const auto frame = TRY(parse_frame(*event->data));
    auto parts = read_a2a_frame(frame);
    if (parts.task_view) tracker.track(std::move(*parts.task_view));
    if (raw) {
      TRY(write_stdout(frame.dump(-1, ' ', false, record::Json::error_handler_t::replace) + "\n"));
      continue;
    }
    if (!parts.reply_text.empty()) {
      TRY(write_stdout(parts.reply_text));
      printed = true;
    }
    artifact_text += parts.artifact_text;
  }
  if (!raw) {
    if (printed) {
      TRY(write_stdout("\n"));
    } else if (!artifact_text.empty()) {
      TRY(write_stdout(artifact_text + "\n"));
    }
    if (tracker.has_view()) print_task_status(tracker.final_view());
  }
  lock.release();
  TRY(tracker.settled(agent_id));
  return {};
}

}  // namespace tessavorin
