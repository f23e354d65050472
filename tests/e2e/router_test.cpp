// `router` against the fake gateway: the exact request of each kind of call, what is printed,
// streamed replies as they arrive, gateway failures, and the checks made before any request.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::kStreamEventLimitCause;
using tessavorin::testing::kStreamLineLimitCause;
using tessavorin::testing::long_text_frame;
using tessavorin::testing::long_text_frame_quoted;
using tessavorin::testing::Ms;
using tessavorin::testing::RecordedRequest;
using tessavorin::testing::Reply;
using tessavorin::testing::RunOptions;
using tessavorin::testing::RunResult;
using tessavorin::testing::sse_event_past_limit;
using tessavorin::testing::sse_line_past_limit;

// Gateway endpoints the router commands call. The tests compare them to recorded request paths,
// not just use them as routes.
constexpr const char* kChat = "/router/openai/v1/chat/completions";
constexpr const char* kResponses = "/router/openai/v1/responses";
constexpr const char* kRouterMessages = "/router/anthropic/v1/messages";
constexpr const char* kEmbeddings = "/router/openai/v1/embeddings";
constexpr const char* kModels = "/router/v1/models";
// The bearer key that every request made after the Gateway login is expected to carry.
constexpr const char* kKey = "tsk_test_0123456789abcdef";

// A fake gateway with a CLI logged in to it. Each case builds a fresh one so that recorded
// requests and files do not leak between cases.
struct Gateway {
  FakeService service;
  Cli cli;
  Gateway() { cli.login(service.base_url()); }

  // Prefixes "router" so that cases list only the subcommand and its flags. Standard input is
  // empty unless given.
  RunResult run(std::vector<std::string> args, std::string stdin_data = {}) {
    args.insert(args.begin(), "router");
    return cli.run(std::move(args), std::move(stdin_data));
  }
  // Exactly one request is expected. The check is an EXPECT, so the test goes on. With none
  // recorded, an empty request is returned so that the field checks fail instead of indexing an
  // empty list.
  RecordedRequest only_request() {
    auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }
};

// One server-sent event per data text.
std::string events(const std::vector<std::string>& data) {
  // Example: {"a", "b"} gives "data: a\n\ndata: b\n\n", each text one event ended by a blank line.
  std::string out;
  for (const auto& d : data) out += "data: " + d + "\n\n";
  return out;
}

// All the events go in a single chunk at time offset zero.
Reply stream_of(const std::vector<std::string>& data) {
  return Reply::sse({{Ms{0}, events(data)}});
}

