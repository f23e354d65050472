/*
 * Rewrites an API error whose message begins with an A2A error document into readable text. The
 * first message line is split from its " [CODE]" suffix, and the rest of the line is decoded
 * against kA2aErrorDocument. The new text is built from the document's message and its first
 * usable reason, with blank values skipped. When any step fails, the error comes back untouched.
 */
#include "api/agents/a2a/error.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/text.hpp"

namespace tessavorin {

namespace {

// The document text of a first line and its code suffix (" [CODE]"), when the line ends in
// one right after a closing brace.
struct SplitLine {
  std::string_view json;
  std::string_view suffix;
};

// rfind takes the last " [", so a bracket inside the JSON does not split it. For example,
// `{"error":{}} [NOT_FOUND]` gives json `{"error":{}}` and suffix " [NOT_FOUND]", with the suffix
// keeping its leading space.
SplitLine split_code_suffix(std::string_view line) {
  const auto at = line.rfind(" [");
  if (at == std::string_view::npos) return {line, {}};
  const auto before = line.substr(0, at);
  const auto after = line.substr(at + 2);
  // Both ends are checked, so a line that merely contains " [" stays whole, and decoding then sees
  // the full line.
  if (after.empty() || after.back() != ']' || before.empty() || before.back() != '}') {
    return {line, {}};
  }
  return {before, line.substr(at)};
}

// A text member that is present and not blank.
std::optional<std::string_view> usable_text(const record::Json& object, std::string_view name) {
  auto value = record::get_string(object, name);
  // A whitespace-only value counts as missing, so a blank message falls back to the default text.
  if (value && text::is_blank(*value)) return std::nullopt;
  return value;
}

}  // namespace

CoreError render_a2a_error(CoreError error) {
  const auto* api = error.get<core_error::Api>();
  if (api == nullptr || api->message.empty()) return error;

  const std::string_view message = api->message;
  // With no newline the result is npos, and substr then takes the whole message as the first line.
  const auto newline = message.find('\n');
  const std::string_view line = message.substr(0, newline);
  const auto [json, suffix] = split_code_suffix(line);

  const auto document = record::decode_text(kA2aErrorDocument, json);
  // When the line does not decode as the document, the original error is returned.
  if (!document) return error;
  const record::Json* body = record::get(*document, "error");
  if (body == nullptr) return error;

  const auto text = usable_text(*body, "message");
  std::string rendered(text ? *text : "A2A request failed");
  if (const record::Json* details = record::get(*body, "details"); details && details->is_array()) {
    for (const auto& detail : *details) {
      if (const auto reason = usable_text(detail, "reason")) {
        rendered += fmt::format(" ({})", *reason);
        // Only the first reason that is not blank is added; any later ones are dropped.
        break;
      }
    }
  }
  rendered += suffix;
  if (newline != std::string_view::npos) {
    rendered += '\n';
    rendered += message.substr(newline + 1);
  }
  // Rebuilt with the original code, so code checks by callers see no change.
  return core_error::Api{std::move(rendered), api->code};
}

}  // namespace tessavorin
