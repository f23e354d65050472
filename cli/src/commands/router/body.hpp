#pragma once
// Request bodies of the model calls, built from `--body` and the flags, and the reply text that
// `--text` prints. Bodies are untyped JSON objects whose members are sent sorted by key.

#include <optional>
#include <string>
#include <string_view>

#include "api/router/gateway.hpp"
#include "commands/router/router_command.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The JSON object of `--body` (a file, or standard input for `-`); an empty object without one.
Result<record::Json> read_request_body(const std::optional<std::string>& path);

// The body's `messages` array, created empty when absent; fails when it is not an array.
Result<record::Json*> require_messages_array(record::Json& body);

// Appends the user message {"content": text, "role": "user"} to `messages`.
void push_prompt_message(record::Json& messages, std::string_view text);

// Applies the flags of a chat, responses or messages call on top of `body`, with `prompt` the
// prompt text already read (standard input included), and checks the result: it names a model
// and holds something to send. Sorted by key, ready to send.
Result<record::Json> build_generate_body(GatewayCallKind kind, const GenerateArgs& args,
                                         const std::optional<std::string>& prompt,
                                         record::Json body);

// Applies the flags of `embed` on top of `body` and checks that a model and an input are named.
Result<record::Json> build_embed_body(const EmbedArgs& args, record::Json body);

// Whether the finished body asks for a streamed reply.
bool wants_stream(const record::Json& body);

// The reply text of `--text`: the texts of the reply, in order, run together.
std::string extract_choice_text(const record::Json& reply);  // chat completions
std::string extract_output_text(const record::Json& reply);  // responses
std::string extract_reply_text(const record::Json& reply);   // Anthropic messages
std::string reply_text(GatewayCallKind kind, const record::Json& reply);

}  // namespace tessavorin