// What each kind of call sends and prints, on the wire exactly.
TEST(RouterCalls, RequestsAndOutput) {
  // body is the compact JSON expected on the wire, empty for a bodiless GET. reply is the
  // gateway's JSON body, and out is the exact standard output.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string method, path, query;
    std::optional<std::string> anthropic_version;
    std::string body;  // compact as sent; empty: no body
    std::string reply;
    std::string out;
  };
  // The printed reply sorts keys (a before z), prints 1.50 as 1.5, escapes the TAB as \t and keeps
  // the non-ASCII character as it is.
  const std::string reply = R"({"z":1,"a":{"d":[1.50,10],"c":"é\t"}})";
  const std::string pretty =
      "{\n  \"a\": {\n    \"c\": \"é\\t\",\n    \"d\": [\n      1.5,\n      10\n    ]\n  },\n"
      "  \"z\": 1\n}\n";
  // --boundary becomes the query boundary_id, with "b 1&x" encoded as "b+1%26x". Body keys are
  // sent sorted. --max-tokens maps to max_completion_tokens for chat, max_output_tokens for
  // responses and max_tokens for messages, which defaults to 1024. --system becomes a leading
  // system message in chat and instructions in responses. A temperature of 1e400 overflows and is
  // sent as null. One embed text is sent as a string, untrimmed, and several as an array.
  const std::vector<Case> cases = {
      {"chat with boundary",
       {"chat", "hi", "--model", "gpt", "--boundary", "b 1&x"},
       "POST",
       kChat,
       "boundary_id=b+1%26x",
       std::nullopt,
       R"({"messages":[{"content":"hi","role":"user"}],"model":"gpt"})",
       reply,
       pretty},
      {"chat with every flag",
       {"chat", "hi", "--model", "gpt", "--system", "be brief", "--max-tokens", "9",
        "--temperature", "0.25"},
       "POST",
       kChat,
       "",
       std::nullopt,
       R"({"max_completion_tokens":9,"messages":[{"content":"be brief","role":"system"},)"
       R"({"content":"hi","role":"user"}],"model":"gpt","temperature":0.25})",
       reply,
       pretty},
      {"responses",
       {"responses", "hi", "--model", "gpt", "--system", "s", "--max-tokens", "5"},
       "POST",
       kResponses,
       "",
       std::nullopt,
       R"({"input":"hi","instructions":"s","max_output_tokens":5,"model":"gpt"})",
       reply,
       pretty},
      {"messages default max tokens",
       {"messages", "hi", "--model", "claude", "--boundary", "bd"},
       "POST",
       kRouterMessages,
       "boundary_id=bd",
       "2023-06-01",
       R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],"model":"claude"})",
       reply,
       pretty},
      {"temperature too large is null",
       {"messages", "hi", "--model", "c", "--temperature", "1e400"},
       "POST",
       kRouterMessages,
       "",
       "2023-06-01",
       R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],"model":"c",)"
       R"("temperature":null})",
       reply,
       pretty},
      {"embed one text",
       {"embed", " one ", "--model", "e", "--dimensions", "256"},
       "POST",
       kEmbeddings,
       "",
       std::nullopt,
       R"({"dimensions":256,"input":" one ","model":"e"})",
       reply,
       pretty},
      {"embed two texts",
       {"embed", "a", "b", "--model", "e"},
       "POST",
       kEmbeddings,
       "",
       std::nullopt,
       R"({"input":["a","b"],"model":"e"})",
       "[]",
       "[]\n"},
      {"models", {"models"}, "GET", kModels, "", std::nullopt, "", reply, pretty},
      {"models of one protocol",
       {"models", "--protocol", "openai"},
       "GET",
       kModels,
       "",
       std::nullopt,
       "",
       R"({"openai":[{"id":"gpt"}],"anthropic":[]})",
       "[\n  {\n    \"id\": \"gpt\"\n  }\n]\n"},
      {"models of a protocol not listed",
       {"models", "--protocol", "anthropic"},
       "GET",
       kModels,
       "",
       std::nullopt,
       "",
       R"({"openai":[]})",
       "[]\n"},
      {"models reply not an object",
       {"models", "--protocol", "anthropic"},
       "GET",
       kModels,
       "",
       std::nullopt,
       "",
       R"(["x"])",
       "[]\n"},
  };
  // Each case gets a fresh gateway whose one route answers 200 with the case's JSON.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gateway gw;
    gw.service.on(c.method, c.path, Reply::json(200, c.reply));
    // Success prints only to standard output; no trace id is sent here, so standard error stays
    // empty.
    EXPECT_EQ(gw.run(c.args), (RunResult{0, c.out, ""}));
    const auto request = gw.only_request();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.body, c.body);
    // Only the messages calls carry anthropic-version; the others expect it absent.
    EXPECT_EQ(request.header("anthropic-version"), c.anthropic_version);
    EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + kKey);
    // Non-streamed calls accept anything, unlike streamed ones, which ask for text/event-stream.
    EXPECT_EQ(request.header("accept"), "*/*");
    // Content-Type is expected even on the bodiless models GET, since every case checks it.
    EXPECT_EQ(request.header("content-type"), "application/json");
  }
}

