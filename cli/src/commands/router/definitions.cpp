// The definitions of the `router` subcommands, and the parser of `--temperature`.

#include "commands/router/router_command.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "tree/text_parsers.hpp"
#include "tree/enum_words.hpp"
#include "tree/value_enums.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// Only the ASCII digits '0' to '9' count; signs, points and exponent letters are handled by the
// caller.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One argument list shared by chat, responses and messages: generate_command attaches this same
// array to each of them, so a change here reaches all three subcommands.
constexpr Arg kGenerateArgs[] = {
    Arg::positional("prompt")
        .value_name("PROMPT")
        .parser(args::with<parse_nonempty_text>())
        .help("Message to send as the user. `-` reads it from standard input. It is appended "
              "after any conversation `--body` holds"),
    Arg::option("model")
        .value_name("MODEL")
        .parser(args::with<parse_nonempty_text>())
        .help("Model name, as `router models` lists it (e.g. `gpt-4o-mini`, `claude-haiku-4-5`)"),
    Arg::option("boundary")
        .value_name("ID")
        .parser(args::with<parse_nonempty_text>())
        .help("Boundary whose memory the request uses. Without it the model is called without "
              "memory"),
    Arg::option("system").value_name("SYSTEM").help("System prompt"),
    Arg::option("max_tokens")
        .value_name("MAX_TOKENS")
        .parser(args::range<std::uint32_t>(1, std::numeric_limits<std::uint32_t>::max()))
        .help("Maximum tokens to generate. Messages defaults to 1024, which the Anthropic "
              "protocol requires"),
    Arg::option("temperature")
        .value_name("TEMPERATURE")
        .parser(args::with<parse_decimal_float>())
        .allow_hyphen_values()
        .help("Sampling temperature"),
    Arg::option("body")
        .value_name("FILE")
        .parser(args::path())
        .help("Whole request body in the provider's format, as a JSON file (`-` for standard "
              "input). The other flags are applied on top of it"),
    Arg::flag("stream").help("Stream the reply, printing its text as it arrives"),
    Arg::flag("text").conflicts_with("stream").help(
        "Print only the reply text instead of the provider's JSON"),
    Arg::flag("raw").needs("stream").help(
        "With `--stream`, print each event's data as it arrives (one per line) instead of "
        "the reply text"),
};

constexpr Arg kModelsArgs[] = {
    Arg::option("protocol")
        .value_name("PROTOCOL")
        .parser(enum_parser<RouterProtocol, &parse_router_protocol>())
        .help("Show only the models of one protocol"),
};

// `input` appends, so every positional text is kept in command-line order and none at all leaves
// the list empty; at least one is required later, by build_embed_body.
constexpr Arg kEmbedArgs[] = {
    Arg::positional("input")
        .value_name("INPUT")
        .append()
        .parser(args::with<parse_nonempty_text>())
        .help("Texts to embed; one vector comes back per text"),
    Arg::option("model")
        .value_name("MODEL")
        .parser(args::with<parse_nonempty_text>())
        .help("Embedding model name"),
    Arg::option("dimensions")
        .value_name("DIMENSIONS")
        .parser(args::range<std::uint32_t>(1, std::numeric_limits<std::uint32_t>::max()))
        .help("Length of each vector, for models that support it"),
    Arg::option("body")
        .value_name("FILE")
        .parser(args::path())
        .help("Whole request body as a JSON file (`-` for standard input). The other flags are "
              "applied on top of it"),
};

constexpr Command generate_command(std::string_view name, std::string_view about) {
  return Command(name).args(kGenerateArgs).about(about);
}

// The three generating subcommands share their arguments and differ only by name and about text;
// the conversion tells them apart by that name.
constexpr Command kSubcommands[] = {
    Command("models")
        .about("List the models you can call and their prices, grouped by protocol")
        .args(kModelsArgs),
    generate_command("chat", "OpenAI Chat Completions, with your memory attached"),
    generate_command("responses", "OpenAI Responses, with your memory attached"),
    generate_command("messages", "Anthropic Messages, with your memory attached"),
    Command("embed").about("OpenAI Embeddings: one vector per input").args(kEmbedArgs),
};

constexpr Command kRouter = args::group("router").subcommands(kSubcommands);

}  // namespace

// Returns a reference to the static constexpr tree, so every caller sees the same object, which
// lives as long as the program.
const args::Command& build_router_commands() { return kRouter; }

// The grammar is checked by hand before std::from_chars runs, because from_chars in general format
// would also accept words such as "inf" or "nan", which this parser refuses.
std::expected<double, std::string> parse_decimal_float(std::string_view text) {
  const auto refuse = [] {
    return std::unexpected(std::string("expected a decimal number, e.g. 0.7"));
  };
  std::size_t i = 0;
  bool negative = false;
  // The sign is consumed here, and the conversion below starts after it, because from_chars
  // refuses a leading '+'. The sign is applied again at the end, so "-0.5" converts 0.5 and
  // returns -0.5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t number_start = i;

  // Where the first significant digit sits relative to the decimal point, to tell an overflow
  // from an underflow when the value does not fit a double.
  std::int64_t magnitude = 0;
  bool significant = false;
  std::size_t int_digits = 0;
  // magnitude counts the integer digits from the first nonzero one, so "123.4" gives 3 and "007"
  // gives 1; leading zeros of the fraction lower it, so "0.004" gives -2.
  while (i < text.size() && is_digit(text[i])) {
    if (!significant && text[i] != '0') significant = true;
    if (significant) ++magnitude;
    ++int_digits;
    ++i;
  }
  std::size_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!significant) {
        if (text[i] != '0') {
          significant = true;
        } else {
          --magnitude;
        }
      }
      ++frac_digits;
      ++i;
    }
  }
  // Text with no digit before the exponent is refused, for example "", "+", "." or "inf", so
  // from_chars never sees such input.
  if (int_digits == 0 && frac_digits == 0) return refuse();
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i >= text.size() || !is_digit(text[i])) return refuse();
    while (i < text.size() && is_digit(text[i])) {
      // Digits beyond a value of one million stop growing the exponent, so a very long exponent
      // cannot overflow int64; an exponent that large already settles whether the value is too
      // large or too small.
      if (exponent < 1'000'000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (exp_negative) exponent = -exponent;
  }
  // Anything left over is refused, for example "0.7x", a second point, or text after the exponent.
  if (i != text.size()) return refuse();

  double value = 0;
  const char* first = text.data() + number_start;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // For out-of-range results, the sign of magnitude + exponent tells the two cases apart. "1e400"
  // gives 1 + 400 > 0, so infinity; "1e-400" gives 1 - 400 < 0, so zero.
  if (ec == std::errc::result_out_of_range) {
    value = significant && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != last) {
    return refuse();
  }
  // The sign is applied after conversion, so "-1e400" gives negative infinity and "-0" gives
  // negative zero.
  return negative ? -value : value;
}

}  // namespace tessavorin
