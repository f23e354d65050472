/*
 * Builds the JSON body of an A2A send and posts it either to message:send, for one reply value, or
 * to message:stream, opened as an event stream. message_json, configuration_json and memory_json
 * each produce one nested object, which a2a_send_body assembles, and both send paths use that
 * body. The reply helpers then pick the task out of a reply and gather its text. next_message_id
 * draws on a process-wide atomic counter, so ids made within the same nanosecond still differ.
 */
#include "api/agents/a2a/message.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "api/agents/a2a/stream.hpp"
#include "api/agents/agents.hpp"
#include "api/common/calls.hpp"

namespace tessavorin {

namespace {

// Shared by every thread. fetch_add hands each caller a distinct number, even when calls are
// concurrent.
std::atomic<std::uint64_t> message_counter{0};

record::Json message_json(const A2aMessage& message) {
  record::Json out = record::Json::object();
  out["role"] = "ROLE_USER";
  out["messageId"] = message.message_id;
  out["parts"] = record::Json::array();
  // The parts are copied in order. An empty vector still writes "parts": [] rather than leaving
  // the member out.
  for (const auto& part : message.parts) out["parts"].push_back(part);
  if (message.context_id) out["contextId"] = *message.context_id;
  if (message.task_id) out["taskId"] = *message.task_id;
  return out;
}

record::Json configuration_json(const A2aSendConfiguration& configuration) {
  record::Json out = record::Json::object();
  if (configuration.return_immediately) out["returnImmediately"] = *configuration.return_immediately;
  if (configuration.history_length) out["historyLength"] = *configuration.history_length;
  return out;
}

record::Json memory_json(const A2aMemoryMetadata& memory) {
  record::Json out = record::Json::object();
  if (memory.actor_id) out["actorId"] = *memory.actor_id;
  if (memory.read_write_project_id) out["readWriteProjectId"] = *memory.read_write_project_id;
  if (!memory.read_only_project_ids.empty()) {
    out["readOnlyProjectIds"] = memory.read_only_project_ids;
  }
  // When false, skipMemory is left out rather than sent as false.
  if (memory.skip_memory) out["skipMemory"] = true;
  // A sorted copy, so the caller's extras stay unchanged. A value that is not an object adds
  // nothing. Extras are written last, so an extra with the same key as a member set above, such as
  // actorId, overwrites it.
  record::Json extras = memory.extras;
  record::sort_keys(extras);
  if (extras.is_object()) {
    for (auto it = extras.begin(); it != extras.end(); ++it) out[it.key()] = *it;
  }
  return out;
}

}  // namespace

std::string next_message_id() {
  using namespace std::chrono;
  const auto since_epoch = system_clock::now().time_since_epoch();
  // A clock reading before the epoch is clamped to 0, so the id never carries a minus sign there.
  const auto nanos = since_epoch.count() < 0 ? 0 : duration_cast<nanoseconds>(since_epoch).count();
  // The pid separates ids made by different processes, and the counter separates ids made within
  // one process.
  return fmt::format("cli-{}-{}-{}", nanos, static_cast<long long>(::getpid()),
                     message_counter.fetch_add(1));
}

record::Json a2a_send_body(const A2aSendRequest& request) {
  record::Json body = record::Json::object();
  body["message"] = message_json(request.message);
  if (request.configuration) body["configuration"] = configuration_json(*request.configuration);
  if (request.metadata) {
    record::Json metadata = record::Json::object();
    // The memory settings sit under the single key "tessavorin" inside metadata.
    metadata["tessavorin"] = memory_json(*request.metadata);
    body["metadata"] = std::move(metadata);
  }
  return body;
}

RequestBuilder& write_send_message_body(RequestBuilder& request, const A2aSendRequest& body) {
  return request.json(a2a_send_body(body));
}

const record::Json& a2a_reply_task(const record::Json& reply) {
  if (reply.is_object()) {
    // Only an object can hold a "task" member. An array or a scalar reply is returned as it is.
    auto task = reply.find("task");
    if (task != reply.end()) return *task;
  }
  return reply;
}

std::string a2a_reply_text(const record::Json& task) {
  std::string text;
  if (const auto* artifacts = record::get(task, "artifacts"); artifacts && artifacts->is_array()) {
    // The texts of all artifacts are joined in order, with no separator.
    for (const auto& artifact : *artifacts) text += parts_text(record::get(artifact, "parts"));
  }
  // The fallbacks run only while nothing has been found. Parts whose texts are all empty count as
  // yielding none.
  if (text.empty()) text = parts_text(json_at(task, {"status", "message", "parts"}));
  if (text.empty()) text = parts_text(record::get(task, "parts"));
  return text;
}

std::string a2a_path(std::string_view workspace, std::string_view agent) {
  return agent_base_path(workspace, agent) + "/a2a";
}

CoreResult<record::Json> send_a2a_message(const ApiClient& client, std::string_view workspace,
                                          std::string_view agent, const A2aSendRequest& body) {
  return api_post_value(client, a2a_path(workspace, agent) + "/message:send",
                        a2a_send_body(body));
}

CoreResult<SseStream> open_a2a_message_stream(const ApiClient& client, std::string_view workspace,
                                              std::string_view agent, const A2aSendRequest& body) {
  // Built here rather than through api_post, because open_a2a_stream must set its headers and
  // timeout on the builder before sending.
  auto request =
      TRY(api_request(client, Method::Post, a2a_path(workspace, agent) + "/message:stream"));
  write_send_message_body(request, body);
  return open_a2a_stream(client, std::move(request));
}

}  // namespace tessavorin