// `--body` is the base the flags are applied on; the prompt can come from standard input.
TEST(RouterCalls, BodyFilesAndStandardInput) {
  // file is the request body written to body.json, and stdin_data is fed when "-" names standard
  // input.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;  // written to body.json when not empty
    std::string stdin_data;
    std::string path;
    std::string body;
  };
  // --system is placed before the body's messages, and the prompt is appended as the last user
  // message. A responses body with text input becomes a user message list with the prompt added
  // after it. --model wins over the body's model, even a non-string one, and a body max_tokens of
  // 50 replaces the 1024 default. A prompt read from standard input keeps its newlines. Embed
  // texts replace the body's input, and without texts the body's input is sent.
  const std::vector<Case> cases = {
      {"chat: system, two body messages, prompt",
       {"chat", "third", "--body", "body.json", "--system", "sys"},
       R"({"model":"gpt","messages":[{"role":"user","content":"one"},{"role":"assistant","content":"two"}],"n":2})",
       "",
       kChat,
       R"({"messages":[{"content":"sys","role":"system"},{"content":"one","role":"user"},)"
       R"({"content":"two","role":"assistant"},{"content":"third","role":"user"}],"model":"gpt","n":2})"},
      {"responses: text input and prompt",
       {"responses", "new", "--body", "body.json"},
       R"({"model":"gpt","input":"old"})",
       "",
       kResponses,
       R"({"input":[{"content":"old","role":"user"},{"content":"new","role":"user"}],"model":"gpt"})"},
      {"messages: body max tokens kept, flag model wins",
       {"messages", "hi", "--body", "body.json", "--model", "flag"},
       R"({"model":3,"max_tokens":50})",
       "",
       kRouterMessages,
       R"({"max_tokens":50,"messages":[{"content":"hi","role":"user"}],"model":"flag"})"},
      {"body from standard input",
       {"chat", "hi", "--body", "-"},
       "",
       R"({"model":"gpt","b":{"y":1,"x":2}})",
       kChat,
       R"({"b":{"x":2,"y":1},"messages":[{"content":"hi","role":"user"}],"model":"gpt"})"},
      {"prompt from standard input keeps its newline",
       {"chat", "-", "--model", "gpt"},
       "",
       "line one\nline two\n",
       kChat,
       R"({"messages":[{"content":"line one\nline two\n","role":"user"}],"model":"gpt"})"},
      {"embed: body input kept without texts",
       {"embed", "--body", "body.json"},
       R"({"model":"e","input":["x","y"]})",
       "",
       kEmbeddings,
       R"({"input":["x","y"],"model":"e"})"},
      {"embed: texts replace the body's input",
       {"embed", "a", "--body", "body.json"},
       R"({"model":"e","input":["x","y"]})",
       "",
       kEmbeddings,
       R"({"input":"a","model":"e"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gateway gw;
    // Only cases that name body.json get the file.
    if (!c.file.empty()) gw.cli.write_file("body.json", c.file);
    gw.service.on("POST", c.path, Reply::json(200, "{}"));
    // Every route answers {}, so the output is always "{}\n" and only the sent body differs.
    EXPECT_EQ(gw.run(c.args, c.stdin_data), (RunResult{0, "{}\n", ""}));
    EXPECT_EQ(gw.only_request().body, c.body);
  }
}

