// `tessavorin agent send` against the fake service: the message body, where the reply text
// comes from, the status line and end states, the streamed form's request and refusals, and the
// checks that stop a message before anything is sent.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::kStreamEventLimitCause;
using tessavorin::testing::kStreamLineLimitCause;
using tessavorin::testing::long_text_frame;
using tessavorin::testing::long_text_frame_quoted;
using tessavorin::testing::Ms;
using tessavorin::testing::Reply;
using tessavorin::testing::sse_event_past_limit;
using tessavorin::testing::sse_line_past_limit;
using tessavorin::testing::with_base;

// Both paths carry `w-mem` because every run logs in with that remembered workspace and sends to
// agent `a1`. SendCase::stream picks which path serves the reply and which path the request must
// hit.
constexpr const char* kSendPath = "/api/v3/workspaces/w-mem/agents/a1/a2a/message:send";
constexpr const char* kStreamPath = "/api/v3/workspaces/w-mem/agents/a1/a2a/message:stream";

// One run of `agent send a1`. Every member has a default, so a case sets only what it checks
// through designated initializers.
struct SendCase {
  std::string name = {};
  std::vector<std::string> args = {};  // after "agent send a1"
  std::optional<Reply> reply = {};     // none: nothing may be sent
  // The body sent, its message id written as "{id}".
  std::string body = {};
  // Expected exit status; 0 unless the case fails.
  int status = 0;
  // Expected stdout, compared whole.
  std::string out = {};
  std::string err = {};  // "{base}" stands for the service's URL
  // When true, stderr need only start with `err`. This is for errors whose tail is a parser
  // message or a quoted body that the case does not pin down.
  bool err_is_prefix = false;
  bool stream = false;  // the reply is served on message:stream
  // Names and contents of files written through the Cli before it runs, so `--message-file` can
  // find them.
  std::vector<std::pair<std::string, std::string>> files = {};
};

// The message id is "cli-{nanoseconds}-{pid}-{counter}"; the first message of a run counts 0.
std::string without_message_id(const std::string& body) {
  // Only a counter of 0 matches, so a run that sent more than one message would fail here. The
  // regex is static, so it is built once for all cases.
  static const std::regex kId(R"re("messageId":"cli-[0-9]+-[0-9]+-0")re");
  // EXPECT rather than ASSERT: a missing id is reported together with the body, and the comparison
  // that follows then fails as well.
  EXPECT_TRUE(std::regex_search(body, kId)) << body;
  // Masking the id as `{id}` lets the expected bodies be fixed text even though the real id holds
  // a time and a process id.
  return std::regex_replace(body, kId, R"("messageId":"{id}")");
}

// Each case gets its own FakeService and Cli, so no request, login or file carries over to the
// next case.
void run_send_cases(const std::vector<SendCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    const std::string path = c.stream ? kStreamPath : kSendPath;
    // Only a case with a reply registers the route; a case without one is checked further down to
    // have sent nothing.
    if (c.reply) service.on("POST", path, *c.reply);
    Cli cli;
    // Logs in to this service with the test key under profile `default`, remembering workspace
    // `w-mem`, which is the workspace kSendPath and kStreamPath point to.
    cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
    for (const auto& [name, content] : c.files) cli.write_file(name, content);
    // Case args follow `agent send a1`, so a case can only add options.
    std::vector<std::string> args = {"agent", "send", "a1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto got = cli.run(args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    // The service's URL is known only once the service runs, so `{base}` in the expected error is
    // filled in here.
    const auto err = with_base(c.err, service.base_url());
    if (c.err_is_prefix) {
      EXPECT_TRUE(got.err.starts_with(err)) << got.err;
    } else {
      EXPECT_EQ(got.err, err);
    }
    const auto requests = service.requests();
    // No reply means the command had to stop locally, so the request checks are skipped.
    if (!c.reply) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    // ASSERT, so that front() is never read from an empty list.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, path);
    // The body must match byte for byte, including member order and the absence of whitespace.
    EXPECT_EQ(without_message_id(request.body), c.body);
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + kRequestCaseKey);
    // A streamed send asks for an event stream; a plain send accepts any type.
    EXPECT_EQ(request.header("accept"), c.stream ? "text/event-stream" : "*/*");
    // The header must be absent altogether, not merely empty.
    EXPECT_EQ(request.header_count("a2a-extensions"), 0u);
  }
}

