#pragma once
// Sending one message to an agent over the agent-to-agent (A2A) protocol in its HTTP and JSON
// form: the request body and the two operations `message:send` (the reply as one JSON value)
// and `message:stream` (the reply as an event stream).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "client/sse_stream.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The message: always from the user, with a fresh id and at least one part (JSON objects, such
// as {"text": "hello"}), optionally continuing a conversation thread or answering a task.
struct A2aMessage {
  std::string message_id;
  std::vector<record::Json> parts;
  std::optional<std::string> context_id;
  std::optional<std::string> task_id;
};

// How the service should answer; each member is sent only when set.
struct A2aSendConfiguration {
  std::optional<bool> return_immediately;
  std::optional<std::uint32_t> history_length;
};

// The service's memory settings of the exchange, sent as `metadata.tessavorin`.
struct A2aMemoryMetadata {
  std::optional<std::string> actor_id;
  std::optional<std::string> read_write_project_id;
  std::vector<std::string> read_only_project_ids;  // sent only when not empty
  bool skip_memory = false;                        // sent (as true) only when set
  record::Json extras = record::Json::object();    // further members, sent after the above
};

struct A2aSendRequest {
  A2aMessage message;
  std::optional<A2aSendConfiguration> configuration;
  std::optional<A2aMemoryMetadata> metadata;
};

// A message id unique to this process: "cli-{nanoseconds since the epoch}-{pid}-{n}", where n
// counts the ids made so far by the process, from 0.
std::string next_message_id();

// The body, members in this fixed order: `message` {`role` "ROLE_USER", `messageId`, `parts`,
// `contextId`, `taskId`}, `configuration` {`returnImmediately`, `historyLength`}, `metadata`
// {`tessavorin`: {`actorId`, `readWriteProjectId`, `readOnlyProjectIds`, `skipMemory`, then the
// extras in key order}}; optional members only when set. Objects inside parts and extras keep
// their members in key order.
record::Json a2a_send_body(const A2aSendRequest& request);

// Attaches the body as compact JSON (content type "application/json" unless one is set).
RequestBuilder& write_send_message_body(RequestBuilder& request, const A2aSendRequest& body);

// "{agent_base_path}/a2a": the A2A endpoints of an agent bound in a workspace.
std::string a2a_path(std::string_view workspace, std::string_view agent);

// POST to `message:send` under the client's ordinary time limit; the reply as a JSON value.
CoreResult<record::Json> send_a2a_message(const ApiClient& client, std::string_view workspace,
                                          std::string_view agent, const A2aSendRequest& body);
// POST to `message:stream`, opened as an event stream (see `open_a2a_stream`).
CoreResult<SseStream> open_a2a_message_stream(const ApiClient& client, std::string_view workspace,
                                              std::string_view agent, const A2aSendRequest& body);

// The task of a `message:send` reply: the reply's `task` member when the reply is an object
// that has one, else the reply itself (a task or a message).
const record::Json& a2a_reply_task(const record::Json& reply);
// The reply text of that task, from the first source that yields any: the texts of the parts
// of its artifacts, else of its status message, else of its own parts (a message). "" when
// none has text.
std::string a2a_reply_text(const record::Json& task);

}  // namespace tessavorin
