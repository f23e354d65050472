#pragma once
// The tasks an agent runs for the messages it is sent, through the agent's A2A task
// operations: list, get, cancel, subscribe to the task's events, and rate the result. Replies
// are plain JSON (no envelope) and are returned as values, not decoded into records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_client.hpp"
#include "client/query.hpp"
#include "client/sse_stream.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The header that names the task-feedback extension, sent on list, get and feedback.
inline constexpr std::string_view kA2aExtensionsHeader = "A2A-Extensions";
inline constexpr std::string_view kTaskFeedbackExtension = "extensions://task-feedback/v1";

// The longest feedback comment the service takes, in characters.
inline constexpr std::size_t kMaxFeedbackCommentChars = 2000;

// "{a2a path}/tasks/{task}", the task id encoded as one path segment.
std::string a2a_task_path(std::string_view workspace, std::string_view agent,
                          std::string_view task);

// The filters and paging of a task list; each is sent only when given.
struct A2aTaskListOptions {
  std::optional<std::string> context_id;
  std::optional<std::string> status;
  std::optional<std::uint32_t> page_size;
  std::optional<std::string> page_token;
  std::optional<std::uint32_t> history_length;
  std::optional<std::string> status_timestamp_after;
  bool include_artifacts = false;
};

// `contextId`, `status`, `pageSize`, `pageToken`, `historyLength`, `statusTimestampAfter`, then
// `includeArtifacts=true`, in that order, each only when given.
QueryPairs a2a_task_list_query(const A2aTaskListOptions& options);

CoreResult<record::Json> list_a2a_tasks(const ApiClient& client, std::string_view workspace,
                                        std::string_view agent,
                                        const A2aTaskListOptions& options);
CoreResult<record::Json> get_a2a_task(const ApiClient& client, std::string_view workspace,
                                      std::string_view agent, std::string_view task,
                                      std::optional<std::uint32_t> history_length);
// POST of `{}` to the task's `:cancel`.
CoreResult<record::Json> cancel_a2a_task(const ApiClient& client, std::string_view workspace,
                                         std::string_view agent, std::string_view task);
// GET of the task's `:subscribe`, opened as an event stream (`open_a2a_stream`). A finished
// task is replayed from its start.
CoreResult<SseStream> subscribe_a2a_task(const ApiClient& client, std::string_view workspace,
                                         std::string_view agent, std::string_view task);

// The feedback body: `rating` ("up" or "down"), then `comment` when given.
record::Json a2a_feedback_body(std::string_view rating, const std::optional<std::string>& comment);
// POST of the feedback body to the task's `:feedback`.
CoreResult<record::Json> send_a2a_task_feedback(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view agent, std::string_view task,
                                                std::string_view rating,
                                                const std::optional<std::string>& comment);

}  // namespace tessavorin
