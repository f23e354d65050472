// `run_agent_send`: one message to an agent bound in a workspace, and its reply, waited for,
// returned at once (`--no-wait`) or streamed (`--stream`).

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/agents/a2a/error.hpp"
#include "api/agents/a2a/message.hpp"
#include "api/agents/a2a/stream.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent/reply_stream.hpp"
#include "output/json_output.hpp"

namespace tessavorin {

namespace {

// A JSON text read by the user's option or file; `label` names it in messages.
Result<record::Json> parse_labelled_json(const std::string& text, std::string_view label) {
  auto parsed = record::parse_json(text);
  if (!parsed) {
    return std::unexpected(
        Error(std::move(parsed).error()).context(fmt::format("parse JSON from {}", label)));
  }
  return std::move(*parsed);
}

// The parts of the message: one text part per `--text`, or the JSON array of `--message-json`
// or of the `--message-file`.
Result<std::vector<record::Json>> message_parts(const SendArgs& args) {
  std::string source;
  std::string label;
  if (args.message_json) {
    if (args.message_file) return fail("pass --message-json or --message-file, not both");
    source = *args.message_json;
    label = "--message-json";
  } else if (args.message_file) {
    source = TRY(read_text_file(*args.message_file, "message file"));
    label = fmt::format("message file {}", *args.message_file);
  } else if (!args.text.empty()) {
    std::vector<record::Json> parts;
    for (const auto& text : args.text) {
      record::Json part = record::Json::object();
      part["text"] = text;
      parts.push_back(std::move(part));
    }
    return parts;
  } else {
    return fail(
        "a message is required: pass --text <TEXT>, or --message-json / --message-file for "
        "non-text parts");
  }
  if (!args.text.empty()) {
    return failf("--text and {} both set the message; pass only one", label);
  }

  auto value = TRY(parse_labelled_json(source, label));
  if (!value.is_array()) {
    return failf(
        "{} must hold a JSON array of message parts\nexample: [{{\"text\": \"hello\"}}]", label);
  }
  if (value.empty()) {
    return failf("{} holds an empty array; a message needs at least one part", label);
  }
  std::vector<record::Json> parts;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_object()) return failf("{}: part {} must be a JSON object", label, i);
    parts.push_back(std::move(value[i]));
  }
  return parts;
}

// A member of `metadata.tessavorin` that has a flag of its own, and whether the flag was given.
struct FlagMember {
  std::string_view member;
  std::string_view option;
  bool given;
};

// The further members of `metadata.tessavorin` from `--metadata-json`; none may be one that a
// flag sets.
Result<record::Json> metadata_extras(const SendArgs& args) {
  if (!args.metadata_json) return record::Json::object();
  auto extras = TRY(parse_labelled_json(*args.metadata_json, "--metadata-json"));
  if (!extras.is_object()) {
    return fail(
        "--metadata-json must hold a JSON object, e.g. {\"overrides\": {\"model\": \"...\"}}");
  }
  const std::array<FlagMember, 4> flag_members = {{
      {"actorId", "--actor", args.actor.has_value()},
      {"readWriteProjectId", "--project", args.project.has_value()},
      {"readOnlyProjectIds", "--read-only-project", !args.read_only_projects.empty()},
      {"skipMemory", "--skip-memory", args.skip_memory},
  }};
  for (const auto& flag : flag_members) {
    if (extras.find(std::string(flag.member)) == extras.end()) continue;
    if (flag.given) {
      return failf("`{}` is set both by {} and in --metadata-json; pass only one", flag.member,
                   flag.option);
    }
    return failf("set `{}` with {} rather than in --metadata-json", flag.member, flag.option);
  }
  return extras;
}

Result<A2aSendRequest> send_request(SendArgs& args) {
  A2aSendRequest request;
  request.message.parts = TRY(message_parts(args));
  auto extras = TRY(metadata_extras(args));
  request.message.message_id = next_message_id();
  request.message.context_id = std::move(args.context);
  request.message.task_id = std::move(args.task);
  if (args.actor || args.project || !args.read_only_projects.empty() || args.skip_memory ||
      !extras.empty()) {
    request.metadata = A2aMemoryMetadata{std::move(args.actor), std::move(args.project),
                                         std::move(args.read_only_projects), args.skip_memory,
                                         std::move(extras)};
  }
  if (args.no_wait) request.configuration = A2aSendConfiguration{true, std::nullopt};
  return request;
}

// The blocking reply: its text (or the whole reply), the status line, and the end state.
Result<void> print_reply(const record::Json& reply) {
  const record::Json& task = a2a_reply_task(reply);
  const std::string text = a2a_reply_text(task);
  if (text.empty()) {
    TRY(print_json_value(reply));
  } else {
    TRY(write_stdout(text + "\n"));
  }
  print_task_status(task);
  TRY(check_task_terminal_state(json_string_at(task, {"status", "state"}),
                                json_string_at(task, {"id"})));
  return {};
}

}  // namespace

Result<void> run_agent_send(const ApiClient& client, const std::string& workspace, SendArgs args) {
  const auto request = TRY(send_request(args));
  const std::string& agent = args.agent_id;
  if (args.stream) {
    auto stream =
        TRY(with_a2a_context(open_a2a_message_stream(client, workspace, agent, request),
                             fmt::format("stream message to agent `{}`", agent)));
    return read_agent_event_stream(std::move(stream), args.raw, agent);
  }
  const auto reply = TRY(with_a2a_context(send_a2a_message(client, workspace, agent, request),
                                          fmt::format("send message to agent `{}`", agent)));
  if (args.raw || args.no_wait) return print_json_value(reply);
  return print_reply(reply);
}

}  // namespace tessavorin