// reply is the gateway's JSON body and trace_id an optional trace header. out and err are the
// exact streams.
TEST(RouterCalls, ReplyTextAndTraceId) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    std::string reply;
    std::optional<std::string> trace_id;
    std::string out, err;
  };
  // --text joins the contents of every chat choice: "Hel" + "lo" gives "Hello". Responses join the
  // output_text parts and skip the reasoning item, and messages join the text blocks around a
  // tool_use. With no text an empty line is printed. The trace id is printed on standard error as
  // "X-Trace-ID: ..." when it is TAB or printable ASCII, and left out otherwise.
  const std::vector<Case> cases = {
      {"chat text of two choices",
       {"chat", "hi", "--model", "m", "--text"},
       kChat,
       R"({"choices":[{"message":{"content":"Hel"}},{"message":{"content":"lo"}}]})",
       "t-1",
       "Hello\n",
       "X-Trace-ID: t-1\n"},
      {"responses text",
       {"responses", "hi", "--model", "m", "--text"},
       kResponses,
       R"({"output":[{"type":"reasoning"},{"content":[{"type":"output_text","text":"Hi"},)"
       R"({"type":"output_text","text":" there"}]}]})",
       std::nullopt,
       "Hi there\n",
       ""},
      {"messages text",
       {"messages", "hi", "--model", "m", "--text"},
       kRouterMessages,
       R"({"content":[{"type":"text","text":"A"},{"type":"tool_use","id":"t"},{"type":"text","text":"B"}]})",
       std::nullopt,
       "AB\n",
       ""},
      {"no text is an empty line",
       {"chat", "hi", "--model", "m", "--text"},
       kChat,
       R"({"choices":[]})",
       std::nullopt,
       "\n",
       ""},
      {"trace id of an embedding",
       {"embed", "x", "--model", "e"},
       kEmbeddings,
       "[1]",
       "abc\tdef",
       "[\n  1\n]\n",
       "X-Trace-ID: abc\tdef\n"},
      {"trace id that is not ASCII is not shown",
       {"models"},
       kModels,
       "{}",
       "caf\xc3\xa9",
       "{}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gateway gw;
    Reply reply = Reply::json(200, c.reply);
    // The header is sent as "X-Trace-Id", while the note prints "X-Trace-ID", so the header name
    // is matched without regard to case.
    if (c.trace_id) reply.headers.emplace_back("X-Trace-Id", *c.trace_id);
    // Models is the only GET route; every other call is a POST.
    gw.service.on(c.path == kModels ? "GET" : "POST", c.path, reply);
    EXPECT_EQ(gw.run(c.args), (RunResult{0, c.out, c.err}));
  }
}

