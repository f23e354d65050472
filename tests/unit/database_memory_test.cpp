// Database memories: the page record with its lenient total, and the reading of drafted
// instructions (where a draft is found, which frames report errors, and the request's own time
// limit).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/database_memories/database_memories.hpp"
#include "api/database_memories/instruction_draft.hpp"
#include "client/api_client.hpp"
#include "client/request.hpp"
#include "client/send.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/record_cases.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using record::Json;
using testing::FakeService;
using testing::RecordCase;
using testing::Reply;

// A page's total is read from an integer, or from text holding one with blanks around it and a
// single sign. Every other form is dropped instead of failing the page: a fraction, a word, a lone
// or doubled sign, 9223372036854775808 (one past the i64 maximum), a boolean, an array. items
// defaults to empty and is written first. A null continuation_token and unknown page members
// vanish, yet an item keeps its unknown members after its declared id. In these rows only a null
// items and a non-text status fail; a memory keeps error of any type and an unknown null, and
// drops a null created_by.
TEST(DatabaseMemoryRecords, PageReadsTotalLeniently) {
  const auto& page = kDatabaseMemoryList;
  testing::run_record_cases({
      {"integer", page, R"({"total":3})", R"({"items":[],"total":3})"},
      {"text", page, R"({"total":"42"})", R"({"items":[],"total":42})"},
      {"text with blanks and a sign", page, R"({"total":" -3 "})", R"({"items":[],"total":-3})"},
      {"plus sign", page, R"({"total":"+7"})", R"({"items":[],"total":7})"},
      {"fraction", page, R"({"total":4.5})", R"({"items":[]})"},
      {"text fraction", page, R"({"total":"4.5"})", R"({"items":[]})"},
      {"other text", page, R"({"total":"abc"})", R"({"items":[]})"},
      {"sign alone", page, R"({"total":"-"})", R"({"items":[]})"},
      {"two signs", page, R"({"total":"+-1"})", R"({"items":[]})"},
      {"beyond i64", page, R"({"total":9223372036854775808})", R"({"items":[]})"},
      {"boolean", page, R"({"total":true})", R"({"items":[]})"},
      {"array", page, R"({"total":[1]})", R"({"items":[]})"},
      {"null token left out, other members dropped", page,
       R"({"continuation_token":null,"next":1,"items":[{"b":1,"id":"x"}]})",
       R"({"items":[{"id":"x","b":1}]})"},
      {"token kept after total", page, R"({"continuation_token":"c","total":1})",
       R"({"items":[],"total":1,"continuation_token":"c"})"},
      {"items null", page, R"({"items":null})", "", "invalid type: null, expected a sequence"},
      {"status not a text", kDatabaseMemory, R"({"status":1})", "",
       "invalid type: integer `1`, expected a string"},
      {"error of any kind, null left out", kDatabaseMemory,
       R"({"error":[1],"created_by":null,"z":null})", R"({"error":[1],"z":null})"},
  });
}

// One row. draft holds the expected compact dump, or none for no draft. A non-empty error switches
// the row to expect a failure with exactly that message.
struct DraftCase {
  std::string name;
  std::string value;
  std::optional<std::string> draft;  // compact; none: no draft
  std::string error = {};            // when not empty: the failure's message
};