// Builds the expected body; `rest` lands after the message object, inside the outer one. Traced:
// parts `[{"text":"hi"}]` with rest `,"configuration":{…}` give
// `{"message":{"role":"ROLE_USER","messageId":"{id}","parts":[{"text":"hi"}]},"configuration":{…}}`.
std::string message_body(const std::string& parts, const std::string& rest = "") {
  return R"({"message":{"role":"ROLE_USER","messageId":"{id}","parts":)" + parts + "}" + rest +
         "}";
}

// A 200 reply with the given body and content type (none when empty).
Reply ok_reply(std::string body, std::string content_type) {
  Reply reply;
  // Headers are set only for a non-empty type, so the stream case can get a reply with no
  // Content-Type at all.
  if (!content_type.empty()) reply.headers = {{"Content-Type", std::move(content_type)}};
  reply.body = std::move(body);
  return reply;
}

// The body for `--text hi` alone: one text part, with no metadata or configuration.
const std::string kHiBody = message_body(R"([{"text":"hi"}])");

// The line written to stderr after a reply is handled. Fields are separated by two spaces, and the
// cases write `?` where the reply gives no usable id, context or state.
std::string status_line(const std::string& id, const std::string& context,
                        const std::string& state) {
  return "task " + id + "  context " + context + "  state " + state + "\n";
}

// Traced: texts keep their order, including an empty one, and `contextId` and `taskId` follow
// `parts`. Parts from --message-json or a file are re-serialized with sorted keys. The memory
// flags go under `metadata.tessavorin` as actorId, readWriteProjectId, readOnlyProjectIds in the
// order given, then skipMemory, followed by the --metadata-json members sorted (`a` before
// `overrides`). An empty `{}` adds nothing. `--no-wait` and `--raw` print the reply as indented
// JSON and write no status line.
TEST(AgentSend, MessageBody) {
  // A bare task with a `parts` array: its text gives the stdout `ok`. It has no contextId, so the
  // status line shows `?` for the context.
  const Reply done = Reply::json(200, R"({"id":"t1","status":{"state":"TASK_STATE_COMPLETED"},)"
                                      R"("parts":[{"text":"ok"}]})");
  const std::string done_err = status_line("t1", "?", "TASK_STATE_COMPLETED");
  const std::vector<SendCase> cases = {
      {.name = "one text part, no configuration, no metadata",
       .args = {"--text", "hi"},
       .reply = done,
       .body = kHiBody,
       .out = "ok\n",
       .err = done_err},
      {.name = "texts in order, an empty one kept; thread and task ids",
       .args = {"--text", "one", "--task", "t 0", "--text", "", "--context", "c0"},
       .reply = done,
       .body = R"({"message":{"role":"ROLE_USER","messageId":"{id}","parts":[{"text":"one"},)"
               R"({"text":""}],"contextId":"c0","taskId":"t 0"}})",
       .out = "ok\n",
       .err = done_err},
      {.name = "parts from --message-json keep nothing of their member order",
       .args = {"--message-json", R"([{"text":"a","kind":"text"},{"z":1,"a":{"d":1,"c":2}}])"},
       .reply = done,
       .body = message_body(R"([{"kind":"text","text":"a"},{"a":{"c":2,"d":1},"z":1}])"),
       .out = "ok\n",
       .err = done_err},
      {.name = "parts from a file",
       .args = {"--message-file", "parts.json"},
       .reply = done,
       .body = message_body(R"([{"data":{"x":1}}])"),
       .out = "ok\n",
       .err = done_err,
       .files = {{"parts.json", "[ {\"data\": {\"x\": 1}} ]\n"}}},
      {.name = "--skip-memory alone",
       .args = {"--text", "hi", "--skip-memory"},
       .reply = done,
       .body = message_body(R"([{"text":"hi"}])",
                            R"(,"metadata":{"tessavorin":{"skipMemory":true}})"),
       .out = "ok\n",
       .err = done_err},
      {.name = "every memory flag, then the --metadata-json members in key order",
       .args = {"--metadata-json", R"({"overrides":{"model":"x"},"a":1})", "--read-only-project",
                "r1", "--skip-memory", "--actor", "ac", "--read-only-project", "r2", "--project",
                "p", "--text", "hi"},
       .reply = done,
       .body = message_body(R"([{"text":"hi"}])",
                            R"(,"metadata":{"tessavorin":{"actorId":"ac","readWriteProjectId":"p",)"
                            R"("readOnlyProjectIds":["r1","r2"],"skipMemory":true,"a":1,)"
                            R"("overrides":{"model":"x"}}})"),
       .out = "ok\n",
       .err = done_err},
      {.name = "an empty --metadata-json object adds no metadata",
       .args = {"--text", "hi", "--metadata-json", "{}"},
       .reply = done,
       .body = kHiBody,
       .out = "ok\n",
       .err = done_err},
      {.name = "--no-wait asks to return at once and prints the reply as it is",
       .args = {"--text", "hi", "--no-wait"},
       .reply = Reply::json(200, R"({"task":{"status":{"state":"TASK_STATE_SUBMITTED"},"id":"t"}})"),
       .body = message_body(R"([{"text":"hi"}])", R"(,"configuration":{"returnImmediately":true})"),
       .out = "{\n  \"task\": {\n    \"id\": \"t\",\n    \"status\": {\n      \"state\": "
              "\"TASK_STATE_SUBMITTED\"\n    }\n  }\n}\n"},
      {.name = "--raw prints the reply and checks no end state",
       .args = {"--text", "hi", "--raw"},
       .reply = Reply::json(200, R"({"id":"t","status":{"state":"TASK_STATE_FAILED"}})"),
       .body = kHiBody,
       .out = "{\n  \"id\": \"t\",\n  \"status\": {\n    \"state\": \"TASK_STATE_FAILED\"\n  }\n}\n"},
  };
  run_send_cases(cases);
}

