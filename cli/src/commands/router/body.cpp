/*
 * Builds and reads the JSON bodies of the router's gateway calls. read_request_body loads an
 * optional `--body` file that must hold an object. build_generate_body or build_embed_body then
 * lays the command-line flags over that object, places the prompt where the call kind expects it,
 * checks that a model and some content are present, and sorts the keys. wants_stream tells whether
 * the finished body asks for streaming. reply_text picks the extractor for the call kind and
 * concatenates the reply's text, returning an empty string whenever the reply does not have the
 * expected shape.
 */
#include "commands/router/body.hpp"

#include <cmath>

#include "output/json_output.hpp"

namespace tessavorin {

namespace {

using record::Json;

// True only when the member exists and holds a string. A null or numeric `model` from the body
// therefore counts as missing.
bool is_text(const Json& object, std::string_view name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string();
}

Json user_message(std::string_view text) {
  Json message = Json::object();
  message["content"] = std::string(text);
  message["role"] = "user";
  return message;
}

// The member of the call kind that `--max-tokens` sets.
std::string_view max_tokens_member(GatewayCallKind kind) {
  // Chat completions and responses name the limit differently. Every other kind, AnthropicMessages
  // included, uses `max_tokens`.
  switch (kind) {
    case GatewayCallKind::ChatCompletions:
      return "max_completion_tokens";
    case GatewayCallKind::Responses:
      return "max_output_tokens";
    default:
      return "max_tokens";
  }
}

// The texts of one `output` element of a responses reply: its `output_text` parts.
void next_output_text(const Json& item, std::string& out) {
  // Elements that are not objects, or that have no `content` array, add nothing. Parts of any type
  // other than `output_text` are skipped.
  if (!item.is_object()) return;
  auto content = item.find("content");
  if (content == item.end() || !content->is_array()) return;
  for (const Json& part : *content) {
    if (!part.is_object()) continue;
    auto type = part.find("type");
    auto text = part.find("text");
    if (type != part.end() && type->is_string() && *type == "output_text" && text != part.end() &&
        text->is_string()) {
      out += text->get_ref<const std::string&>();
    }
  }
}

}  // namespace

Result<Json> read_request_body(const std::optional<std::string>& path) {
  // With no `--body`, the flags alone build the request, starting from an empty object.
  if (!path) return Json::object();
  const std::string text = TRY(read_text_arg(*path, "request body"));
  auto parsed = record::parse_json(text);
  if (!parsed) {
    return std::unexpected(Error(std::move(parsed).error())
                               .context(fmt::format("parse JSON from request body {}", *path)));
  }
  // A well-formed JSON array or scalar is rejected, since the builders treat the body as an
  // object.
  if (!parsed->is_object()) return failf("request body {} must hold a JSON object", *path);
  return std::move(*parsed);
}

// Returns a pointer to the `messages` member, creating an empty array when the member is missing
// so callers can append to it. A `messages` member that is present but not an array is an error
// rather than being overwritten.
Result<Json*> require_messages_array(Json& body) {
  auto it = body.find("messages");
  if (it == body.end()) {
    body["messages"] = Json::array();
    return &body["messages"];
  }
  if (!it->is_array()) return fail("`messages` in the request body must be an array");
  return &*it;
}

void push_prompt_message(Json& messages, std::string_view text) {
  messages.push_back(user_message(text));
}

Result<Json> build_generate_body(GatewayCallKind kind, const GenerateArgs& args,
                                 const std::optional<std::string>& prompt, Json body) {
  if (args.model) body["model"] = *args.model;
  if (args.temperature) {
    // A number too large for a double cannot be sent as a number; JSON has no infinity.
    body["temperature"] =
        std::isfinite(*args.temperature) ? Json(*args.temperature) : Json(nullptr);
  }
  if (args.stream) body["stream"] = true;
  // An explicit `--max-tokens` is written under the kind's member and overrides any value from the
  // body. Without it, Anthropic messages get 1024 only when the body set no `max_tokens`.
  if (args.max_tokens) {
    body[std::string(max_tokens_member(kind))] = *args.max_tokens;
  } else if (kind == GatewayCallKind::AnthropicMessages && !body.contains("max_tokens")) {
    body["max_tokens"] = 1024;
  }

  switch (kind) {
    case GatewayCallKind::ChatCompletions:
      if (args.system) {
        Json* messages = TRY(require_messages_array(body));
        Json system = Json::object();
        system["content"] = *args.system;
        system["role"] = "system";
        // Inserted at the front so the system turn comes before every turn from the body and the
        // prompt appended next.
        messages->insert(messages->begin(), std::move(system));
      }
      if (prompt) push_prompt_message(*TRY(require_messages_array(body)), *prompt);
      break;
    case GatewayCallKind::AnthropicMessages:
      if (args.system) body["system"] = *args.system;
      if (prompt) push_prompt_message(*TRY(require_messages_array(body)), *prompt);
      break;
    case GatewayCallKind::Responses:
      if (args.system) body["instructions"] = *args.system;
      if (prompt) {
        auto input = body.find("input");
        if (input == body.end()) {
          body["input"] = *prompt;
        } else if (input->is_string()) {
          Json turns = Json::array();
          turns.push_back(user_message(input->get_ref<const std::string&>()));
          turns.push_back(user_message(*prompt));
          *input = std::move(turns);
        } else if (input->is_array()) {
          input->push_back(user_message(*prompt));
        } else {
          return fail("`input` in the request body must be a string or an array");
        }
      }
      break;
    // Embeddings take no system text or prompt here, so only the model and content checks below
    // apply.
    case GatewayCallKind::Embeddings:
      break;
  }

  // Runs after the merge, so a string `model` from `--body` satisfies it without `--model`.
  if (!is_text(body, "model")) {
    return fail("no model given; pass `--model` (see `tessavorin router models`)");
  }
  bool has_content = false;
  // For responses any `input` member counts, even an empty array. Every other kind needs a
  // non-empty `messages` array.
  if (kind == GatewayCallKind::Responses) {
    has_content = body.contains("input");
  } else {
    auto messages = body.find("messages");
    has_content = messages != body.end() && messages->is_array() && !messages->empty();
  }
  if (!has_content) return fail("nothing to send; pass a prompt, or a conversation in `--body`");

  record::sort_keys(body);
  return body;
}

Result<Json> build_embed_body(const EmbedArgs& args, Json body) {
  if (args.model) body["model"] = *args.model;
  if (args.dimensions) body["dimensions"] = *args.dimensions;
  // One text is sent as a plain string and several as an array. With none, any `input` from
  // `--body` stays untouched. For example, `a b` gives ["a","b"].
  if (args.input.size() == 1) {
    body["input"] = args.input.front();
  } else if (args.input.size() > 1) {
    body["input"] = args.input;
  }
  if (!is_text(body, "model")) return fail("no model given; pass `--model`");
  if (!body.contains("input"))
    return fail("nothing to embed; pass the texts, or `input` in `--body`");
  record::sort_keys(body);
  return body;
}

// Only a JSON boolean true counts. A string "true" or the number 1 does not.
bool wants_stream(const Json& body) {
  auto it = body.find("stream");
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Concatenates the string `message.content` of every choice in order, so choices "a" and "b" give
// "ab". Null or non-string content is skipped.
std::string extract_choice_text(const Json& reply) {
  std::string out;
  if (!reply.is_object()) return out;
  auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array()) return out;
  for (const Json& choice : *choices) {
    if (!choice.is_object()) continue;
    auto message = choice.find("message");
    if (message == choice.end() || !message->is_object()) continue;
    auto content = message->find("content");
    if (content != message->end() && content->is_string()) {
      out += content->get_ref<const std::string&>();
    }
  }
  return out;
}

std::string extract_output_text(const Json& reply) {
  std::string out;
  if (!reply.is_object()) return out;
  auto output = reply.find("output");
  if (output == reply.end() || !output->is_array()) return out;
  for (const Json& item : *output) next_output_text(item, out);
  return out;
}

// Joins only the blocks whose `type` is `text`. Other block types, and blocks without a string
// `text`, add nothing.
std::string extract_reply_text(const Json& reply) {
  std::string out;
  if (!reply.is_object()) return out;
  auto content = reply.find("content");
  if (content == reply.end() || !content->is_array()) return out;
  for (const Json& block : *content) {
    if (!block.is_object()) continue;
    auto type = block.find("type");
    auto text = block.find("text");
    if (type != block.end() && type->is_string() && *type == "text" && text != block.end() &&
        text->is_string()) {
      out += text->get_ref<const std::string&>();
    }
  }
  return out;
}

// Embeddings carry no text and yield an empty string, as does any reply whose shape does not match
// its kind.
std::string reply_text(GatewayCallKind kind, const Json& reply) {
  switch (kind) {
    case GatewayCallKind::ChatCompletions:
      return extract_choice_text(reply);
    case GatewayCallKind::Responses:
      return extract_output_text(reply);
    case GatewayCallKind::AnthropicMessages:
      return extract_reply_text(reply);
    case GatewayCallKind::Embeddings:
      break;
  }
  return {};
}

}  // namespace tessavorin
