/*
 * Builds the paths, queries and bodies of an agent's A2A task operations and sends them through
 * the shared call helpers. List and get are GETs whose JSON replies come back as values. Cancel,
 * subscribe and feedback first pass through `task_operation_path`, which validates the bare task
 * path before it appends the operation. Subscribe builds a GET and hands it to `open_a2a_stream`
 * rather than reading a value. The only shared state is the static header list that list, get and
 * feedback send.
 */
#include "api/agents/a2a/tasks.hpp"

#include <fmt/format.h>

#include <utility>

#include "api/agents/a2a/message.hpp"
#include "api/agents/a2a/stream.hpp"
#include "api/common/calls.hpp"
#include "client/path.hpp"
#include "client/request.hpp"

namespace tessavorin {

namespace {

// Built on the first call and then reused. List, get and feedback send it, while cancel and
// subscribe send no extension header.
const HeaderList& feedback_extension() {
  static const HeaderList kHeaders{
      {std::string(kA2aExtensionsHeader), std::string(kTaskFeedbackExtension)}};
  return kHeaders;
}

// The path of an operation on a task (":cancel", ...). The operation is written right after the
// task id, so the guard would no longer see an id that is empty, "." or "..": the task's own
// path is checked first.
CoreResult<std::string> task_operation_path(const ApiClient& client, std::string_view workspace,
                                            std::string_view agent, std::string_view task,
                                            std::string_view operation) {
  std::string path = a2a_task_path(workspace, agent, task);
  // A rejected path returns its error here, so no operation suffix is ever appended to it.
  TRY(validate_request_path(client.base_url, path));
  return path + std::string(operation);
}

}  // namespace

std::string a2a_task_path(std::string_view workspace, std::string_view agent,
                          std::string_view task) {
  // Only the task id is encoded here; the workspace and agent come already joined from `a2a_path`.
  return fmt::format("{}/tasks/{}", a2a_path(workspace, agent), encode_path_segment(task));
}

QueryPairs a2a_task_list_query(const A2aTaskListOptions& options) {
  QueryPairs pairs;
  if (options.context_id) pairs.emplace_back("contextId", *options.context_id);
  if (options.status) pairs.emplace_back("status", *options.status);
  // Numbers are written in decimal, so a page size of 50 is sent as "50". A given 0 is still sent
  // as "0", because only an empty optional is skipped.
  if (options.page_size) pairs.emplace_back("pageSize", fmt::format("{}", *options.page_size));
  if (options.page_token) pairs.emplace_back("pageToken", *options.page_token);
  if (options.history_length) {
    pairs.emplace_back("historyLength", fmt::format("{}", *options.history_length));
  }
  if (options.status_timestamp_after) {
    pairs.emplace_back("statusTimestampAfter", *options.status_timestamp_after);
  }
  // A false flag sends nothing at all; "false" is never written.
  if (options.include_artifacts) pairs.emplace_back("includeArtifacts", "true");
  return pairs;
}

CoreResult<record::Json> list_a2a_tasks(const ApiClient& client, std::string_view workspace,
                                        std::string_view agent,
                                        const A2aTaskListOptions& options) {
  // The list path carries no task id, so it does not go through `task_operation_path`.
  return api_get_value(client, a2a_path(workspace, agent) + "/tasks",
                       a2a_task_list_query(options), feedback_extension());
}

CoreResult<record::Json> get_a2a_task(const ApiClient& client, std::string_view workspace,
                                      std::string_view agent, std::string_view task,
                                      std::optional<std::uint32_t> history_length) {
  QueryPairs query;
  if (history_length) query.emplace_back("historyLength", fmt::format("{}", *history_length));
  return api_get_value(client, a2a_task_path(workspace, agent, task), query,
                       feedback_extension());
}

CoreResult<record::Json> cancel_a2a_task(const ApiClient& client, std::string_view workspace,
                                         std::string_view agent, std::string_view task) {
  const auto path = TRY(task_operation_path(client, workspace, agent, task, ":cancel"));
  // The body is an empty object, and the call sends no extension header.
  return api_post_value(client, path, record::Json::object());
}

CoreResult<SseStream> subscribe_a2a_task(const ApiClient& client, std::string_view workspace,
                                         std::string_view agent, std::string_view task) {
  const auto path = TRY(task_operation_path(client, workspace, agent, task, ":subscribe"));
  // An error in building the request stops the call here, before any stream is opened.
  auto request = TRY(api_request(client, Method::Get, path));
  return open_a2a_stream(client, std::move(request));
}

record::Json a2a_feedback_body(std::string_view rating,
                               const std::optional<std::string>& comment) {
  record::Json body = record::Json::object();
  body["rating"] = rating;
  // A comment that is given is written even when it is empty. Its length is not checked in this
  // function.
  if (comment) body["comment"] = *comment;
  return body;
}

CoreResult<record::Json> send_a2a_task_feedback(const ApiClient& client,
                                                std::string_view workspace,
                                                std::string_view agent, std::string_view task,
                                                std::string_view rating,
                                                const std::optional<std::string>& comment) {
  const auto path = TRY(task_operation_path(client, workspace, agent, task, ":feedback"));
  // Feedback is the only POST that carries the extension header.
  return api_post_value(client, path, a2a_feedback_body(rating, comment), feedback_extension());
}

}  // namespace tessavorin
