// The router's pure parts: command-line conversion through the real tree, the temperature
// parser, request bodies from flags and `--body`, the `--text` reply pickers and the reading of
// streamed events.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "args/parser.hpp"
#include "commands/root.hpp"
#include "commands/router/body.hpp"
#include "commands/router/router_command.hpp"
#include "commands/router/stream.hpp"
#include "tests/unit/command_line.hpp"

namespace {

using namespace tessavorin;
using record::Json;

// Prepends the `router` word so each case lists only the subcommand and its flags, then runs the
// words through the real command tree with the shared test helper and returns the resulting
// RouterCommand value.
RouterCommand parse_router(std::vector<std::string> words) {
  words.insert(words.begin(), "router");
  return tessavorin::testing::command_value<RouterCommand>({words.begin(), words.end()});
}

TEST(RouterConversion, CommandLinesBecomeValues) {
  auto models = parse_router({"models"});
  // Without `--protocol` the field stays empty rather than taking a default protocol, and the
  // lowercase word `anthropic` maps to RouterProtocol::Anthropic.
  EXPECT_EQ(std::get<RouterCommand::Models>(models.command).protocol, std::nullopt);
  models = parse_router({"models", "--protocol", "anthropic"});
  EXPECT_EQ(std::get<RouterCommand::Models>(models.command).protocol, RouterProtocol::Anthropic);

  // A lone "-" is accepted as the prompt and kept as typed, and the three output flags `stream`,
  // `text` and `raw` all default to false.
  auto chat = std::get<RouterCommand::Chat>(parse_router({"chat", "-"}).command).args;
  EXPECT_EQ(chat.prompt, "-");
  EXPECT_FALSE(chat.stream || chat.text || chat.raw);

  // Every messages option at once: spaces around the prompt and model survive, an empty `--system`
  // is accepted, 4294967295 (the largest 32-bit unsigned value) is a valid max tokens, a negative
  // temperature is allowed, and `--stream` may be combined with `--raw`.
  auto full = std::get<RouterCommand::Messages>(
                  parse_router({"messages", " hi ", "--model", " m ", "--boundary", "b", "--system",
                                "", "--max-tokens", "4294967295", "--temperature", "-0.5", "--body",
                                "-", "--stream", "--raw"})
                      .command)
                  .args;
  EXPECT_EQ(full.prompt, " hi ");
  EXPECT_EQ(full.model, " m ");
  EXPECT_EQ(full.boundary, "b");
  EXPECT_EQ(full.system, "");
  EXPECT_EQ(full.max_tokens, 4294967295u);
  EXPECT_EQ(full.temperature, -0.5);
  EXPECT_EQ(full.body, "-");
  EXPECT_TRUE(full.stream && full.raw && !full.text);

  // `--text` is accepted for responses when it is not paired with `--stream`.
  EXPECT_TRUE(std::holds_alternative<RouterCommand::Responses>(
      parse_router({"responses", "x", "--text"}).command));

  // With no texts the embed command still parses to an empty input list; the refusal for having
  // nothing to embed comes later, when the body is built.
  auto embed = std::get<RouterCommand::Embed>(parse_router({"embed"}).command).args;
  EXPECT_TRUE(embed.input.empty());
  // Positional texts on both sides of `--dimensions` are collected in order, spaces kept.
  embed = std::get<RouterCommand::Embed>(
              parse_router({"embed", " a ", "b", "--dimensions", "256", "c"}).command)
              .args;
  EXPECT_EQ(embed.input, (std::vector<std::string>{" a ", "b", "c"}));
  EXPECT_EQ(embed.dimensions, 256u);
}

// Each case must make the parser fail: a blank prompt, an empty model, a whitespace boundary, max
// tokens 0 and 4294967296 (one past the value accepted above), dimensions 0, a blank embed text, a
// temperature that is not a number, `--text` with `--stream`, `--raw` on its own, and a protocol
// written in other letter case.
TEST(RouterConversion, RefusedCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"chat", " "},
      {"chat", "--model", ""},
      {"chat", "--boundary", "\t"},
      {"messages", "--max-tokens", "0"},
      {"messages", "--max-tokens", "4294967296"},
      {"embed", "--dimensions", "0"},
      {"embed", "a", " "},
      {"chat", "--temperature", "warm"},
      {"chat", "--text", "--stream"},
      {"chat", "--raw"},
      {"models", "--protocol", "OpenAI"},
  };
  for (auto words : cases) {
    words.insert(words.begin(), "router");
    std::vector<std::string_view> views(words.begin(), words.end());
    // Every case has at least two words after `router`, so words[1] and words[2] exist and name
    // the subcommand and its first argument when a case wrongly parses.
    EXPECT_FALSE(args::parse(build_cli_command(), views, "tessavorin")) << words[1] << words[2];
  }
}

