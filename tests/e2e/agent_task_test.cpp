// `tessavorin agent task` against the fake service: the request of each subcommand, the
// printed replies and failures, and the event stream of `subscribe`, which is the reader that
// `agent send --stream` uses too: text as it arrives, the status line, the settle check.

#include <gtest/gtest.h>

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
using tessavorin::testing::Ms;
using tessavorin::testing::Reply;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::sse_event_past_limit;
using tessavorin::testing::sse_line_past_limit;
using Case = tessavorin::testing::FlowCase;
using Expected = tessavorin::testing::ExpectedRequest;

// Task collection of agent a1 in workspace w-mem, the workspace the cases resolve to when no
// --workspace is passed; the list case that passes `--workspace w2` spells its own path instead of
// using this constant.
const std::string kTasks = "/api/v3/workspaces/w-mem/agents/a1/a2a/tasks";
// The subscribe endpoint is the task path with `:subscribe` appended to the id segment, a method
// suffix on the same segment rather than a further path segment, so the id `t1` and the suffix
// stay together.
const std::string kSubscribe = kTasks + "/t1:subscribe";
// Expected value of the A2A-Extensions header on list, get and feedback; cancel and every
// subscribe_case expect that header absent instead (std::nullopt), so the CLI adds it only for
// some operations.
constexpr const char* kExtension = "extensions://task-feedback/v1";

// Builds the status line written to standard error once a stream ends, with two spaces between
// fields; for example status_line("TASK_STATE_COMPLETED") gives `task t1  context c1  state
// TASK_STATE_COMPLETED` plus a newline. Cases pass `?` for the id, context or state that the
// stream never carried.
std::string status_line(const std::string& state, const std::string& id = "t1",
                        const std::string& context = "c1") {
  return "task " + id + "  context " + context + "  state " + state + "\n";
}

// Error text for a stream that ended before the task settled; `state` is the last state seen, or
// `unknown` when the stream carried a task id but no state at all, as the case with a bare task
// shows. The message names the command that re-attaches to t1.
std::string closed_before(const std::string& state) {
  return "Error: the stream closed before task `t1` settled (last state: " + state +
         "); re-attach with `tessavorin agent task subscribe a1 t1`\n";
}

// Frames of a stream, as the data of one event each.
std::string event(const std::string& data) { return "data: " + data + "\n\n"; }

// Message or artifact body with a single text part; the text is spliced in without JSON escaping,
// so callers pass only text without quotes or backslashes. For example parts("x") gives
// {"parts":[{"text":"x"}]}.
std::string parts(const std::string& text) { return R"({"parts":[{"text":")" + text + "\"}]}"; }

// One SSE event holding a statusUpdate for task t1 in context c1. For example
// status_update("TASK_STATE_WORKING", "Hel") gives `data: ` followed by
// {"statusUpdate":{"taskId":"t1","contextId":"c1","status":{"state":"TASK_STATE_WORKING","message":{"parts":[{"text":"Hel"}]}}}}
// and a blank line.
std::string status_update(const std::string& state, const std::string& text = "") {
  std::string status = R"({"state":")" + state + "\"";
  // An empty text adds no message member at all, not a message with empty text, so such an update
  // changes only the state and contributes nothing to the printed reply.
  if (!text.empty()) status += R"(,"message":)" + parts(text);
  // The status string is still open here, so the three closing braces close status, statusUpdate
  // and the outer event object in that order.
  return event(R"({"statusUpdate":{"taskId":"t1","contextId":"c1","status":)" + status + "}}}");
}

// An artifactUpdate carries no status, so the reader keeps the previous state; the case with a
// working update followed by an artifact expects the status line to still report
// TASK_STATE_WORKING.
std::string artifact_update(const std::string& text) {
  return event(R"({"artifactUpdate":{"taskId":"t1","contextId":"c1","artifact":)" + parts(text) +
               "}}");
}

// A bare message frame with no task id, context or status; a stream made only of these prints its
// text and no status line, and exits 0 because no task was seen to settle.
std::string message(const std::string& text) { return event(R"({"message":)" + parts(text) + "}"); }