// Each failure exits 1 with nothing on standard output and an error chain made of a context line,
// the error text, the HTTP status line, the raw body and any Retry-After or trace lines.
TEST(RouterCalls, GatewayFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    Reply reply;
    std::string err;
  };
  // Appends headers to a reply copy, so a case keeps the JSON reply's own headers.
  auto with_headers = [](Reply reply, std::vector<std::pair<std::string, std::string>> headers) {
    for (auto& h : headers) reply.headers.push_back(std::move(h));
    return reply;
  };
  // The context shared by the chat failures.
  const std::string call_chat = "Error: call /router/openai/v1/chat/completions\n\nCaused by:\n";
  // The message "  slow down " is trimmed and followed by its type in brackets. An empty or blank
  // error text falls back to a fixed text chosen by status, as seen for 502 and 401. A text error
  // takes the top-level code and ignores the top-level type. A top-level message takes the type
  // inside an error object. A non-JSON success is checked only by the start of its cause.
  const std::vector<Case> cases = {
      {"rate limited with retry and trace",
       {"chat", "hi", "--model", "m"},
       kChat,
       with_headers(Reply::json(429, R"({"error":{"message":"  slow down ","type":"rate_limit"}})"),
                    {{"Retry-After", "7"}, {"x-trace-id", "tr-1"}}),
       call_chat + "    slow down [rate_limit]\n    HTTP 429 Too Many Requests\n"
                   "    {\"error\":{\"message\":\"  slow down \",\"type\":\"rate_limit\"}}\n"
                   "    Retry-After: 7\n    X-Trace-ID: tr-1\n"},
      {"upstream unreachable, empty body",
       {"chat", "hi", "--model", "m"},
       kChat,
       Reply::json(502, ""),
       call_chat + "    Quillanore could not reach its upstream service; retry later\n"
                   "    HTTP 502 Bad Gateway\n    (empty body)\n"},
      {"blank error text uses the default",
       {"chat", "hi", "--model", "m"},
       kChat,
       Reply::json(401, R"({"error":"   "})"),
       call_chat + "    the Tessavorin API key is missing, invalid, disabled or expired\n"
                   "    HTTP 401 Unauthorized\n    {\"error\":\"   \"}\n"},
      {"text error with a code; top-level type ignored",
       {"embed", "x", "--model", "e"},
       kEmbeddings,
       Reply::json(402, R"({"error":"no credit","code":"BALANCE","type":"t"})"),
       "Error: create embeddings\n\nCaused by:\n    no credit [BALANCE]\n"
       "    HTTP 402 Payment Required\n"
       "    {\"error\":\"no credit\",\"code\":\"BALANCE\",\"type\":\"t\"}\n"},
      {"message with the type of an error object",
       {"models"},
       kModels,
       Reply::json(500, R"({"message":"down","error":{"type":"internal"}})"),
       "Error: list Quillanore models\n\nCaused by:\n    down [internal]\n"
       "    HTTP 500 Internal Server Error\n"
       "    {\"message\":\"down\",\"error\":{\"type\":\"internal\"}}\n"},
      {"success that is not JSON",
       {"responses", "hi", "--model", "m"},
       kResponses,
       Reply::json(200, "<html>"),
       "Error: call /router/openai/v1/responses\n\nCaused by:\n    unexpected response from "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gateway gw;
    gw.service.on(c.path == kModels ? "GET" : "POST", c.path, c.reply);
    const auto got = gw.run(c.args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    // The prefix check covers every case, including the one whose cause goes on with a varying
    // URL.
    EXPECT_TRUE(got.err.starts_with(c.err)) << got.err;
    // The non-JSON success ends its message with text not fixed here, so it is the one case
    // compared by prefix only.
    if (std::string(c.name) != "success that is not JSON") {
      EXPECT_EQ(got.err, c.err);
    }
    // A model call that reached the gateway is never repeated.
    EXPECT_EQ(gw.service.requests().size(), 1u);
  }
}

// Argument and body checks fail before any configuration is read or any request is sent.
TEST(RouterCalls, LocalChecksSendNothing) {
  // file is written to body.json when not empty, and err is the start of the expected standard
  // error.
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string stdin_data;
    std::string err;
  };
  // A body with an empty messages array counts as nothing to send, and a non-string model counts
  // as no model. messages must be an array and input a string or an array. A prompt of only
  // whitespace from standard input is empty. When both the prompt and --body read standard input,
  // the empty-prompt error comes even though the input holds a body. A missing or invalid body
  // file fails with its own context.
  const std::vector<Case> cases = {
      {{"chat", "--model", "m"},
       "",
       "",
       "Error: nothing to send; pass a prompt, or a conversation in `--body`\n"},
      {{"messages", "--model", "m", "--body", "body.json"},
       R"({"messages":[]})",
       "",
       "Error: nothing to send; pass a prompt, or a conversation in `--body`\n"},
      {{"responses", "--model", "m"},
       "",
       "",
       "Error: nothing to send; pass a prompt, or a conversation in `--body`\n"},
      {{"chat", "hi"},
       "",
       "",
       "Error: no model given; pass `--model` (see `tessavorin router models`)\n"},
      {{"chat", "hi", "--body", "body.json"},
       R"({"model":7})",
       "",
       "Error: no model given; pass `--model` (see `tessavorin router models`)\n"},
      {{"chat", "hi", "--system", "s", "--body", "body.json"},
       R"({"messages":"x"})",
       "",
       "Error: `messages` in the request body must be an array\n"},
      {{"responses", "hi", "--body", "body.json"},
       R"({"input":1})",
       "",
       "Error: `input` in the request body must be a string or an array\n"},
      {{"chat", "-", "--model", "m"},
       "",
       " \n\t",
       "Error: the prompt read from standard input is empty\n"},
      {{"chat", "-", "--model", "m", "--body", "-"},
       "",
       R"({"messages":[]})",
       "Error: the prompt read from standard input is empty\n"},
      {{"chat", "hi", "--body", "body.json"},
       "[1]",
       "",
       "Error: request body body.json must hold a JSON object\n"},
      {{"chat", "hi", "--body", "body.json"},
       "{oops",
       "",
       "Error: parse JSON from request body body.json\n\nCaused by:\n"},
      {{"chat", "hi", "--body", "missing.json"},
       "",
       "",
       "Error: read request body missing.json\n\nCaused by:\n"},
      {{"embed"}, "", "", "Error: no model given; pass `--model`\n"},
      {{"embed", "--body", "body.json"},
       R"({"model":1,"input":"x"})",
       "",
       "Error: no model given; pass `--model`\n"},
      {{"embed", "--model", "e"},
       "",
       "",
       "Error: nothing to embed; pass the texts, or `input` in `--body`\n"},
  };
  for (const auto& c : cases) {
    // Traced by the message, since the cases carry no names.
    SCOPED_TRACE(c.err);
    // With a login: nothing reaches the service.
    Gateway gw;
    if (!c.file.empty()) gw.cli.write_file("body.json", c.file);
    auto got = gw.run(c.args, c.stdin_data);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(got.err.starts_with(c.err)) << got.err;
    // No request at all, not even the models lookup.
    EXPECT_TRUE(gw.service.requests().empty());
    // Without any configuration: the same message, no config directory created.
    Cli bare;
    if (!c.file.empty()) bare.write_file("body.json", c.file);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "router");
    got = bare.run(args, c.stdin_data);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.err.starts_with(c.err)) << got.err;
    // The check fails the command without creating the configuration directory as a side effect.
    EXPECT_FALSE(std::filesystem::exists(bare.config_dir()));
  }
  // The first check that passes a local command is the login.
  Cli bare;
  auto got = bare.run({"router", "chat", "hi", "--model", "m"});
  EXPECT_EQ(got, (RunResult{1, "",
                            "Error: resolve API credentials\n\nCaused by:\n    not logged in; run "
                            "`tessavorin auth login`\n"}));
}