// The task may be the whole reply or sit under `task`. Texts of artifact parts are joined with
// nothing between them (`Hel`+`lo`+`!`). Parts without a string `text` are skipped, as are
// artifacts or parts that are not objects. The status message is used only when no artifact has
// text. With no text at all, the reply is printed as JSON with sorted keys. INPUT_REQUIRED adds a
// hint naming the task and context. FAILED and CANCELED exit 1 after printing; WORKING does not.
TEST(AgentSend, ReplyTextAndEndState) {
  const std::vector<SendCase> cases = {
      {.name = "artifact texts joined, other parts and the status message skipped",
       .args = {"--text", "hi"},
       .reply = Reply::json(
           200, R"({"task":{"id":"t1","contextId":"c1","status":{"state":"TASK_STATE_COMPLETED",)"
                R"("message":{"parts":[{"text":"status"}]}},"artifacts":[{"parts":[{"text":"Hel"},)"
                R"({"kind":"data"},"x",{"text":7},{"text":"lo"}]},5,{"parts":[{"text":"!"}]}]}})"),
       .body = kHiBody,
       .out = "Hello!\n",
       .err = status_line("t1", "c1", "TASK_STATE_COMPLETED")},
      {.name = "the status message when no artifact has text",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"id":"t","contextId":"c","artifacts":[{"parts":[]}],)"
                                 R"("status":{"state":"TASK_STATE_INPUT_REQUIRED",)"
                                 R"("message":{"parts":[{"text":"Which one?"}]}}})"),
       .body = kHiBody,
       .out = "Which one?\n",
       .err = status_line("t", "c", "TASK_STATE_INPUT_REQUIRED") +
              "the agent needs more input; reply with --task t --context c\n"},
      {.name = "a message reply: its own parts; nothing known about a task",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"role":"ROLE_AGENT","parts":[{"text":"re"},{"text":"ply"}]})"),
       .body = kHiBody,
       .out = "reply\n",
       .err = status_line("?", "?", "?")},
      {.name = "no text anywhere prints the reply as JSON; a running task is fine",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"task":{"id":"t","status":{"state":"TASK_STATE_WORKING"}}})"),
       .body = kHiBody,
       .out = "{\n  \"task\": {\n    \"id\": \"t\",\n    \"status\": {\n      \"state\": "
              "\"TASK_STATE_WORKING\"\n    }\n  }\n}\n",
       .err = status_line("t", "?", "TASK_STATE_WORKING")},
      {.name = "replies of any shape: an array, a task that is text, a state that is a number",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"task":"t","status":{"state":5}})"),
       .body = kHiBody,
       .out = "{\n  \"status\": {\n    \"state\": 5\n  },\n  \"task\": \"t\"\n}\n",
       .err = status_line("?", "?", "?")},
      {.name = "a top-level array",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"([{"text":"x"}])"),
       .body = kHiBody,
       .out = "[\n  {\n    \"text\": \"x\"\n  }\n]\n",
       .err = status_line("?", "?", "?")},
      {.name = "a failed task prints its text and status line, then fails",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"id":"t","contextId":"c","status":{"state":"TASK_STATE_FAILED",)"
                                 R"("message":{"parts":[{"text":"sorry"}]}}})"),
       .body = kHiBody,
       .status = 1,
       .out = "sorry\n",
       .err = status_line("t", "c", "TASK_STATE_FAILED") +
              "Error: task `t` ended in TASK_STATE_FAILED\n"},
      {.name = "a canceled task without an id",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"status":{"state":"TASK_STATE_CANCELED"}})"),
       .body = kHiBody,
       .status = 1,
       .out = "{\n  \"status\": {\n    \"state\": \"TASK_STATE_CANCELED\"\n  }\n}\n",
       .err = status_line("?", "?", "TASK_STATE_CANCELED") +
              "Error: task `?` ended in TASK_STATE_CANCELED\n"},
      {.name = "control characters from the service are escaped in the status line",
       .args = {"--text", "hi"},
       .reply = Reply::json(200, R"({"id":"t\u001b[2J","status":{"state":"TASK_STATE_COMPLETED"}})"),
       .body = kHiBody,
       .out = "{\n  \"id\": \"t\\u001b[2J\",\n  \"status\": {\n    \"state\": "
              "\"TASK_STATE_COMPLETED\"\n  }\n}\n",
       .err = status_line("t\\u{1b}[2J", "?", "TASK_STATE_COMPLETED")},
  };
  run_send_cases(cases);
}