// `agent task subscribe a1 t1` (with more arguments) answered by one stream.
Case subscribe_case(std::string name, std::vector<std::string> extra, std::string stream, int status,
                    std::string out, std::string err) {
  // Fixed leading arguments; `extra`, such as --raw, is appended after the task id.
  std::vector<std::string> args = {"agent", "task", "subscribe", "a1", "t1"};
  args.insert(args.end(), extra.begin(), extra.end());
  // The stream is served as a single chunk at time zero, and the one expected request is a GET
  // that asks for text/event-stream and carries no A2A-Extensions header.
  return Case{.name = std::move(name),
              .args = std::move(args),
              .routes = {{"GET", kSubscribe, Reply::sse({{Ms{0}, std::move(stream)}})}},
              .requests = {{"GET", kSubscribe, "",
                            {{"accept", "text/event-stream"}, {"a2a-extensions", std::nullopt}}}},
              .status = status,
              .out = std::move(out),
              .err = std::move(err)};
}

// The case with only the head of its standard error checked.
Case err_prefix(Case c) {
  // Used for the case with a frame that is not JSON, whose message ends with a parser description
  // that the case does not pin.
  c.err_is_prefix = true;
  return c;
}

// Each case pins the exact method, path, query, body and A2A-Extensions header of a task
// subcommand, and the reply printed on standard output with two-space indentation and members
// sorted, so nextPageToken is printed before tasks.
TEST(AgentTask, RequestsAndOutput) {
  // 2000 repetitions of a two-byte sequence: 4000 bytes but 2000 characters, exactly the --comment
  // limit, and it must be accepted and sent unchanged. The Failures test refuses 2001 single-byte
  // characters, so the limit counts characters, not bytes.
  const std::string two_byte_comment = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "\xC3\xA9";
    return text;
  }();
  // The every-option case fixes the query order as contextId, status, pageSize, pageToken,
  // historyLength, statusTimestampAfter, includeArtifacts, whatever the flag order. A space
  // becomes `+`, while `&` and `:` are percent-encoded, and an empty --status is still sent as
  // `status=`. In get, the id `t/1 x` stays one segment as t%2F1%20x. Feedback puts rating before
  // comment in its body even when --comment is given first, and an empty comment is still sent.
  const std::vector<Case> cases = {
      {.name = "list with only the agent: no query, the extension header",
       .args = {"agent", "task", "list", "a1"},
       .routes = {{"GET", kTasks, Reply::json(200, R"({"tasks":[],"nextPageToken":"n"})")}},
       .requests = {{"GET", kTasks, "", {{"A2A-Extensions", kExtension}}}},
       .out = "{\n  \"nextPageToken\": \"n\",\n  \"tasks\": []\n}\n"},
      {.name = "list with every option, in the fixed order",
       .args = {"agent", "task", "list", "a1", "--artifacts", "--after", "2026-01-01T00:00:00Z",
                "--history-length", "0", "--page-token", "p&q", "--page-size", "10", "--status",
                "", "--context", "c 1", "--workspace", "w2"},
       .routes = {{"GET", "/api/v3/workspaces/w2/agents/a1/a2a/tasks", Reply::json(200, "{}")}},
       .requests = {{"GET",
                     "/api/v3/workspaces/w2/agents/a1/a2a/tasks?contextId=c+1&status=&pageSize=10"
                     "&pageToken=p%26q&historyLength=0&statusTimestampAfter=2026-01-01T00%3A00%3A"
                     "00Z&includeArtifacts=true",
                     "",
                     {{"A2A-Extensions", kExtension}}}},
       .out = "{}\n"},
      {.name = "get keeps a task id with a slash and a space in one segment",
       .args = {"agent", "task", "get", "a1", "t/1 x", "--history-length", "0"},
       .routes = {{"GET", kTasks + "/t%2F1%20x", Reply::json(200, R"({"id":"t/1 x"})")}},
       .requests = {{"GET", kTasks + "/t%2F1%20x?historyLength=0", "",
                     {{"A2A-Extensions", kExtension}}}},
       .out = "{\n  \"id\": \"t/1 x\"\n}\n"},
      {.name = "cancel posts an empty object without the extension header",
       .args = {"agent", "task", "cancel", "a1", "t1"},
       .routes = {{"POST", kTasks + "/t1:cancel", Reply::json(200, R"({"id":"t1"})")}},
       .requests = {{"POST", kTasks + "/t1:cancel", "{}", {{"A2A-Extensions", std::nullopt}}}},
       .out = "{\n  \"id\": \"t1\"\n}\n"},
      {.name = "feedback without a comment",
       .args = {"agent", "task", "feedback", "a1", "t1", "--rating", "down"},
       .routes = {{"POST", kTasks + "/t1:feedback", Reply::json(200, R"({"ok":true})")}},
       .requests = {{"POST", kTasks + "/t1:feedback", R"({"rating":"down"})",
                     {{"A2A-Extensions", kExtension}}}},
       .out = "{\n  \"ok\": true\n}\n"},
      {.name = "feedback with an empty comment",
       .args = {"agent", "task", "feedback", "a1", "t1", "--comment", "", "--rating", "up"},
       .routes = {{"POST", kTasks + "/t1:feedback", Reply::json(200, "null")}},
       .requests = {{"POST", kTasks + "/t1:feedback", R"({"rating":"up","comment":""})",
                     {{"A2A-Extensions", kExtension}}}},
       .out = "null\n"},
      {.name = "feedback with 2000 characters of two bytes each",
       .args = {"agent", "task", "feedback", "a1", "t1", "--rating", "up", "--comment",
                two_byte_comment},
       .routes = {{"POST", kTasks + "/t1:feedback", Reply::json(200, "{}")}},
       .requests = {{"POST", kTasks + "/t1:feedback",
                     R"({"rating":"up","comment":")" + two_byte_comment + "\"}",
                     {{"A2A-Extensions", kExtension}}}},
       .out = "{}\n"},
  };
  run_flow_cases(cases);
}