// The accepted form is an optional sign, digits with an optional point on either side, and an
// optional exponent with its own sign; an exponent too large gives plus or minus infinity and one
// too small gives 0, while empty text, surrounding spaces, the words inf and nan, hex, a comma and
// a doubled sign are refused.
TEST(RouterDefinitions, DecimalFloat) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0.7", 0.7},    {"1", 1.0},      {"+2.5", 2.5},  {"-0.25", -0.25}, {".5", 0.5},
      {"3.", 3.0},     {"1e3", 1000.0}, {"2E-2", 0.02}, {"1e400", inf},   {"-1e400", -inf},
      {"1e-400", 0.0}, {"0e999", 0.0},  {"", {}},       {".", {}},        {"e5", {}},
      {"1e", {}},      {"1e+", {}},     {" 1", {}},     {"1 ", {}},       {"inf", {}},
      {"nan", {}},     {"0x10", {}},    {"1,5", {}},    {"--1", {}},
  };
  for (const auto& c : cases) {
    auto got = parse_decimal_float(c.text);
    // An empty expected value marks text that must be refused.
    if (!c.value) {
      EXPECT_FALSE(got) << c.text;
      continue;
    }
    ASSERT_TRUE(got) << c.text;
    // Compared exactly, so "2E-2" must yield the same double as the literal 0.02.
    EXPECT_EQ(*got, *c.value) << c.text;
  }
}

// Builds GenerateArgs with only the model set, every other field left at its default.
GenerateArgs generate(std::optional<std::string> model) {
  GenerateArgs args;
  args.model = std::move(model);
  return args;
}

// build_generate_body merges the flags and the prompt into the parsed `--body` object for one call
// kind; the expected texts list keys alphabetically because the compact dump here orders them that
// way, so "z" from the body ends up last.
TEST(RouterBody, GenerateBodies) {
  struct Case {
    const char* name;
    GatewayCallKind kind;
    GenerateArgs args;
    std::optional<std::string> prompt;
    const char* body;
    const char* sent;  // compact, or the error message
    bool fails = false;
  };
  // Setting every flag shows how each call kind names the same values: max_tokens for messages,
  // max_completion_tokens for chat, max_output_tokens and instructions for responses.
  GenerateArgs all = generate("m");
  all.system = "sys";
  all.max_tokens = 7;
  all.temperature = 0.5;
  all.stream = true;
  // An infinite temperature is not refused; it is written as JSON null.
  GenerateArgs overflow = generate("m");
  overflow.temperature = std::numeric_limits<double>::infinity();
  const std::string user = R"({"content":"hi","role":"user"})";
  // The cases show these rules: messages adds max_tokens 1024 only when neither the flag nor the
  // body gives one, and keeps a body value of any type; chat puts the system prompt before the
  // body's messages, while messages replaces the body's `system`; a string `input` for responses
  // becomes two user turns; a flag model overrides a body model of any type, and without the flag
  // only a string model, even an empty one, is taken.
  const std::vector<Case> cases = {
      {"messages defaults max_tokens", GatewayCallKind::AnthropicMessages, generate("m"), "hi",
       "{}", R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],"model":"m"})"},
      {"messages keeps the body's max_tokens", GatewayCallKind::AnthropicMessages,
       generate(std::nullopt), "hi", R"({"model":"b","max_tokens":"x"})",
       R"({"max_tokens":"x","messages":[{"content":"hi","role":"user"}],"model":"b"})"},
      {"chat: system, body messages, prompt", GatewayCallKind::ChatCompletions, all, "hi",
       R"({"z":1,"messages":[{"role":"user","content":"a"},{"role":"assistant","content":"b"}]})",
       R"({"max_completion_tokens":7,"messages":[{"content":"sys","role":"system"},)"
       R"({"content":"a","role":"user"},{"content":"b","role":"assistant"},)"
       R"({"content":"hi","role":"user"}],"model":"m","stream":true,"temperature":0.5,"z":1})"},
      {"messages: system member", GatewayCallKind::AnthropicMessages, all, "hi",
       R"({"system":"old"})",
       R"({"max_tokens":7,"messages":[{"content":"hi","role":"user"}],"model":"m",)"
       R"("stream":true,"system":"sys","temperature":0.5})"},
      {"responses: plain prompt", GatewayCallKind::Responses, all, "hi", "{}",
       R"({"input":"hi","instructions":"sys","max_output_tokens":7,"model":"m","stream":true,)"
       R"("temperature":0.5})"},
      {"responses: text input becomes two turns", GatewayCallKind::Responses, generate("m"), "hi",
       R"({"input":"old"})",
       R"({"input":[{"content":"old","role":"user"},{"content":"hi","role":"user"}],"model":"m"})"},
      {"responses: array input gets the prompt", GatewayCallKind::Responses, generate("m"), "hi",
       R"({"input":[1]})", R"({"input":[1,{"content":"hi","role":"user"}],"model":"m"})"},
      {"responses: input without prompt", GatewayCallKind::Responses, generate("m"), std::nullopt,
       R"({"input":5})", R"({"input":5,"model":"m"})"},
      {"temperature overflow is null", GatewayCallKind::ChatCompletions, overflow, "hi", "{}",
       R"({"messages":[{"content":"hi","role":"user"}],"model":"m","temperature":null})"},
      {"flag model replaces a number", GatewayCallKind::ChatCompletions, generate("m"), "hi",
       R"({"model":3})", R"({"messages":[{"content":"hi","role":"user"}],"model":"m"})"},
      {"empty model text passes", GatewayCallKind::ChatCompletions, generate(std::nullopt), "hi",
       R"({"model":""})", R"({"messages":[{"content":"hi","role":"user"}],"model":""})"},
      {"number model", GatewayCallKind::ChatCompletions, generate(std::nullopt), "hi",
       R"({"model":3})", "no model given; pass `--model` (see `tessavorin router models`)", true},
      {"nothing to send", GatewayCallKind::ChatCompletions, generate("m"), std::nullopt, "{}",
       "nothing to send; pass a prompt, or a conversation in `--body`", true},
      {"empty messages", GatewayCallKind::AnthropicMessages, generate("m"), std::nullopt,
       R"({"messages":[]})", "nothing to send; pass a prompt, or a conversation in `--body`", true},
      {"responses without input", GatewayCallKind::Responses, generate("m"), std::nullopt, "{}",
       "nothing to send; pass a prompt, or a conversation in `--body`", true},
      {"messages not an array", GatewayCallKind::ChatCompletions, generate(std::nullopt), "hi",
       R"({"messages":{}})", "`messages` in the request body must be an array", true},
      {"input of another kind", GatewayCallKind::Responses, generate("m"), "hi", R"({"input":{}})",
       "`input` in the request body must be a string or an array", true},
  };
  // The body text is parsed first; failing cases compare the error message exactly, the others
  // compare the compact dump.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = build_generate_body(c.kind, c.args, c.prompt, Json::parse(c.body));
    if (c.fails) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.sent);
    } else {
      // On an unexpected failure the error message is shown.
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->dump(), c.sent);
    }
  }
}