// An A2A error document is shown as its message, then the detail's reason in parentheses, then the
// error code in brackets; the brackets are dropped when the code is empty. A streamed send
// requires a text/event-stream reply. An envelope reply is refused with a message naming the type
// it had, or saying it had none. A JSON body that is no envelope fails on the envelope check
// instead. Streamed events print as they arrive, with nothing between them and one newline at the
// end, and no status line.
TEST(AgentSend, RequestFailures) {
  // Its `message` and the detail's `reason` make up the text shown as `Task gone (EXPIRED)`.
  const std::string document =
      R"({"error":{"message":"Task gone","details":[{"reason":"EXPIRED"}]}})";
  const std::vector<SendCase> cases = {
      {.name = "an A2A error document is shown readably under the operation",
       .args = {"--text", "hi"},
       .reply = Reply::api_error(404, "NOT_FOUND", document),
       .body = kHiBody,
       .status = 1,
       .err = "Error: send message to agent `a1`\n\nCaused by:\n    Task gone (EXPIRED) "
              "[NOT_FOUND]\n    HTTP 404 Not Found\n",
       .err_is_prefix = true},
      {.name = "a successful reply that is not JSON",
       .args = {"--text", "hi"},
       .reply = ok_reply("hello", "text/plain"),
       .body = kHiBody,
       .status = 1,
       .err = "Error: send message to agent `a1`\n\nCaused by:\n    unexpected response from "
              "{base}/api/v3/workspaces/w-mem/agents/a1/a2a/message:send (expected JSON; error: ",
       .err_is_prefix = true},
      {.name = "streamed: a successful envelope instead of an event stream",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::envelope_text("{}"),
       .body = kHiBody,
       .status = 1,
       .err = "Error: stream message to agent `a1`\n\nCaused by:\n    expected a text/event-stream "
              "from {base}/api/v3/workspaces/w-mem/agents/a1/a2a/message:stream, got "
              "application/json\n",
       .stream = true},
      {.name = "streamed: a reply without a content type",
       .args = {"--text", "hi", "--stream"},
       .reply = ok_reply(R"({"success":true,"data":1})", ""),
       .body = kHiBody,
       .status = 1,
       .err = "Error: stream message to agent `a1`\n\nCaused by:\n    expected a text/event-stream "
              "from {base}/api/v3/workspaces/w-mem/agents/a1/a2a/message:stream, got no content "
              "type\n",
       .stream = true},
      {.name = "streamed: a successful reply that is no envelope",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::json(200, R"({"kind":"task"})"),
       .body = kHiBody,
       .status = 1,
       .err = "Error: stream message to agent `a1`\n\nCaused by:\n    unexpected response from "
              "{base}/api/v3/workspaces/w-mem/agents/a1/a2a/message:stream (expected Tessavorin "
              "API envelope with `success`",
       .err_is_prefix = true,
       .stream = true},
      {.name = "streamed: an A2A error document",
       .args = {"--text", "hi", "--stream", "--raw"},
       .reply = Reply::api_error(400, "", document),
       .body = kHiBody,
       .status = 1,
       .err = "Error: stream message to agent `a1`\n\nCaused by:\n    Task gone (EXPIRED)\n"
              "    HTTP 400 Bad Request\n",
       .err_is_prefix = true,
       .stream = true},
      {.name = "streamed: the reply printed as it comes",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::sse(
           {{Ms{0}, "data: {\"message\":{\"parts\":[{\"text\":\"Hi \"}]}}\n\n"
                    "data: {\"message\":{\"parts\":[{\"text\":\"there\"}]}}\n\n"}}),
       .body = kHiBody,
       .out = "Hi there\n",
       .stream = true},
  };
  run_send_cases(cases);
}