// The stream cases share the route setup, the body.json file asking for a stream, and the checks
// on the request's accept header and stream member.
TEST(RouterStreams, PrintedAsTheyArrive) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;
    Reply reply;
    int status;
    std::string out;
    // Stream failures go on with causes that are not fixed, so only the start is compared.
    std::string err;  // prefix of standard error
  };
  const std::string chat_a = R"({"choices":[{"delta":{"content":"Hel"}}]})";
  const std::string chat_b = R"({"choices":[{"delta":{"content":"lo"}}]})";
  // A delta carrying only the role adds no text.
  const std::string role = R"({"choices":[{"delta":{"role":"assistant"}}]})";
  // The trace header is lowercase here, and the note still prints it before the text.
  Reply traced = stream_of({chat_a, "[DONE]"});
  traced.headers.emplace_back("x-trace-id", "s-1");
  Reply mixed_case = stream_of({chat_a});
  // Replaces every header of the reply, so the only content type is this mixed-case one with a
  // charset, which still counts as an event stream.
  mixed_case.headers = {{"Content-Type", "Text/Event-Stream; charset=utf-8"}};
  // The start of the error when reading the stream fails; the numbered causes then name the limit
  // that was hit.
  const std::string read_failure =
      "Error: read the reply stream\n\nCaused by:\n    0: failed to read event stream "
      "<response>\n    1: ";
  // Over 5000 characters with no message. The printed error keeps its first 2048 characters and
  // adds an ellipsis.
  const std::string long_error = R"({"type":"error","error":{"kind":")" +
                                 std::string(5000, 'k') + "\"}}";
  // Text stops at [DONE], message_stop or response.completed, and later events are not printed. A
  // stream that never prints text ends without a newline. Raw mode prints each data line up to and
  // including [DONE], splits a two-line data into lines, and skips events without data. Messages
  // print any delta text, skipping input_json_delta. Responses print only output_text deltas.
  // After a failure the text already printed stays, without a newline.
  const std::vector<Case> cases = {
      {"chat text until [DONE]",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       stream_of({role, chat_a, chat_b, "[DONE]", chat_a}),
       0,
       "Hello\n",
       ""},
      {"trace id first",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       traced,
       0,
       "Hel\n",
       "X-Trace-ID: s-1\n"},
      {"event-stream type in mixed case with a charset",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       mixed_case,
       0,
       "Hel\n",
       ""},
      {"stream that ends without text prints nothing",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       Reply::sse({{Ms{0}, ": keep-alive\n\nevent: ping\n\n" + events({role})}}),
       0,
       "",
       ""},
      {"raw lines up to and with [DONE]",
       {"chat", "hi", "--model", "m", "--stream", "--raw"},
       kChat,
       stream_of({chat_a, "not json", "[DONE]", chat_b}),
       0,
       chat_a + "\nnot json\n[DONE]\n",
       ""},
      {"raw stream that just ends",
       {"chat", "hi", "--model", "m", "--stream", "--raw"},
       kChat,
       Reply::sse({{Ms{0}, "event: x\n\n" + events({"a"}) + "data: b\ndata: c\n\n"}}),
       0,
       "a\nb\nc\n",
       ""},
      {"messages stop at message_stop",
       {"messages", "hi", "--model", "c", "--stream"},
       kRouterMessages,
       stream_of({R"({"type":"message_start"})",
                  R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})",
                  R"({"type":"content_block_delta","delta":{"type":"input_json_delta"}})",
                  R"({"type":"content_block_delta","delta":{"text":"!"}})",
                  R"({"type":"message_stop"})",
                  R"({"type":"content_block_delta","delta":{"text":"late"}})"}),
       0,
       "Hi!\n",
       ""},
      {"responses print only text deltas",
       {"responses", "hi", "--model", "m", "--stream"},
       kResponses,
       stream_of({R"({"type":"response.created","delta":"x"})",
                  R"({"type":"response.output_text.delta","delta":"A"})",
                  R"({"type":"response.output_text.delta","delta":"B"})",
                  R"({"type":"response.completed"})"}),
       0,
       "AB\n",
       ""},
      {"responses failure after text",
       {"responses", "hi", "--model", "m", "--stream"},
       kResponses,
       stream_of({R"({"type":"response.output_text.delta","delta":"A"})",
                  R"({"type":"response.failed","response":{"error":{"message":"quota"}}})"}),
       1,
       "A",
       "Error: the model reported an error: quota\n"},
      {"error event without a message",
       {"messages", "hi", "--model", "c", "--stream"},
       kRouterMessages,
       stream_of({R"({"type":"error","error":{"kind":"overloaded"}})"}),
       1,
       "",
       "Error: the model reported an error: "
       "{\"type\":\"error\",\"error\":{\"kind\":\"overloaded\"}}\n"},
      {"event that is not JSON",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       stream_of({chat_a, "oops"}),
       1,
       "Hel",
       "Error: the reply stream sent an event that is not JSON: oops\n\nCaused by:\n"},
      {"a line past the limit",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       Reply::sse({{Ms{0}, events({chat_a}) + sse_line_past_limit()}}),
       1,
       "Hel",
       read_failure + kStreamLineLimitCause + "\n"},
      {"an event past the limit, raw",
       {"chat", "hi", "--model", "m", "--stream", "--raw"},
       kChat,
       Reply::sse({{Ms{0}, events({chat_a}) + sse_event_past_limit()}}),
       1,
       chat_a + "\n",
       read_failure + kStreamEventLimitCause + "\n"},
      {"a long event that is not JSON is quoted cut",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       stream_of({chat_a, long_text_frame()}),
       1,
       "Hel",
       "Error: the reply stream sent an event that is not JSON: " + long_text_frame_quoted() +
           "\n\nCaused by:\n"},
      {"a long error event without a message is quoted cut",
       {"messages", "hi", "--model", "c", "--stream"},
       kRouterMessages,
       stream_of({long_error}),
       1,
       "",
       "Error: the model reported an error: " + long_error.substr(0, 2048) + "…\n"},
      {"body asking for a stream streams",
       {"chat", "hi", "--body", "body.json", "--text"},
       kChat,
       stream_of({chat_a}),
       0,
       "Hel\n",
       ""},
      {"reply that is not a stream",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       Reply::json(200, R"({"choices":[]})"),
       1,
       "",
       "Error: call /router/openai/v1/chat/completions\n\nCaused by:\n"
       "    expected an event stream from "},
      {"stream refused by the gateway",
       {"messages", "hi", "--model", "c", "--stream"},
       kRouterMessages,
       Reply::json(402, R"({"error":{"message":"top up"}})"),
       1,
       "",
       "Error: call /router/anthropic/v1/messages\n\nCaused by:\n    top up\n"
       "    HTTP 402 Payment Required\n"},
      {"stream cut off",
       {"chat", "hi", "--model", "m", "--stream"},
       kChat,
       [&] {
         // The second chunk arrives 50 ms later, holding a started but unfinished event.
         Reply r = Reply::sse({{Ms{0}, events({chat_a})}, {Ms{50}, "data: {\"cho"}});
         // Marked cut, so the reply ends inside that unfinished event.
         r.cut = true;
         return r;
       }(),
       1,
       "Hel",
       "Error: read the reply stream\n\nCaused by:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gateway gw;
    // Written for every case, though only the --body case reads it, to show that "stream":true in
    // a body streams without --stream.
    gw.cli.write_file("body.json", R"({"model":"m","stream":true})");
    // Each route is a POST; the models GET does not stream.
    gw.service.on("POST", c.path, c.reply);
    const auto got = gw.run(c.args);
    EXPECT_EQ(got.status, c.status) << got;
    EXPECT_EQ(got.out, c.out);
    EXPECT_TRUE(got.err.starts_with(c.err)) << got.err;
    const auto request = gw.only_request();
    EXPECT_EQ(request.header("accept"), "text/event-stream");
    EXPECT_EQ(request.header_count("accept"), 1u);
    // The body asks for a stream whether --stream or the body file requested it.
    EXPECT_TRUE(request.body.find(R"("stream":true)") != std::string::npos) << request.body;
    EXPECT_EQ(request.header("anthropic-version"),
              c.path == kRouterMessages ? std::optional<std::string>("2023-06-01") : std::nullopt);
  }
  // The exact streamed request.
  Gateway gw;
  // [DONE] comes first, so nothing is printed, not even a newline.
  gw.service.on("POST", kRouterMessages, stream_of({"[DONE]"}));
  EXPECT_EQ(gw.run({"messages", "hi", "--model", "c", "--stream", "--boundary", "b"}),
            (RunResult{0, "", ""}));
  const auto request = gw.only_request();
  EXPECT_EQ(request.query, "boundary_id=b");
  // stream:true joins the keys in sorted order, after model, and the default max_tokens of 1024 is
  // kept.
  EXPECT_EQ(request.body,
            R"({"max_tokens":1024,"messages":[{"content":"hi","role":"user"}],"model":"c",)"
            R"("stream":true})");
}

// The first piece of text is on standard output while the gateway is still writing the rest.
TEST(RouterStreams, FirstTextBeforeTheLastChunk) {
  // The second chunk is sent three seconds after the first, leaving a window in which only "first"
  // is out.
  Gateway gw;
  gw.service.on(
      "POST", kChat,
      Reply::sse(
          {{Ms{0}, events({R"({"choices":[{"delta":{"content":"first"}}]})"})},
           {Ms{3000}, events({R"({"choices":[{"delta":{"content":" last"}}]})", "[DONE]"})}}));
  // Watches standard output until "first" appears, then records whether the command was still
  // running at that moment.
  const auto run = gw.cli.run_watching({"router", "chat", "hi", "--model", "m", "--stream"}, "first");
  EXPECT_EQ(run.first, "first");
  // If the command had already ended, the first text would have been held back until the whole
  // reply arrived.
  EXPECT_TRUE(run.running_then) << "the command ended before the last chunk";
  EXPECT_EQ(run.status, 0);
  // The finished output joins both deltas and ends with a single newline.
  EXPECT_EQ(run.out, "first last\n");
}

}  // namespace