// For embed, one text is sent as a plain string and several as an array, either one replacing the
// body's `input`; with no texts the body's input and model pass through, the model must be a
// string from the flag or the body, and dimensions appear only when given.
TEST(RouterBody, EmbedBodies) {
  const struct {
    std::vector<std::string> input;
    std::optional<std::string> model;
    std::optional<std::uint32_t> dimensions;
    const char* body;
    const char* sent;  // or the error message
  } cases[] = {
      {{"a"}, "m", 256, "{}", R"({"dimensions":256,"input":"a","model":"m"})"},
      {{"a", "b"}, "m", {}, R"({"input":"old"})", R"({"input":["a","b"],"model":"m"})"},
      {{}, {}, {}, R"({"input":["x"],"model":"e"})", R"({"input":["x"],"model":"e"})"},
      {{}, {}, {}, "{}", "no model given; pass `--model`"},
      {{"a"}, {}, {}, R"({"model":1})", "no model given; pass `--model`"},
      {{}, "m", {}, "{}", "nothing to embed; pass the texts, or `input` in `--body`"},
  };
  for (const auto& c : cases) {
    // The fourth member of EmbedArgs is left at its default.
    auto got = build_embed_body(EmbedArgs{c.input, c.model, c.dimensions, {}}, Json::parse(c.body));
    // One comparison serves both outcomes: the dump on success, the message on failure.
    EXPECT_EQ(got ? got->dump() : got.error().message(), c.sent);
  }
}

