/*
 * Runs the `router` subcommands. A dispatcher picks a handler from the RouterCommand variant, and
 * each handler builds a gateway client from the profile and base URL, sends one request and prints
 * the reply JSON. The embed and model-call handlers build their request body from `--body` and the
 * flags first, so faulty input fails before any client is set up. Model calls either print a
 * stream through print_router_stream or print one reply, whole or as its text alone. Any trace id
 * goes to standard error, keeping standard output for the reply.
 */
#include "commands/router/router_handlers.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <type_traits>

#include "commands/router/router_body.hpp"
#include "commands/router/router_stream.hpp"
#include "config/client_setup.hpp"
#include "output/json_output.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Nothing is written when the reply carried no trace id.
void note_trace_id(const std::optional<std::string>& trace_id) {
  if (trace_id) fmt::print(stderr, "X-Trace-ID: {}\n", *trace_id);
}

// Gives the member of the models reply that holds a protocol's list; every value other than
// Anthropic reads "openai".
std::string_view protocol_member(RouterProtocol protocol) {
  return protocol == RouterProtocol::Anthropic ? "anthropic" : "openai";
}

}  // namespace

Result<void> run_router_command(RouterCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url) {
  // The generic lambda picks its branch at compile time; the final static_assert makes an added,
  // unhandled alternative fail to compile instead of falling into the Messages branch.
  return std::visit(
      [&](auto&& sub) -> Result<void> {
        using T = std::decay_t<decltype(sub)>;
        if constexpr (std::is_same_v<T, RouterCommand::Models>) {
          return run_router_models(sub.protocol, std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, RouterCommand::Embed>) {
          return run_router_embed(std::move(sub.args), std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, RouterCommand::Chat>) {
          return run_router_call(GatewayCallKind::ChatCompletions, std::move(sub.args),
                                 std::move(profile), std::move(base_url));
        } else if constexpr (std::is_same_v<T, RouterCommand::Responses>) {
          return run_router_call(GatewayCallKind::Responses, std::move(sub.args),
                                 std::move(profile), std::move(base_url));
        } else {
          static_assert(std::is_same_v<T, RouterCommand::Messages>);
          return run_router_call(GatewayCallKind::AnthropicMessages, std::move(sub.args),
                                 std::move(profile), std::move(base_url));
        }
      },
      std::move(command.command));
}

Result<void> run_router_models(std::optional<RouterProtocol> protocol,
                               std::optional<std::string> profile,
                               std::optional<std::string> base_url) {
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  // A plain GET of the models path with no query and no body, labelled with the listing context if
  // it fails.
  auto reply = TRY(with_context(
      send_gateway_request(client, Method::Get, kGatewayModelsPath, {}, std::nullopt, nullptr),
      "list Quillanore models"));
  note_trace_id(reply.trace_id);
  if (!protocol) return print_json_value(reply.body);
  const std::string_view name = protocol_member(*protocol);
  // If the reply is not an object or has no entry for the protocol, an empty JSON array is printed
  // rather than an error.
  if (reply.body.is_object()) {
    auto it = reply.body.find(name);
    if (it != reply.body.end()) return print_json_value(*it);
  }
  return print_json_value(record::Json::array());
}

Result<void> run_router_embed(EmbedArgs args, std::optional<std::string> profile,
                              std::optional<std::string> base_url) {
  record::Json body = TRY(read_request_body(args.body));
  // Embed flags are applied before the client is built, so a missing model or input fails without
  // touching configuration.
  body = TRY(build_embed_body(args, std::move(body)));
  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  auto reply =
      TRY(with_context(gateway_request(client, GatewayCallKind::Embeddings, std::nullopt, body),
                       "create embeddings"));
  note_trace_id(reply.trace_id);
  return print_json_value(reply.body);
}

Result<void> run_router_call(GatewayCallKind kind, GenerateArgs args,
                             std::optional<std::string> profile,
                             std::optional<std::string> base_url) {
  // Everything up to the finished body is local, so its failures need no login.
  record::Json body = TRY(read_request_body(args.body));
  // The read text replaces only this copy, while args.prompt keeps `-`; build_generate_body takes
  // the read prompt as its own argument.
  std::optional<std::string> prompt = args.prompt;
  if (prompt && *prompt == "-") {
    // Standard input is read once: after `--body -` it is already at its end.
    prompt = TRY(read_text_arg("-", "prompt"));
    // Blank standard input is refused here, because argument parsing only checked the literal `-`.
    if (text::is_blank(*prompt)) return fail("the prompt read from standard input is empty");
  }
  body = TRY(build_generate_body(kind, args, prompt, std::move(body)));
  // The decision comes from the finished body, which combines `--body` and the flags, rather than
  // from `--stream` alone.
  const bool streaming = wants_stream(body);

  const ApiClient client = TRY(client_from_profile(std::move(profile), std::move(base_url)));
  const std::string context = fmt::format("call {}", gateway_path(kind));
  if (streaming) {
    auto stream = TRY(
        with_context(open_gateway_stream(client, gateway_path(kind), gateway_query(args.boundary),
                                         gateway_extra_header(kind), body),
                     context));
    // The stream printer notes the stream's trace id itself, and `--raw` only matters on this
    // path.
    return print_router_stream(std::move(stream), kind, args.raw);
  }
  auto reply = TRY(with_context(gateway_request(client, kind, args.boundary, body), context));
  note_trace_id(reply.trace_id);
  // `--text` and `--stream` conflict, so the text branch only occurs for a whole reply; it gets a
  // trailing newline, which the JSON printer does not need here.
  if (args.text) return write_stdout(reply_text(kind, reply.body) + "\n");
  return print_json_value(reply.body);
}

}  // namespace tessavorin
