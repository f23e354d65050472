// The agent-to-agent pieces that need no service: rendering of A2A error documents, reading
// stream frames and tracking their task, the status line, end states, and the message body.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/agents/a2a/error.hpp"
#include "api/agents/a2a/message.hpp"
#include "api/agents/a2a/stream.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Json;

// Returns the message of an Api error, or a marker text for any other kind, so a wrong error kind
// shows up as a mismatch in the assertion.
std::string api_message(const CoreError& error) {
  const auto* api = error.get<core_error::Api>();
  return api ? api->message : "<not Api>";
}

// render_a2a_error rewrites an Api message only when the trimmed message is one A2A error
// document, optionally followed right away by a " [CODE]" suffix and further lines. The new text
// is the error message, or "A2A request failed" when that is absent, null or blank, plus "
// (reason)" from the first detail whose reason is not blank. Anything it cannot read as such a
// document leaves the message as it was.
TEST(RenderA2aError, Table) {
  const std::string doc = R"({"error":{"message":"boom"}})";
  struct Case {
    std::string name;
    std::string message;
    std::string want;  // the rendered message
  };
  // The cases show which inputs count as a document. Unknown members are skipped even when
  // repeated, but a repeated known member, a repeated error, a null error, null details, a text
  // detail or a number message all leave the message unchanged. The array forms are read by
  // position, message then details, and each detail's first entry is its reason. Message and
  // reason keep their own spaces, so " spaced " and " r " give " spaced  ( r )".
  const std::vector<Case> cases = {
      {"not JSON", "request failed with status 502", "request failed with status 502"},
      {"a document, the code suffix and the detail",
       doc + " [BAD_REQUEST]\nHTTP 400 Bad Request\n{\"x\":1}",
       "boom [BAD_REQUEST]\nHTTP 400 Bad Request\n{\"x\":1}"},
      {"only a document", doc, "boom"},
      {"a document and a line feed", doc + "\n", "boom\n"},
      {"an empty error object", R"({"error":{}})", "A2A request failed"},
      {"a blank message", R"({"error":{"message":"  "}})", "A2A request failed"},
      {"a null message and no details", R"({"error":{"message":null,"details":[]}})",
       "A2A request failed"},
      {"the first usable reason only",
       R"({"error":{"message":"x","details":[{},{"reason":" "},{"reason":"quota"},)"
       R"({"reason":"other"}]}})",
       "x (quota)"},
      {"a blank message with a reason", R"({"error":{"details":[{"reason":"r"}]}})",
       "A2A request failed (r)"},
      {"message and reason keep their spaces",
       R"({"error":{"message":" spaced ","details":[{"reason":" r "}]}})", " spaced  ( r )"},
      {"members of other names are skipped, repeats of them too",
       R"({"x":1,"x":2,"error":{"y":[],"message":"m","details":[{"reason":"r","z":{}}]}})",
       "m (r)"},
      {"the array forms", R"([["m",[["r"]]]])", "m (r)"},
      {"an array form with the defaults", R"([[]])", "A2A request failed"},
      {"white space around the document", "  " + doc + " \t", "boom"},
      {"null details are no document", R"({"error":{"message":"m","details":null}})",
       R"({"error":{"message":"m","details":null}})"},
      {"a detail that is text is no document", R"({"error":{"details":["r"]}})",
       R"({"error":{"details":["r"]}})"},
      {"a message member without error", R"({"message":"m"})", R"({"message":"m"})"},
      {"a null error", R"({"error":null})", R"({"error":null})"},
      {"a message that is a number", R"({"error":{"message":5}})", R"({"error":{"message":5}})"},
      {"a known member twice", R"({"error":{"message":"a","message":"b"}})",
       R"({"error":{"message":"a","message":"b"}})"},
      {"error twice", R"({"error":{},"error":{}})", R"({"error":{},"error":{}})"},
      {"an array longer than the members", R"([{},1])", R"([{},1])"},
      {"other text after the document", doc + " trailing", doc + " trailing"},
      {"a bracket with nothing after it", doc + " [", doc + " ["},
      {"a suffix not right after the document", doc + " x [C]", doc + " x [C]"},
      {"a document over several lines", "{\n\"error\":{}}", "{\n\"error\":{}}"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case passes the same api code, so the check below shows the code survives the rewrite.
    const CoreError rendered =
        render_a2a_error(core_error::Api{c.message, std::string("CODE")});
    EXPECT_EQ(api_message(rendered), c.want);
    // The code stays "CODE" whether or not the message was rewritten.
    EXPECT_EQ(*rendered.api_code(), std::optional<std::string>("CODE"));
  }
}

// Errors other than Api come back unchanged, checked through their diagnostic text. An Api error
// without a code still has its message rendered and keeps the code absent.
TEST(RenderA2aError, OtherErrorsAndMissingCodesPassThrough) {
  const CoreError connect = core_error::Http{HttpFailure{HttpFailure::Kind::Connect, "refused", {}}};
  EXPECT_EQ(render_a2a_error(connect).diagnostic(), connect.diagnostic());
  const CoreError no_code = render_a2a_error(core_error::Api{R"({"error":{}})", std::nullopt});
  EXPECT_EQ(api_message(no_code), "A2A request failed");
  EXPECT_EQ(*no_code.api_code(), std::nullopt);
}

// read_a2a_frame takes one parsed stream frame. A task member wins over statusUpdate, even when it
// is null, and then its value is the view as sent. A statusUpdate view renames taskId to id, keeps
// contextId and status and drops final. An artifactUpdate view keeps only the id, and its part
// texts go to artifact_text. reply_text joins the string text of message parts and skips parts
// that are not objects or whose text is not a string, which is how "a", 1, "b" and "b" give "ab".
// An update that is not an object gives an empty view, and a plain message gives no view.
TEST(A2aFrames, WhatEachFrameBrings) {
  struct Case {
    std::string name;
    std::string frame;
    // The view's compact dump, or nullopt when the frame carries no task view.
    std::optional<std::string> view;  // compact
    std::string reply_text;
    std::string artifact_text;
  };
  const std::vector<Case> cases = {
      {"a task", R"({"task":{"id":"t","x":1},"message":{"parts":[{"text":"m"}]}})",
       R"({"id":"t","x":1})", "m", ""},
      {"a status update",
       R"({"statusUpdate":{"taskId":"t","contextId":"c","final":true,"status":{"state":"S",)"
       R"("message":{"parts":[{"text":"a"},{"text":1},"b",{"text":"b"}]}}}})",
       R"({"id":"t","contextId":"c","status":{"message":{"parts":[{"text":"a"},{"text":1},"b",)"
       R"({"text":"b"}]},"state":"S"}})",
       "ab", ""},
      {"an artifact update", R"({"artifactUpdate":{"taskId":"t","artifact":{"parts":[{"text":"x"}]}}})",
       R"({"id":"t"})", "", "x"},
      {"a task comes first", R"({"statusUpdate":{"taskId":"s"},"task":null})", "null", "", ""},
      {"an update that is not an object", R"({"statusUpdate":[1]})", "{}", "", ""},
      {"a message", R"({"message":{"parts":[{"text":"hi"}]}})", std::nullopt, "hi", ""},
      {"not an object", R"([{"task":{}}])", std::nullopt, "", ""},
      {"parts that are not an array", R"({"message":{"parts":{"text":"x"}}})", std::nullopt, "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = read_a2a_frame(*record::parse_json(c.frame));
    // Asserting here keeps the dereference below from running when the frame has no view.
    ASSERT_EQ(frame.task_view.has_value(), c.view.has_value());
    if (c.view) {
      EXPECT_EQ(frame.task_view->dump(), *c.view);
    }
    EXPECT_EQ(frame.reply_text, c.reply_text);
    EXPECT_EQ(frame.artifact_text, c.artifact_text);
  }
}

// "ag" is the agent id, which the re-attach hint in the error text names; success prints "ok".
std::string settled_message(const A2aTaskTracker& tracker) {
  const auto settled = tracker.settled("ag");
  return settled ? "ok" : api_message(settled.error());
}

// The tracker keeps the last view tracked and fills in what that view leaves out. A later view
// without a status keeps the tracked state, which the final view then carries, with members
// sorted. A later view without an id keeps the id for the error text but does not add it to the
// final view. The final view's status holds only the state, so the extra "x" member is gone.
// Completed and input-required states settle, while failed, canceled and rejected end in an error.
// Any other state with an id means the stream closed early, and a state that is not a string reads
// as "unknown". A state with no id settles, and a last view that is not an object becomes the
// final view as it is.
TEST(A2aTaskTracker, SettlingAndTheFinalView) {
  struct Case {
    std::string name;
    std::vector<std::string> views;
    std::string settled;
    std::string final_view;
  };
  // The fixed text around the last state in the stream-closed error.
  const std::string closed = "the stream closed before task `t` settled (last state: ";
  const std::string reattach = "); re-attach with `tessavorin agent task subscribe ag t`";
  const std::vector<Case> cases = {
      {"nothing tracked", {}, "ok", "null"},
      {"completed", {R"({"id":"t","status":{"state":"TASK_STATE_COMPLETED"}})"}, "ok",
       R"({"id":"t","status":{"state":"TASK_STATE_COMPLETED"}})"},
      {"input required", {R"({"id":"t","status":{"state":"TASK_STATE_INPUT_REQUIRED"}})"}, "ok",
       R"({"id":"t","status":{"state":"TASK_STATE_INPUT_REQUIRED"}})"},
      {"failed", {R"({"id":"t","status":{"state":"TASK_STATE_FAILED"}})"},
       "task `t` ended in TASK_STATE_FAILED",
       R"({"id":"t","status":{"state":"TASK_STATE_FAILED"}})"},
      {"canceled", {R"({"id":"t","status":{"state":"TASK_STATE_CANCELED"}})"},
       "task `t` ended in TASK_STATE_CANCELED",
       R"({"id":"t","status":{"state":"TASK_STATE_CANCELED"}})"},
      {"the last state, not the first",
       {R"({"id":"t","status":{"state":"TASK_STATE_COMPLETED"}})",
        R"({"id":"t","status":{"state":"TASK_STATE_WORKING","x":1}})"},
       closed + "TASK_STATE_WORKING" + reattach,
       R"({"id":"t","status":{"state":"TASK_STATE_WORKING"}})"},
      {"a later view without a status keeps the state",
       {R"({"id":"t","status":{"state":"TASK_STATE_WORKING"}})", R"({"id":"t","contextId":"c"})"},
       closed + "TASK_STATE_WORKING" + reattach,
       R"({"contextId":"c","id":"t","status":{"state":"TASK_STATE_WORKING"}})"},
      {"a later view without an id keeps the id",
       {R"({"id":"t"})", R"({"status":{"state":"TASK_STATE_REJECTED"}})"},
       "task `t` ended in TASK_STATE_REJECTED", R"({"status":{"state":"TASK_STATE_REJECTED"}})"},
      {"an id and no state", {R"({"id":"t","status":{"state":7}})"}, closed + "unknown" + reattach,
       R"({"id":"t","status":{"state":7}})"},
      {"a state without an id settles", {R"({"status":{"state":"TASK_STATE_WORKING"}})"}, "ok",
       R"({"status":{"state":"TASK_STATE_WORKING"}})"},
      {"a last view that is not an object",
       {R"({"id":"t","status":{"state":"TASK_STATE_COMPLETED"}})", R"("x")"}, "ok", R"("x")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    A2aTaskTracker tracker;
    for (const auto& view : c.views) tracker.track(*record::parse_json(view));
    // has_view is true once anything was tracked, even a view that is not an object.
    EXPECT_EQ(tracker.has_view(), !c.views.empty());
    EXPECT_EQ(settled_message(tracker), c.settled);
    EXPECT_EQ(tracker.final_view().dump(), c.final_view);
  }
}

// The status line shows id, context and state, using "?" for any of them that is absent or not a
// string. Input-required adds a second line naming the task and context to reply to.
TEST(A2aTaskStatus, LineAndHint) {
  EXPECT_EQ(task_status_text(*record::parse_json(
                R"({"id":"t","contextId":"c","status":{"state":"TASK_STATE_WORKING"}})")),
            "task t  context c  state TASK_STATE_WORKING\n");
  EXPECT_EQ(task_status_text(*record::parse_json(
                R"({"id":"t","contextId":"c","status":{"state":"TASK_STATE_INPUT_REQUIRED"}})")),
            "task t  context c  state TASK_STATE_INPUT_REQUIRED\n"
            "the agent needs more input; reply with --task t --context c\n");
  // A view that is not an object gives "?" for all three.
  EXPECT_EQ(task_status_text(*record::parse_json(R"(["t"])")), "task ?  context ?  state ?\n");
  EXPECT_EQ(task_status_text(*record::parse_json(R"({"id":1,"contextId":null,"status":"x"})")),
            "task ?  context ?  state ?\n");
}

// Only the exact upper-case FAILED, CANCELED and REJECTED states are errors; an absent state, a
// lower-case name or any other state passes. An absent id prints as "?" in the error.
TEST(A2aTaskStatus, TerminalStates) {
  struct Case {
    std::optional<std::string_view> state;
    std::optional<std::string_view> id;
    std::string want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "t", "ok"},
      {"TASK_STATE_COMPLETED", "t", "ok"},
      {"TASK_STATE_WORKING", "t", "ok"},
      {"task_state_failed", "t", "ok"},
      {"TASK_STATE_FAILED", std::nullopt, "task `?` ended in TASK_STATE_FAILED"},
      {"TASK_STATE_CANCELED", "t", "task `t` ended in TASK_STATE_CANCELED"},
      {"TASK_STATE_REJECTED", "t", "task `t` ended in TASK_STATE_REJECTED"},
  };
  for (const auto& c : cases) {
    const auto result = check_task_terminal_state(c.state, c.id);
    EXPECT_EQ(result ? "ok" : api_message(result.error()), c.want);
  }
}

// The send body has a fixed member order: message with role, messageId, parts and then taskId or
// contextId, followed by configuration and then metadata. Objects inside parts and inside the
// metadata extras are sorted by key. The memory metadata sits under "tessavorin", with
// readWriteProjectId and skipMemory first, then the sorted extras, a null member kept.
TEST(A2aSendBody, FixedMemberOrder) {
  A2aSendRequest request;
  request.message.message_id = "m";
  request.message.parts = {*record::parse_json(R"({"z":1,"a":2})")};
  request.message.task_id = "t";
  // The first configuration member is absent here, so returnImmediately is left out and only
  // historyLength is written.
  request.configuration = A2aSendConfiguration{std::nullopt, 4294967295u};
  A2aMemoryMetadata memory;
  memory.skip_memory = true;
  memory.read_write_project_id = "p";
  memory.extras = *record::parse_json(R"({"b":{"y":1,"x":2},"a":null})");
  request.metadata = memory;
  EXPECT_EQ(a2a_send_body(request).dump(),
            R"({"message":{"role":"ROLE_USER","messageId":"m","parts":[{"a":2,"z":1}],)"
            R"("taskId":"t"},"configuration":{"historyLength":4294967295},)"
            R"("metadata":{"tessavorin":{"readWriteProjectId":"p","skipMemory":true,"a":null,)"
            R"("b":{"x":2,"y":1}}}})");

  // The second body shows returnImmediately before historyLength, a zero historyLength still
  // written, metadata dropped once reset, and contextId written in place of taskId.
  request.configuration = A2aSendConfiguration{true, 0u};
  request.metadata.reset();
  request.message.task_id.reset();
  request.message.context_id = "c";
  EXPECT_EQ(a2a_send_body(request).dump(),
            R"({"message":{"role":"ROLE_USER","messageId":"m","parts":[{"a":2,"z":1}],)"
            R"("contextId":"c"},"configuration":{"returnImmediately":true,"historyLength":0}})");
}

TEST(A2aSendBody, MessageIdsCountUp) {
  // The three groups are read back as numbers to compare two ids taken in a row.
  const std::regex form(R"(cli-([0-9]+)-([0-9]+)-([0-9]+))");
  std::smatch first, second;
  const std::string a = next_message_id();
  const std::string b = next_message_id();
  ASSERT_TRUE(std::regex_match(a, first, form)) << a;
  ASSERT_TRUE(std::regex_match(b, second, form)) << b;
  // Two ids taken in a row share the middle group.
  EXPECT_EQ(first[2], second[2]);
  // The last group grows by exactly one from one call to the next.
  EXPECT_EQ(std::stoull(second[3]), std::stoull(first[3]) + 1);
  // The first group may stay the same or grow, but never shrinks.
  EXPECT_LE(std::stoull(first[1]), std::stoull(second[1]));
}

}  // namespace