// When the value's data member is an object, only it is searched, and the outer instruction is
// ignored even if data lacks one. Data of any other type, null included, stays as an ordinary
// member. A draft needs instruction as text (empty is allowed) and is written with instruction
// first and the rest sorted, so z,a becomes a,z. An instruction of the wrong type is an error that
// quotes the whole value after a newline. Non-objects and missing instructions simply give no
// draft.
TEST(InstructionDraft, IsFoundInTheValueOrItsDataObject) {
  const std::vector<DraftCase> cases = {
      {"a draft with extras sorted", R"({"z":1,"instruction":"i","a":[2]})",
       R"({"instruction":"i","a":[2],"z":1})"},
      {"inside data, the outer members left", R"({"data":{"instruction":"i","t":1},"m":2})",
       R"({"instruction":"i","t":1})"},
      {"data without instruction hides the outer one", R"({"instruction":"i","data":{"x":1}})",
       std::nullopt},
      {"an empty data object hides the outer one", R"({"instruction":"i","data":{}})",
       std::nullopt},
      {"data that is not an object is an extra", R"({"instruction":"i","data":[1]})",
       R"({"instruction":"i","data":[1]})"},
      {"data null is an extra", R"({"instruction":"","data":null})",
       R"({"instruction":"","data":null})"},
      {"an empty object", "{}", std::nullopt},
      {"an array", R"([{"instruction":"i"}])", std::nullopt},
      {"a text", R"("instruction")", std::nullopt},
      {"null", "null", std::nullopt},
      {"no instruction", R"({"text":"i"})", std::nullopt},
      {"instruction null", R"({"instruction":null})", std::nullopt,
       "instruction draft has an unexpected shape: invalid type: null, expected a string\n"
       R"({"instruction":null})"},
      {"instruction a number inside data", R"({"data":{"instruction":5},"k":"v"})",
       std::nullopt,
       "instruction draft has an unexpected shape: invalid type: integer `5`, expected a "
       "string\n"
       R"({"data":{"instruction":5},"k":"v"})"},
      {"instruction an object", R"({"instruction":{"text":"i"}})", std::nullopt,
       "instruction draft has an unexpected shape: invalid type: map, expected a string\n"
       R"({"instruction":{"text":"i"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = find_instruction_draft(Json::parse(c.value));
    // A shape error carries an API code slot that holds no code. The test dereferences the slot,
    // so it must not be null.
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
      EXPECT_EQ(*got.error().api_code(), std::nullopt);
      continue;
    }
    // got is a Result wrapping an optional draft, so success can still mean no draft.
    ASSERT_TRUE(got) << got.error().message();
    if (c.draft) {
      ASSERT_TRUE(got->has_value());
      EXPECT_EQ((*got)->dump(), *c.draft);
    } else {
      EXPECT_FALSE(got->has_value()) << (*got)->dump();
    }
  }
}