// reply_text joins the text parts of a full reply: chat takes each choice's message content,
// skipping null content and choices that are not objects; responses takes `output_text` parts,
// skipping refusals and items without content; messages takes parts of type `text`. A reply of the
// wrong shape, such as `choices` as an object or an array reply, gives empty text instead of an
// error.
TEST(RouterBody, ReplyText) {
  const struct {
    GatewayCallKind kind;
    const char* reply;
    const char* text;
  } cases[] = {
      {GatewayCallKind::ChatCompletions,
       R"({"choices":[{"message":{"content":"a"}},{"message":{"content":null}},)"
       R"(7,{"message":{"content":"b"}}]})",
       "ab"},
      {GatewayCallKind::ChatCompletions, R"({"choices":{}})", ""},
      {GatewayCallKind::Responses,
       R"({"output":[{"content":[{"type":"output_text","text":"a"},{"type":"refusal","text":"x"}]},)"
       R"({"type":"reasoning"},{"content":[{"type":"output_text","text":"b"}]}]})",
       "ab"},
      {GatewayCallKind::AnthropicMessages,
       R"({"content":[{"type":"text","text":"a"},{"type":"tool_use"},{"type":"text","text":"b"}]})",
       "ab"},
      {GatewayCallKind::AnthropicMessages, "[]", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reply_text(c.kind, Json::parse(c.reply)), c.text) << c.reply;
}

// interpret_stream_event reads one event's data into a Piece with its text, a Skip or a Finish.
// Chat finishes on " [DONE]\n" with its spaces, takes only the first choice's delta ("He", not
// "Hex"), keeps an empty piece and ignores a null `error`. Responses yields pieces only from
// `response.output_text.delta`. Messages skips `partial_json` deltas and finishes on
// `message_stop`. An error event fails with its message string, found under response.error for
// responses, or with the whole event text when none is found.
TEST(RouterStream, EventsInTextMode) {
  using K = StreamStep::Kind;
  const struct {
    GatewayCallKind kind;
    std::string data;
    K step;
    std::string piece_or_error;
  } cases[] = {
      {GatewayCallKind::ChatCompletions, " [DONE]\n", K::Finish, ""},
      {GatewayCallKind::ChatCompletions,
       R"({"choices":[{"delta":{"content":"He"}},{"delta":{"content":"x"}}]})", K::Piece, "He"},
      {GatewayCallKind::ChatCompletions, R"({"choices":[{"delta":{"content":""}}]})", K::Piece, ""},
      {GatewayCallKind::ChatCompletions, R"({"choices":[{"delta":{"role":"assistant"}}]})", K::Skip,
       ""},
      {GatewayCallKind::ChatCompletions, R"({"choices":[]})", K::Skip, ""},
      {GatewayCallKind::ChatCompletions, R"({"error":null,"choices":[{"delta":{"content":"a"}}]})",
       K::Piece, "a"},
      {GatewayCallKind::Responses, R"({"type":"response.output_text.delta","delta":"a"})", K::Piece,
       "a"},
      {GatewayCallKind::Responses, R"({"type":"response.created","delta":"x"})", K::Skip, ""},
      {GatewayCallKind::Responses,
       R"({"type":"response.failed","response":{"error":{"message":"quota"}}})", K::Skip,
       "the model reported an error: quota"},
      {GatewayCallKind::Responses, R"({"type":"response.failed","error":{"message":"x"}})", K::Skip,
       R"(the model reported an error: {"type":"response.failed","error":{"message":"x"}})"},
      {GatewayCallKind::AnthropicMessages, R"({"type":"content_block_delta","delta":{"text":"a"}})",
       K::Piece, "a"},
      {GatewayCallKind::AnthropicMessages,
       R"({"type":"content_block_delta","delta":{"partial_json":"{"}})", K::Skip, ""},
      {GatewayCallKind::AnthropicMessages, R"({"type":"message_stop"})", K::Finish, ""},
      {GatewayCallKind::AnthropicMessages, R"({"type":"error","error":{"message":"overloaded"}})",
       K::Skip, "the model reported an error: overloaded"},
      {GatewayCallKind::AnthropicMessages, R"({"type":"error","error":{"code":5}})", K::Skip,
       R"(the model reported an error: {"type":"error","error":{"code":5}})"},
      {GatewayCallKind::ChatCompletions, R"({"error":"boom"})", K::Skip,
       R"(the model reported an error: {"error":"boom"})"},
  };
  for (const auto& c : cases) {
    auto got = interpret_stream_event(c.kind, c.data);
    // Expected texts that start with "the model" mark error cases, since no expected piece begins
    // that way.
    if (c.piece_or_error.starts_with("the model")) {
      ASSERT_FALSE(got) << c.data;
      EXPECT_EQ(got.error().message(), c.piece_or_error);
      continue;
    }
    ASSERT_TRUE(got) << c.data << ": " << got.error().message();
    EXPECT_EQ(got->kind, c.step) << c.data;
    EXPECT_EQ(got->piece, c.piece_or_error) << c.data;
  }
  // Data that is not JSON fails with a message quoting the raw data, and the error chain has two
  // links.
  auto not_json = interpret_stream_event(GatewayCallKind::ChatCompletions, "{oops");
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error().message(), "the reply stream sent an event that is not JSON: {oops");
  EXPECT_EQ(not_json.error().chain().size(), 2u);
}

}  // namespace
