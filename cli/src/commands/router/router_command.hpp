#pragma once
// The command values of `router` and their conversion from the parse result.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The arguments shared by `router chat`, `responses` and `messages`. Texts are as typed; a
// PROMPT or `--body` of `-` stands for standard input and is read by the handler.
struct GenerateArgs {
  std::optional<std::string> prompt;
  std::optional<std::string> model;
  std::optional<std::string> boundary;
  std::optional<std::string> system;
  std::optional<std::uint32_t> max_tokens;
  std::optional<double> temperature;
  std::optional<std::string> body;
  bool stream = false;
  bool text = false;
  bool raw = false;
};

// The arguments of `router embed`.
struct EmbedArgs {
  std::vector<std::string> input;  // command-line order; empty when none is given
  std::optional<std::string> model;
  std::optional<std::uint32_t> dimensions;
  std::optional<std::string> body;
};

struct RouterCommand {
  struct Models {
    std::optional<RouterProtocol> protocol;  // none: every protocol
  };
  struct Chat {
    GenerateArgs args;
  };
  struct Responses {
    GenerateArgs args;
  };
  struct Messages {
    GenerateArgs args;
  };
  struct Embed {
    EmbedArgs args;
  };
  std::variant<Models, Chat, Responses, Messages, Embed> command;
};

// The `router` level.
args::Converted<RouterCommand> router_command_from_arg_matches(const args::Matches& router);
// The arguments of one of the three generating subcommands.
args::Converted<GenerateArgs> generate_args_from_arg_matches(const args::Matches& matches);

}  // namespace tessavorin
