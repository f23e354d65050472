#pragma once
// The `router` command group: its definitions, its command values with the conversion from the
// parsed command line, and its handler.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "args/matches.hpp"
#include "args/model.hpp"
#include "support/error.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

// The words of `router models --protocol`.
enum class RouterProtocol : std::uint8_t { Openai, Anthropic };
template <>
struct ValueEnumTable<RouterProtocol> {
  static constexpr std::array<args::PossibleValue, 2> kValues{{
      {"openai", "Models called through `router chat` and `router responses`"},
      {"anthropic", "Models called through `router messages`"},
  }};
};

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

// The subcommands of `router` (models, chat, responses, messages and embed) with their
// arguments, for the root command's `router` entry.
const args::Command& build_router_commands();

// A number in decimal floating-point notation: an optional sign, digits with an optional
// fraction (or a fraction alone), an optional exponent. A value too large for a double reads as
// infinity of its sign, one too small as zero.
std::expected<double, std::string> parse_decimal_float(std::string_view text);

// The `router` level of a parse result.
args::Converted<RouterCommand> router_command_from_arg_matches(const args::Matches& router);
// The arguments of one of the three generating subcommands.
args::Converted<GenerateArgs> generate_args_from_arg_matches(const args::Matches& matches);

// Runs one `router` command with the global `--profile` and `--base-url` values: the model
// list, embeddings, or one of the three kinds of model call (streamed when the body asks for
// it).
Result<void> run_router_command(RouterCommand command, std::optional<std::string> profile,
                                std::optional<std::string> base_url);

}  // namespace tessavorin
