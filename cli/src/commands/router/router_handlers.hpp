#pragma once
// The handlers of `router`: the model list, embeddings, and the three kinds of model call.

#include <optional>
#include <string>

#include "api/router/gateway.hpp"
#include "commands/router/router_command.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// Runs the chosen `router` subcommand with the global `--profile` and `--base-url` values.
Result<void> run_router_command(RouterCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url);

// `router models`: the gateway's model list, whole or for one protocol.
Result<void> run_router_models(std::optional<RouterProtocol> protocol,
                               std::optional<std::string> profile,
                               std::optional<std::string> base_url);

// `router embed`.
Result<void> run_router_embed(EmbedArgs args, std::optional<std::string> profile,
                              std::optional<std::string> base_url);

// `router chat`, `responses` and `messages` (kind ChatCompletions, Responses or
// AnthropicMessages): builds the body, makes the call (streamed when the body asks for it) and
// prints the reply.
Result<void> run_router_call(GatewayCallKind kind, GenerateArgs args,
                             std::optional<std::string> profile,
                             std::optional<std::string> base_url);

}  // namespace tessavorin