// Failures before any request, such as the comment length check and the path guard, have no routes
// or requests. Service failures print `Error: <operation>` and `Caused by:` followed by the
// message, a reason in parentheses and the code in brackets; cases with err_is_prefix leave the
// HTTP status line and anything after it unchecked.
TEST(AgentTask, Failures) {
  // Its details hold an empty object and a blank reason before EXPIRED, and the expected text
  // `Task gone (EXPIRED)` shows that the first two add nothing to the rendered message.
  const std::string document =
      R"({"error":{"message":"Task gone","details":[{},{"reason":" "},{"reason":"EXPIRED"}]}})";
  // The path guard refuses the ids `.`, `..` and the empty string before anything is sent, since
  // such a segment would address the collection or its parent; the error quotes the path that
  // would have been requested. The envelope case fails because the reply is application/json
  // rather than an event stream.
  const std::vector<Case> cases = {
      {.name = "a comment over the limit is refused before anything is sent",
       .args = {"agent", "task", "feedback", "a1", "t1", "--rating", "up", "--comment",
                std::string(2001, 'x')},
       .status = 1,
       .err = "Error: --comment is 2001 characters; the limit is 2000\n"},
      {.name = "get of the task `..` is refused by the path guard",
       .args = {"agent", "task", "get", "a1", ".."},
       .status = 1,
       .err = "Error: get task `..` of agent `a1`\n\nCaused by:\n    refusing to request "
              "`/api/v3/workspaces/w-mem/agents/a1/a2a/tasks/..`: an id is empty, `.` or `..`, "
              "which would address a different resource\n"},
      {.name = "an operation on the task `.` is refused too",
       .args = {"agent", "task", "cancel", "a1", "."},
       .status = 1,
       .err = "Error: cancel task `.` of agent `a1`\n\nCaused by:\n    refusing to request "
              "`/api/v3/workspaces/w-mem/agents/a1/a2a/tasks/.`: an id is empty, `.` or `..`, "
              "which would address a different resource\n"},
      {.name = "and on an empty task id",
       .args = {"agent", "task", "subscribe", "a1", ""},
       .status = 1,
       .err = "Error: subscribe to task `` of agent `a1`\n\nCaused by:\n    refusing to request "
              "`/api/v3/workspaces/w-mem/agents/a1/a2a/tasks/`: an id is empty, `.` or `..`, "
              "which would address a different resource\n"},
      {.name = "an A2A error document is rendered under the operation",
       .args = {"agent", "task", "get", "a1", "t1"},
       .routes = {{"GET", kTasks + "/t1", Reply::api_error(404, "NOT_FOUND", document)}},
       .requests = {{"GET", kTasks + "/t1", "", {{"A2A-Extensions", kExtension}}}},
       .status = 1,
       .err = "Error: get task `t1` of agent `a1`\n\nCaused by:\n    Task gone (EXPIRED) "
              "[NOT_FOUND]\n    HTTP 404 Not Found\n",
       .err_is_prefix = true},
      {.name = "list names the agent",
       .args = {"agent", "task", "list", "a1"},
       .routes = {{"GET", kTasks, Reply::api_error(403, "FORBIDDEN", "not bound")}},
       .requests = {{"GET", kTasks, "", {{"A2A-Extensions", kExtension}}}},
       .status = 1,
       .err = "Error: list tasks of agent `a1`\n\nCaused by:\n",
       .err_is_prefix = true},
      {.name = "feedback names the task and the agent",
       .args = {"agent", "task", "feedback", "a1", "t1", "--rating", "up"},
       .routes = {{"POST", kTasks + "/t1:feedback", Reply::api_error(409, "DONE", document)}},
       .requests = {{"POST", kTasks + "/t1:feedback", R"({"rating":"up"})",
                     {{"A2A-Extensions", kExtension}}}},
       .status = 1,
       .err = "Error: rate task `t1` of agent `a1`\n\nCaused by:\n    Task gone (EXPIRED) [DONE]\n",
       .err_is_prefix = true},
      {.name = "subscribe answered by an envelope",
       .args = {"agent", "task", "subscribe", "a1", "t1"},
       .routes = {{"GET", kSubscribe, Reply::envelope_text("{}")}},
       .requests = {{"GET", kSubscribe, ""}},
       .status = 1,
       .err = "Error: subscribe to task `t1` of agent `a1`\n\nCaused by:\n    expected a "
              "text/event-stream from {base}" + kSubscribe + ", got application/json\n"},
      {.name = "subscribe answered by an A2A error document",
       .args = {"agent", "task", "subscribe", "a1", "t1", "--raw"},
       .routes = {{"GET", kSubscribe, Reply::api_error(404, "NOT_FOUND", document)}},
       .requests = {{"GET", kSubscribe, ""}},
       .status = 1,
       .err = "Error: subscribe to task `t1` of agent `a1`\n\nCaused by:\n    Task gone (EXPIRED) "
              "[NOT_FOUND]\n",
       .err_is_prefix = true},
  };
  run_flow_cases(cases);
}