// A streamed reply's line and event are bounded like a JSON reply; a frame quoted in an error is
// cut like a reply body in a detail block. What was printed before the failure stays.
TEST(AgentSend, StreamLimits) {
  // The first event prints `Hel`, which must remain on stdout, with no newline, after the stream
  // later fails.
  const std::string first = "data: {\"message\":{\"parts\":[{\"text\":\"Hel\"}]}}\n\n";
  // Stream read failures list their causes numbered from 0; each case appends its own cause after
  // `1: `.
  const std::string read_failure =
      "Error: read agent reply stream\n\nCaused by:\n    0: failed to read event stream "
      "<response>\n    1: ";
  // A frame that is not JSON fails with the parser's message followed by the frame, quoted in its
  // cut form.
  const std::vector<SendCase> cases = {
      {.name = "a line past the limit",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::sse({{Ms{0}, first + sse_line_past_limit()}}),
       .body = kHiBody,
       .status = 1,
       .out = "Hel",
       .err = read_failure + kStreamLineLimitCause + "\n",
       .stream = true},
      {.name = "an event past the limit",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::sse({{Ms{0}, first + sse_event_past_limit()}}),
       .body = kHiBody,
       .status = 1,
       .out = "Hel",
       .err = read_failure + kStreamEventLimitCause + "\n",
       .stream = true},
      {.name = "a long frame that is not JSON is quoted cut",
       .args = {"--text", "hi", "--stream"},
       .reply = Reply::sse({{Ms{0}, first + "data: " + long_text_frame() + "\n\n"}}),
       .body = kHiBody,
       .status = 1,
       .out = "Hel",
       .err = "Error: read agent reply stream\n\nCaused by:\n    event stream sent a frame that "
              "is not JSON: expected value at line 1 column 1\n    " +
              long_text_frame_quoted() + "\n",
       .stream = true},
  };
  run_send_cases(cases);
}

