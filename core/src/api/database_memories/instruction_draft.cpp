/*
 * Asks the service to draft a database memory's instruction and returns the first draft it sends.
 * generate_database_instruction posts a streaming request. If the service answers with plain JSON,
 * that reply is searched once. Otherwise each stream event goes through instruction_from_event,
 * which turns `end` and `error` events into failures, skips blank data, parses the frame and
 * rejects error frames. Only then does find_instruction_draft look for the draft and decode it
 * against kInstructionDraft. Failures quote the offending text or value.
 */
#include "api/database_memories/instruction_draft.hpp"

#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "api/database_memories/database_memories.hpp"
#include "client/error_detail.hpp"
#include "client/request.hpp"
#include "client/sse_stream.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Failures built here carry no error code; only instruction_frame_error can attach one.
CoreError draft_failure(std::string message) {
  return core_error::Api{std::move(message), std::nullopt};
}

// A value quoted in a message: compact JSON, redacted and cut as a detail block quotes a body.
std::string compact(const record::Json& value) {
  // Indent -1 keeps the dump on one line, and invalid UTF-8 is replaced instead of making the dump
  // fail.
  return quoted_body(value.dump(-1, ' ', false, record::Json::error_handler_t::replace));
}

bool has_member(const record::Json& object, std::string_view name) {
  return object.is_object() && object.contains(name);
}

// A frame that reports a failure although it arrived as an ordinary event.
bool is_error_frame(const record::Json& frame) {
  if (!frame.is_object() || frame.empty()) return false;
  const auto success = frame.find("success");
  // Only a boolean false counts; a true `success` or the text "false" falls through to the
  // `error_code` check.
  if (success != frame.end() && success->is_boolean() && !success->get<bool>()) return true;
  // An `error_code` of any type, null included, marks the frame as an error.
  return has_member(frame, "error_code");
}

constexpr std::string_view kEndedWithoutDraft = "instruction stream ended without a draft";

}  // namespace

CoreResult<std::optional<record::Json>> find_instruction_draft(const record::Json& value) {
  if (!value.is_object() || value.empty()) return std::nullopt;
  const auto data = value.find("data");
  // A `data` that is not an object is ignored, so {"data":"x","instruction":"y"} still yields a
  // draft from the outer value.
  const record::Json& chosen = data != value.end() && data->is_object() ? *data : value;
  if (chosen.empty() || !chosen.contains("instruction")) return std::nullopt;
  auto draft = record::decode(kInstructionDraft, chosen);
  if (!draft) {
    // The message quotes the whole reply value, not just the object that was searched.
    return std::unexpected(draft_failure(fmt::format(
        "instruction draft has an unexpected shape: {}\n{}", draft.error(), compact(value))));
  }
  return std::optional<record::Json>(std::move(*draft));
}

CoreError instruction_frame_error(std::string_view data) {
  std::optional<std::string> code;
  if (const auto frame = record::parse_json(data); frame && frame->is_object()) {
    const auto found = frame->find("error_code");
    // A numeric or blank `error_code` gives no code, and the message then has no " [CODE]" part.
    if (found != frame->end() && found->is_string() &&
        !text::is_blank(found->get_ref<const std::string&>())) {
      code = found->get<std::string>();
    }
  }
  // For data {"error_code":"E42"} the message reads "instruction generation failed [E42]", a line
  // feed, then the quoted frame.
  const std::string_view trimmed = text::trim(data);
  return core_error::Api{
      fmt::format("instruction generation failed{}\n{}",
                  code ? fmt::format(" [{}]", *code) : std::string(),
                  trimmed.empty() ? std::string("(no event data)") : quoted_body(trimmed)),
      std::move(code)};
}

CoreResult<std::optional<record::Json>> instruction_from_event(const SseEvent& event) {
  const std::string_view data = event.data ? std::string_view(*event.data) : std::string_view();
  // The event type is checked before the data, so an `end` or `error` event fails whatever data it
  // carries.
  if (event.event == "end") return std::unexpected(draft_failure(std::string(kEndedWithoutDraft)));
  if (event.event == "error") return std::unexpected(instruction_frame_error(data));
  // This check comes before parsing, so whitespace-only data is skipped instead of failing as
  // non-JSON.
  if (text::is_blank(data)) return std::nullopt;  // a keep-alive
  auto frame = record::parse_json(data);
  if (!frame) {
    return std::unexpected(draft_failure(fmt::format(
        "instruction stream sent a frame that is not JSON: {}\n{}", frame.error(),
        quoted_body(data))));
  }
  // The error check comes before the draft search, so a frame with both `instruction` and
  // `success: false` fails.
  if (is_error_frame(*frame)) return std::unexpected(instruction_frame_error(data));
  // A valid frame without `instruction` yields none, and the caller's loop reads on.
  return find_instruction_draft(*frame);
}

CoreResult<record::Json> generate_database_instruction(const ApiClient& client,
                                                       std::string_view workspace,
                                                       std::string_view project,
                                                       std::string_view id) {
  auto request =
      TRY(api_post(client, database_memory_path(workspace, project, id) + "/instruction/generate",
                   record::Json{{"stream", true}}));
  request.header("accept", "text/event-stream").timeout(kInstructionDraftTimeout);
  auto opened = TRY(open_event_stream(client, std::move(request)));

  // The reply may be plain JSON instead of an event stream; it is searched once and must hold the
  // draft.
  if (const auto* plain = std::get_if<PlainReply>(&opened)) {
    auto draft = TRY(find_instruction_draft(plain->data));
    if (draft) return std::move(*draft);
    return std::unexpected(
        draft_failure(fmt::format("instruction response carried no draft\n{}", compact(plain->data))));
  }
  // Returning releases the stream, closing the reply without reading what follows the draft.
  auto& stream = std::get<SseStream>(opened);
  // A read failure returns at once; an empty result means the stream closed, ending the loop.
  while (const auto event = TRY(read_sse_events(stream))) {
    auto draft = TRY(instruction_from_event(*event));
    if (draft) return std::move(*draft);
  }
  return std::unexpected(draft_failure(std::string(kEndedWithoutDraft)));
}

}  // namespace tessavorin