// Reply text comes from status messages when there are any, otherwise from artifact text printed
// at the end, and message frames add to it: Hel and lo give Hello, artifacts a and b give ab, but
// status x with artifact art gives only x. Afterwards the status line goes to standard error. Here
// COMPLETED and INPUT_REQUIRED exit 0, the latter with a hint for replying, while REJECTED and a
// stream that stops at WORKING exit 1.
TEST(AgentTaskSubscribe, ReplyTextStatusAndSettling) {
  const std::string completed = status_line("TASK_STATE_COMPLETED");
  // A task member that is not an object gives `?` for all three fields yet exits 0, like a
  // message-only stream, whereas a task with an id but no state exits 1. The CRLF case mixes
  // comment lines, events without data and a data field split over two lines that are joined
  // before parsing; its last event has no closing blank line but its text still counts. In raw
  // mode each frame is printed compact, with members sorted and 1.50 written as 1.5.
  const std::vector<Case> cases = {
      subscribe_case("status messages build the text; the last state is reported", {},
                     status_update("TASK_STATE_WORKING", "Hel") +
                         status_update("TASK_STATE_WORKING", "lo") +
                         status_update("TASK_STATE_COMPLETED"),
                     0, "Hello\n", completed),
      subscribe_case("artifact text only at the end", {},
                     artifact_update("a") + artifact_update("b") +
                         status_update("TASK_STATE_COMPLETED"),
                     0, "ab\n", completed),
      subscribe_case("status text wins over artifact text", {},
                     status_update("TASK_STATE_WORKING", "x") + artifact_update("art") +
                         status_update("TASK_STATE_COMPLETED"),
                     0, "x\n", completed),
      subscribe_case("an update without a status keeps the last state; still running fails", {},
                     status_update("TASK_STATE_WORKING") + artifact_update("art"), 1, "art\n",
                     status_line("TASK_STATE_WORKING") + closed_before("TASK_STATE_WORKING")),
      subscribe_case("a task id without any state", {}, event(R"({"task":{"id":"t1"}})"), 1, "",
                     status_line("?", "t1", "?") + closed_before("unknown")),
      subscribe_case("message frames alone: no task, no status line", {},
                     message("a") + message("b"), 0, "ab\n", ""),
      subscribe_case("a task that needs input settles for now", {},
                     event(R"({"task":{"id":"t1","contextId":"c1","status":{"state":)"
                           R"("TASK_STATE_SUBMITTED"}}})") +
                         status_update("TASK_STATE_INPUT_REQUIRED", "Which?"),
                     0, "Which?\n",
                     status_line("TASK_STATE_INPUT_REQUIRED") +
                         "the agent needs more input; reply with --task t1 --context c1\n"),
      subscribe_case("a rejected task fails after its text and status line", {},
                     status_update("TASK_STATE_REJECTED", "no"), 1, "no\n",
                     status_line("TASK_STATE_REJECTED") +
                         "Error: task `t1` ended in TASK_STATE_REJECTED\n"),
      subscribe_case("a settled state does not stop the reading", {},
                     status_update("TASK_STATE_COMPLETED", "done") + message(" and more"), 0,
                     "done and more\n", completed),
      subscribe_case("a task that is not an object", {}, event(R"({"task":"odd"})"), 0, "",
                     status_line("?", "?", "?")),
      subscribe_case("CRLF lines, comments, events without data and data over several lines", {},
                     ": keep-alive\r\n\r\nevent: ping\r\n\r\nevent: update\r\ndata: {\"message\":"
                     "\r\ndata: " + parts("x") + "}\r\n\r\ndata: " +
                         R"({"message":{"parts":[{"text":"y"}]}})",
                     0, "xy\n", ""),
      err_prefix(subscribe_case(
          "a frame that is not JSON ends the command; earlier text stays", {},
          message("a") + event("not json") + message("b"), 1, "a",
          "Error: read agent reply stream\n\nCaused by:\n    event stream sent a frame that is "
          "not JSON: ")),
      subscribe_case("raw: one compact line per frame, members sorted, nothing on stderr",
                     {"--raw"},
                     event(R"({"zz":1,"a":[1.50,{"y":null,"x":"\u00e9"}]})") +
                         status_update("TASK_STATE_COMPLETED", "t") + message("m"),
                     0,
                     R"({"a":[1.5,{"x":"é","y":null}],"zz":1})"
                     "\n"
                     R"({"statusUpdate":{"contextId":"c1","status":{"message":{"parts":[{"text":"t"}]},)"
                     R"("state":"TASK_STATE_COMPLETED"},"taskId":"t1"}})"
                     "\n"
                     R"({"message":{"parts":[{"text":"m"}]}})"
                     "\n",
                     ""),
      subscribe_case("raw still checks that the task settled", {"--raw"},
                     status_update("TASK_STATE_WORKING"), 1,
                     R"({"statusUpdate":{"contextId":"c1","status":{"state":"TASK_STATE_WORKING"},)"
                     R"("taskId":"t1"}})"
                     "\n",
                     closed_before("TASK_STATE_WORKING")),
  };
  run_flow_cases(cases);
}

