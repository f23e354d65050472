// `run_router_command`: the model list, embeddings, and the three kinds of model call.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "commands/router/body.hpp"
#include "commands/router/router_command.hpp"
#include "commands/router/stream.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "output/notes.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Gives the member name under which the models reply groups a protocol; every value other than
// Anthropic maps to "openai".
std::string_view protocol_member(RouterProtocol protocol) {
  return protocol == RouterProtocol::Anthropic ? "anthropic" : "openai";
}

// `router models`: the gateway's model list, whole or for one protocol.
Result<void> run_router_models(std::optional<RouterProtocol> protocol,
                               std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  // The listing needs no local input, so building the client is its first step, and a profile or
  // configuration fault stops it here.
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  // A GET of the models path with no query and no body; with_context adds the listing as the
  // context of any failure.
  auto reply = TRY(with_context(
      send_gateway_request(client, Method::Get, kGatewayModelsPath, {}, std::nullopt, nullptr),
      "list Quillanore models"));
  write_trace_id_note(reply.trace_id);
  // Without `--protocol` the reply body prints whole, just as received.
  if (!protocol) return print_json_value(reply.body);
  const std::string_view name = protocol_member(*protocol);
  // If the body is not an object or lacks the protocol's member, an empty array is printed instead
  // of an error, so the command still prints JSON.
  if (reply.body.is_object()) {
    auto it = reply.body.find(name);
    if (it != reply.body.end()) return print_json_value(*it);
  }
  return print_json_value(record::Json::array());
}

// `router embed`.
Result<void> run_router_embed(EmbedArgs args, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  // The body and the embed flags are handled before the client exists, so faulty input fails
  // without configuration or login.
  record::Json body = TRY(read_request_body(args.body));
  body = TRY(build_embed_body(args, std::move(body)));
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  // Embeddings take no boundary, so the boundary argument is always nullopt here.
  auto reply =
      TRY(with_context(gateway_request(client, GatewayCallKind::Embeddings, std::nullopt, body),
                       "create embeddings"));
  write_trace_id_note(reply.trace_id);
  return print_json_value(reply.body);
}

// `router chat`, `responses` and `messages` (kind ChatCompletions, Responses or
// AnthropicMessages): builds the body, makes the call (streamed when the body asks for it) and
// prints the reply.
Result<void> run_router_call(GatewayCallKind kind, GenerateArgs args,
                             std::optional<std::string> profile,
                             std::optional<std::string> base_url) {
  // Everything up to the finished body is local, so its failures need no login.
  record::Json body = TRY(read_request_body(args.body));
  // Only this copy receives the text read from standard input; args.prompt keeps the typed `-`,
  // and build_generate_body is given the read text separately.
  std::optional<std::string> prompt = args.prompt;
  if (prompt && *prompt == "-") {
    // Standard input is read once: after `--body -` it is already at its end.
    prompt = TRY(read_text_arg("-", "prompt"));
    // The positional parser only saw the literal `-`, so blank text read from standard input has
    // to be refused here.
    if (text::is_blank(*prompt)) return fail("the prompt read from standard input is empty");
  }
  body = TRY(build_generate_body(kind, args, prompt, std::move(body)));
  // Streaming is decided from the finished body, which holds both the flags and whatever `--body`
  // supplied, not from the `--stream` flag alone.
  const bool streaming = wants_stream(body);

  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  // One context string, naming the gateway path of the call kind, labels failures of both the
  // stream opening and the plain request.
  const std::string context = fmt::format("call {}", gateway_path(kind));
  if (streaming) {
    auto stream = TRY(
        with_context(open_gateway_stream(client, gateway_path(kind), gateway_query(args.boundary),
                                         gateway_extra_header(kind), body),
                     context));
    // A streamed reply never reaches the `--text` branch below; print_router_stream notes the
    // stream's trace id itself.
    return print_router_stream(std::move(stream), kind, args.raw);
  }
  auto reply = TRY(with_context(gateway_request(client, kind, args.boundary, body), context));
  write_trace_id_note(reply.trace_id);
  // `--text` prints only the reply text extracted for this call kind, followed by one newline;
  // otherwise the whole reply JSON is printed.
  if (args.text) return write_stdout(reply_text(kind, reply.body) + "\n");
  return print_json_value(reply.body);
}

}  // namespace

// std::visit runs exactly one lambda, so moving profile and base_url inside each lambda hands them
// over only once.
Result<void> run_router_command(RouterCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url) {
  return std::visit(
      Overloaded{
          [&](RouterCommand::Models& models) {
            return run_router_models(models.protocol, std::move(profile), std::move(base_url));
          },
          [&](RouterCommand::Embed& embed) {
            return run_router_embed(std::move(embed.args), std::move(profile),
                                    std::move(base_url));
          },
          [&](RouterCommand::Chat& chat) {
            return run_router_call(GatewayCallKind::ChatCompletions, std::move(chat.args),
                                   std::move(profile), std::move(base_url));
          },
          [&](RouterCommand::Responses& responses) {
            return run_router_call(GatewayCallKind::Responses, std::move(responses.args),
                                   std::move(profile), std::move(base_url));
          },
          [&](RouterCommand::Messages& messages) {
            return run_router_call(GatewayCallKind::AnthropicMessages, std::move(messages.args),
                                   std::move(profile), std::move(base_url));
          },
      },
      command.command);
}

}  // namespace tessavorin