// The frame is trimmed before use, and blank data reads as (no event data). A JSON object whose
// error_code is non-blank text adds that code in brackets exactly as sent, spaces kept, and makes
// it the API code. A blank, non-text or null code, or an array body, leaves the code empty. Text
// that is not JSON is shown trimmed, so the trailing newline of quota exceeded is gone.
TEST(InstructionDraft, FrameErrorsShowANonBlankCodeAndTheTrimmedFrame) {
  struct Case {
    std::string data;
    std::string message;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {"", "instruction generation failed\n(no event data)", std::nullopt},
      {" \n\t", "instruction generation failed\n(no event data)", std::nullopt},
      {R"( {"error_code":"QUOTA"} )", "instruction generation failed [QUOTA]\n"
                                      R"({"error_code":"QUOTA"})",
       "QUOTA"},
      {R"({"error_code":" Q "})", "instruction generation failed [ Q ]\n"
                                  R"({"error_code":" Q "})",
       " Q "},
      {R"({"error_code":"  "})", "instruction generation failed\n" R"({"error_code":"  "})",
       std::nullopt},
      {R"({"error_code":7})", "instruction generation failed\n" R"({"error_code":7})",
       std::nullopt},
      {R"({"error_code":null})", "instruction generation failed\n" R"({"error_code":null})",
       std::nullopt},
      {R"(["QUOTA"])", "instruction generation failed\n" R"(["QUOTA"])", std::nullopt},
      {"quota exceeded\n", "instruction generation failed\nquota exceeded", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const CoreError error = instruction_frame_error(c.data);
    EXPECT_EQ(error.message(), c.message);
    ASSERT_NE(error.api_code(), nullptr);
    EXPECT_EQ(*error.api_code(), c.code);
  }
}

// An end event fails even when its data holds a draft, and an error event turns its data into a
// frame error. Names match case-sensitively, and an empty name counts as none. Events without
// data, with blank data or with a bare number yield no draft. A boolean success false fails before
// any draft is looked at, while true is kept as an ordinary member. Any error_code, even false,
// fails.
TEST(InstructionDraft, EventsAreJudgedInOrder) {
  struct Case {
    std::string name;
    SseEvent event;
    std::optional<std::string> draft;  // compact
    std::string error = {};
  };
  const std::string ended = "instruction stream ended without a draft";
  const std::vector<Case> cases = {
      {"end wins over a draft", {"end", R"({"instruction":"i"})"}, std::nullopt, ended},
      {"end without data", {"end", std::nullopt}, std::nullopt, ended},
      {"error wins over a draft", {"error", R"({"instruction":"i"})"}, std::nullopt,
       "instruction generation failed\n" R"({"instruction":"i"})"},
      {"names compare exactly", {"ERROR", R"({"instruction":"i"})"}, R"({"instruction":"i"})"},
      {"an empty name is no name", {"", R"({"instruction":"i"})"}, R"({"instruction":"i"})"},
      {"a name without data", {"progress", std::nullopt}, std::nullopt},
      {"blank data", {std::nullopt, " \n "}, std::nullopt},
      {"a number", {std::nullopt, "5"}, std::nullopt},
      {"success false before the draft", {std::nullopt, R"({"success":false,"instruction":"i"})"},
       std::nullopt, "instruction generation failed\n" R"({"success":false,"instruction":"i"})"},
      {"success true", {std::nullopt, R"({"success":true,"instruction":"i"})"},
       R"({"instruction":"i","success":true})"},
      {"success as a text is no failure", {std::nullopt, R"({"success":"false"})"},
       std::nullopt},
      {"any error code", {std::nullopt, R"({"error_code":false})"}, std::nullopt,
       "instruction generation failed\n" R"({"error_code":false})"},
      {"not JSON", {std::nullopt, "{\"instruction\":"}, std::nullopt,
       "instruction stream sent a frame that is not JSON: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = instruction_from_event(c.event);
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      // A prefix match, because the not-JSON message continues past the compared text.
      EXPECT_TRUE(got.error().message().starts_with(c.error)) << got.error().message();
      continue;
    }
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->has_value(), c.draft.has_value());
    if (c.draft && *got) {
      EXPECT_EQ((*got)->dump(), *c.draft);
    }
  }
}

// The draft request carries its own time limit: a client whose default is far shorter than a
// silent stretch of the stream still gets the draft.
TEST(InstructionDraft, TheRequestOutlastsTheClientDefaultLimit) {
  FakeService service;
  const std::string path = "/api/v3/workspaces/w/projects/p/memories/databases/d/instruction/"
                           "generate";
  // A comment frame arrives at once, then the draft only after 1500 ms of silence, five times the
  // client's 300 ms default.
  service.on("POST", path,
             Reply::sse({{0ms, ": working\n\n"}, {1500ms, "data: {\"instruction\":\"i\"}\n\n"}}));
  auto client =
      build_api_client(service.base_url(), "tsk_test", HttpClientOptions{.default_timeout = 300ms});
  ASSERT_TRUE(client);
  // The path above is built from workspace w, project p and database d. Getting the draft shows
  // the stream request ran with a limit beyond 300 ms.
  const auto draft = generate_database_instruction(*client, "w", "p", "d");
  ASSERT_TRUE(draft) << draft.error().message();
  EXPECT_EQ(draft->dump(), R"({"instruction":"i"})");

  // The same client gives up on an ordinary request that waits as long.
  service.on("GET", "/slow", [] {
    // head_delay holds back the reply head for the same 1500 ms. send_api failing shows the 300 ms
    // default still governs ordinary requests, so the longer limit belongs to the draft request
    // alone.
    Reply reply = Reply::envelope(nullptr);
    reply.head_delay = 1500ms;
    return reply;
  }());
  auto request = api_request(*client, Method::Get, "/slow");
  ASSERT_TRUE(request);
  EXPECT_FALSE(send_api(*client, std::move(*request)));
}

}  // namespace
}  // namespace tessavorin