// A line or an event past the limit of a JSON reply ends the command at once; the text printed
// before it stays.
TEST(AgentTaskSubscribe, StreamLimits) {
  // Shared head of the read error; the cause chain is numbered (0:, 1:) because it has two levels,
  // and the second level is the limit cause that each case appends.
  const std::string read_failure =
      "Error: read agent reply stream\n\nCaused by:\n    0: failed to read event stream "
      "<response>\n    1: ";
  // A working update with the text `par` comes before the oversized input, so `par` is expected on
  // standard output without a newline; in these cases the final newline is written only when a
  // stream ends normally.
  const std::string working = status_update("TASK_STATE_WORKING", "par");
  // Only the event case uses --raw, where the frame before the limit has already been printed as a
  // whole line with its newline.
  run_flow_cases({
      subscribe_case("a line past the limit", {}, working + sse_line_past_limit(), 1, "par",
                     read_failure + kStreamLineLimitCause + "\n"),
      subscribe_case("an event past the limit", {"--raw"}, working + sse_event_past_limit(), 1,
                     R"({"statusUpdate":{"contextId":"c1","status":{"message":{"parts":)"
                     R"([{"text":"par"}]},"state":"TASK_STATE_WORKING"},"taskId":"t1"}})"
                     "\n",
                     read_failure + kStreamEventLimitCause + "\n"),
  });
}

