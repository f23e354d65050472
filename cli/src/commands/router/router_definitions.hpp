#pragma once
// The definitions of the `router` subcommands.

#include <expected>
#include <string>
#include <string_view>

#include "args/model.hpp"

namespace tessavorin {

// The body of the `router` group: models, chat, responses, messages and embed.
const args::Command& build_router_commands();

// `command` with the arguments shared by chat, responses and messages: PROMPT, --model,
// --boundary, --system, --max-tokens, --temperature, --body, --stream, --text and --raw.
args::Command build_generate_args(args::Command command);

// A number in decimal floating-point notation: an optional sign, digits with an optional
// fraction (or a fraction alone), an optional exponent. A value too large for a double reads as
// infinity of its sign, one too small as zero.
std::expected<double, std::string> parse_decimal_float(std::string_view text);

}  // namespace tessavorin