// Checks that stop a send, in the order they run. A clash between the two parts sources comes
// first. A message file is read before its clash with --text is checked, so a missing file is
// reported first. Then a message is required. Parts must be a non-empty JSON array, with
// surrounding spaces allowed. The first part that is not an object is named counting from 0, so
// `[{},1,"x"]` reports part 1. Metadata must be a JSON object.
TEST(AgentSend, LocalChecksSendNothing) {
  // A member that a flag owns is refused in --metadata-json even when the flag is not given. It is
  // also refused when both set it. With several clashes, actorId is named before
  // readWriteProjectId, whatever order the JSON uses.
  const std::vector<SendCase> cases = {
      {.name = "both parts sources",
       .args = {"--message-json", "[{}]", "--message-file", "p.json"},
       .status = 1,
       .err = "Error: pass --message-json or --message-file, not both\n"},
      {.name = "a missing message file is reported before the clash with --text",
       .args = {"--text", "x", "--message-file", "nope.json"},
       .status = 1,
       .err = "Error: read message file nope.json\n\nCaused by:\n    No such file or directory\n"},
      {.name = "--text with --message-json",
       .args = {"--text", "x", "--message-json", "[]"},
       .status = 1,
       .err = "Error: --text and --message-json both set the message; pass only one\n"},
      {.name = "--text with a message file",
       .args = {"--message-file", "p.json", "--text", "x"},
       .status = 1,
       .err = "Error: --text and message file p.json both set the message; pass only one\n",
       .files = {{"p.json", "[{}]"}}},
      {.name = "no message",
       .args = {"--stream"},
       .status = 1,
       .err = "Error: a message is required: pass --text <TEXT>, or --message-json / "
              "--message-file for non-text parts\n"},
      {.name = "parts that are not JSON",
       .args = {"--message-json", "[{"},
       .status = 1,
       .err = "Error: parse JSON from --message-json\n\nCaused by:\n",
       .err_is_prefix = true},
      {.name = "parts that are not an array",
       .args = {"--message-file", "p.json"},
       .status = 1,
       .err = "Error: message file p.json must hold a JSON array of message parts\n"
              "example: [{\"text\": \"hello\"}]\n",
       .files = {{"p.json", R"({"text":"x"})"}}},
      {.name = "an empty array",
       .args = {"--message-json", " [ ] "},
       .status = 1,
       .err = "Error: --message-json holds an empty array; a message needs at least one part\n"},
      {.name = "the first part that is not an object",
       .args = {"--message-json", R"([{},1,"x"])"},
       .status = 1,
       .err = "Error: --message-json: part 1 must be a JSON object\n"},
      {.name = "metadata that is not JSON",
       .args = {"--text", "x", "--metadata-json", "{"},
       .status = 1,
       .err = "Error: parse JSON from --metadata-json\n\nCaused by:\n",
       .err_is_prefix = true},
      {.name = "metadata that is not an object",
       .args = {"--text", "x", "--metadata-json", "[1]"},
       .status = 1,
       .err = "Error: --metadata-json must hold a JSON object, e.g. {\"overrides\": {\"model\": "
              "\"...\"}}\n"},
      {.name = "a flag's member set both ways",
       .args = {"--text", "x", "--skip-memory", "--metadata-json", R"({"skipMemory":false})"},
       .status = 1,
       .err = "Error: `skipMemory` is set both by --skip-memory and in --metadata-json; pass only "
              "one\n"},
      {.name = "a flag's member set only in the metadata",
       .args = {"--text", "x", "--metadata-json", R"({"skipMemory":true})"},
       .status = 1,
       .err = "Error: set `skipMemory` with --skip-memory rather than in --metadata-json\n"},
      {.name = "the first of the four members is named",
       .args = {"--text", "x", "--actor", "a", "--project", "p", "--metadata-json",
                R"({"readWriteProjectId":"x","actorId":"y"})"},
       .status = 1,
       .err = "Error: `actorId` is set both by --actor and in --metadata-json; pass only one\n"},
      {.name = "read-only projects set both ways",
       .args = {"--text", "x", "--read-only-project", "r", "--metadata-json",
                R"({"readOnlyProjectIds":[]})"},
       .status = 1,
       .err = "Error: `readOnlyProjectIds` is set both by --read-only-project and in "
              "--metadata-json; pass only one\n"},
  };
  run_send_cases(cases);
}

}  // namespace