// Runs `agent task subscribe a1 t1` (plus `extra`) against a stream whose second chunk comes
// three seconds after the first, and checks that `first` is on standard output while the service
// is still holding the rest back; then the whole output must be `all`.
void expect_first_output_before_next_chunk(const std::vector<std::string>& extra,
                                           const std::string& first, const std::string& all) {
  FakeService service;
  // The second chunk is held for 3000 ms, long enough that seeing `first` while the command is
  // still running shows output is written per event rather than held until the stream ends.
  service.on("GET", kSubscribe,
             Reply::sse({{Ms{0}, status_update("TASK_STATE_WORKING", "first")},
                         {Ms{3000}, status_update("TASK_STATE_COMPLETED", " last")}}));
  Cli cli;
  // The login remembers w-mem, the workspace in kSubscribe, so no --workspace is needed.
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  std::vector<std::string> args = {"agent", "task", "subscribe", "a1", "t1"};
  args.insert(args.end(), extra.begin(), extra.end());
  // `first` must be the output watched for, and running_then must hold, meaning the command had
  // not exited when that output appeared; the final status and full output are checked after it
  // exits.
  const auto run = cli.run_watching(args, first);
  EXPECT_EQ(run.first, first);
  EXPECT_TRUE(run.running_then) << "the command ended before the last chunk";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, all);
}

// Plain mode prints `first` with no newline while the stream is open, then ` last` and the closing
// newline, giving `first last\n` in all.
TEST(AgentTaskSubscribe, FirstTextBeforeTheNextChunk) {
  expect_first_output_before_next_chunk({}, "first", "first last\n");
}

// Raw mode prints each frame as its own compact line as soon as it arrives, so the output waited
// for is a whole line including its newline.
TEST(AgentTaskSubscribe, FirstRawLineBeforeTheNextChunk) {
  const std::string line1 =
      R"({"statusUpdate":{"contextId":"c1","status":{"message":{"parts":[{"text":"first"}]},)"
      R"("state":"TASK_STATE_WORKING"},"taskId":"t1"}})"
      "\n";
  const std::string line2 =
      R"({"statusUpdate":{"contextId":"c1","status":{"message":{"parts":[{"text":" last"}]},)"
      R"("state":"TASK_STATE_COMPLETED"},"taskId":"t1"}})"
      "\n";
  expect_first_output_before_next_chunk({"--raw"}, line1, line1 + line2);
}

// A connection lost in the middle of the stream is a read failure; the text printed before it
// stays printed.
TEST(AgentTaskSubscribe, StreamCutShort) {
  // One working update with the text par, after which the reply is marked cut so that the
  // connection drops instead of the stream ending normally.
  Reply cut = Reply::sse({{Ms{0}, status_update("TASK_STATE_WORKING", "par")}});
  cut.cut = true;
  // Only the head of standard error is pinned; the cause after `Caused by:` is left unchecked,
  // while `par` must remain on standard output.
  const std::vector<Case> cases = {
      {.name = "a stream cut short",
       .args = {"agent", "task", "subscribe", "a1", "t1"},
       .routes = {{"GET", kSubscribe, cut}},
       .requests = {{"GET", kSubscribe, ""}},
       .status = 1,
       .out = "par",
       .err = "Error: read agent reply stream\n\nCaused by:\n",
       .err_is_prefix = true},
  };
  run_flow_cases(cases);
}

}  // namespace
