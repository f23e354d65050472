// Project documents: their records, paths and command values, the problem report of an import,
// and the wait for processing, paced by a fake clock against a local fake service (no real
// waiting).

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "api/documents/documents.hpp"
#include "commands/project/document_import.hpp"
#include "commands/project/project_command.hpp"
#include "support/error.hpp"
#include "support/record.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;
using namespace std::chrono_literals;
using record::Json;
using tessavorin::testing::FakeClock;
using tessavorin::testing::FakeService;
using tessavorin::testing::RecordCase;
using tessavorin::testing::Reply;

// The printed tail shared by documents whose four optional members are null. Joined to `bare`, it
// shows that printing follows a fixed key order, not the order of the input.
constexpr const char* kAllNull =
    R"("error":null,"usage":null,"document_type":null,"created_at":null})";

// Each case names the record kind and the input, then either the expected printed text or, with an
// empty print, the expected decoding error. Unknown input keys are dropped, except in inspected
// documents, which keep them with their keys sorted.
TEST(DocumentRecords, DecodeAndPrint) {
  // The required members as they print, in the order id, name, status, ending in a comma so that
  // each case appends the rest.
  const std::string bare = R"({"id":"d","name":"n","status":"s",)";
  // Token counts take the whole unsigned 64-bit range and import counts the unsigned 32-bit range,
  // so 18446744073709551615 prints back while 4294967296 is refused.
  tessavorin::testing::run_record_cases({
      {"the three required members print every key", kDocument,
       R"({"status":"s","name":"n","id":"d","zz":1})", bare + kAllNull},
      {"status is required", kDocument, R"({"id":"d","name":"n"})", "",
       "missing field `status`"},
      {"name may not be null", kDocument, R"({"id":"d","name":null,"status":"s"})", "",
       "invalid type: null, expected a string"},
      {"an empty usage counts 0 tokens", kDocument, R"({"id":"d","name":"n","status":"s",)"
       R"("usage":{}})", bare + R"("error":null,"usage":{"files_process_tokens":0},)"
       R"("document_type":null,"created_at":null})"},
      {"a null usage and a null error print null", kDocument,
       R"({"id":"d","name":"n","status":"s","usage":null,"error":null})", bare + kAllNull},
      {"an error object prints back", kDocument,
       R"({"id":"d","name":"n","status":"s","error":{"code":3}})",
       bare + R"("error":{"code":3},"usage":null,"document_type":null,"created_at":null})"},
      {"the largest token count", kDocument,
       R"({"id":"d","name":"n","status":"s","usage":{"files_process_tokens":18446744073709551615}})",
       bare + R"("error":null,"usage":{"files_process_tokens":18446744073709551615},)"
       R"("document_type":null,"created_at":null})"},
      {"a negative token count", kDocument,
       R"({"id":"d","name":"n","status":"s","usage":{"files_process_tokens":-1}})", "",
       "invalid value: integer `-1`, expected u64"},
      {"a fractional token count", kDocument,
       R"({"id":"d","name":"n","status":"s","usage":{"files_process_tokens":1.5}})", "",
       "invalid type: floating point `1.5`, expected u64"},
      {"a null token count", kDocument,
       R"({"id":"d","name":"n","status":"s","usage":{"files_process_tokens":null}})", "",
       "invalid type: null, expected u64"},
      {"a document that is not an object", kDocument, R"(["d","n","s"])", "",
       "expected struct Document"},
      {"a page without items", kDocumentList, "{}", R"({"items":[],"continuation_token":null})"},
      {"a page drops a total", kDocumentList, R"({"total":3,"continuation_token":"t"})",
       R"({"items":[],"continuation_token":"t"})"},
      {"an empty outcome prints its five keys", kImportOutcome, "{}",
       R"({"success_count":0,"failure_count":0,"duplicate_count":0,"details":[],)"
       R"("details_truncated":false})"},
      {"an empty detail has an empty result and null ids", kImportOutcome,
       R"({"details":[{}]})",
       R"({"success_count":0,"failure_count":0,"duplicate_count":0,)"
       R"("details":[{"result":"","drive_item_id":null,"document_id":null}],)"
       R"("details_truncated":false})"},
      {"the largest count", kImportOutcome, R"({"success_count":4294967295})",
       R"({"success_count":4294967295,"failure_count":0,"duplicate_count":0,"details":[],)"
       R"("details_truncated":false})"},
      {"a count beyond 32 bits", kImportOutcome, R"({"success_count":4294967296})", "",
       "invalid value: integer `4294967296`, expected u32"},
      {"a null count", kImportOutcome, R"({"failure_count":null})", "",
       "invalid type: null, expected u32"},
      {"a null result", kImportOutcome, R"({"details":[{"result":null}]})", "",
       "invalid type: null, expected a string"},
      {"an inspected document keeps what it does not know, sorted, and leaves out the rest",
       kDocumentInspection,
       R"({"items":[{"zeta":{"b":1,"a":2},"name":null,"document_id":"A","alpha":null}]})",
       R"({"items":[{"document_id":"A","alpha":null,"zeta":{"a":2,"b":1}}]})"},
      {"an inspected item that is not an object", kDocumentInspection, R"({"items":[1]})", "",
       "expected struct InspectedDocument"},
  });
}

// Each id is percent-encoded as a single segment, so "w/1" becomes w%2F1 rather than two segments
// and a space becomes %20.
TEST(DocumentPaths, EachIdIsOneSegment) {
  EXPECT_EQ(documents_path("w/1", "p 1"),
            "/api/v3/workspaces/w%2F1/projects/p%201/memories/documents");
  EXPECT_EQ(document_path("w", "p", "a/b c"),
            "/api/v3/workspaces/w/projects/p/memories/documents/a%2Fb%20c");
  EXPECT_EQ(document_download_path("w", "p", "d"),
            "/api/v3/workspaces/w/projects/p/memories/documents/d/download");
}

// Parses the words as a ProjectCommand and unwraps two variants: the document command, then
// alternative T. A mismatch at either level is recorded as a failure and returns a default T, so
// the test goes on and fails its later checks instead of crashing.
template <class T>
T document_value(std::vector<std::string_view> words) {
  auto project = tessavorin::testing::command_value<ProjectCommand>(std::move(words));
  const auto* document = std::get_if<ProjectDocumentCommand>(&project.command);
  EXPECT_NE(document, nullptr);
  if (document == nullptr) return {};
  const auto* value = std::get_if<T>(&document->command);
  EXPECT_NE(value, nullptr);
  return value ? *value : T{};
}

TEST(DocumentCommandLine, DefaultsAndListsReachTheHandler) {
  // "doc" reaches the same command as "document". The repeated id A is kept in place, and the
  // options left unset take their defaults.
  const auto import =
      document_value<ProjectDocumentCommand::Import>({"project", "doc", "import", "--project", "P", "A", "B", "A"});
  EXPECT_EQ(import.project, "P");
  EXPECT_EQ(import.item_ids, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(import.max_files, 500u);
  EXPECT_EQ(import.timeout, 600u);
  EXPECT_FALSE(import.wait);
  EXPECT_FALSE(import.recursive);
  EXPECT_EQ(import.workspace, std::nullopt);

  // --max-files 0 is taken as given, and --recursive does not switch on --wait.
  const auto limits = document_value<ProjectDocumentCommand::Import>(
      {"project", "document", "import", "--project", "P", "A", "--timeout", "30", "--max-files",
       "0", "--recursive"});
  EXPECT_EQ(limits.timeout, 30u);
  EXPECT_EQ(limits.max_files, 0u);
  EXPECT_TRUE(limits.recursive);
  EXPECT_FALSE(limits.wait);

  std::vector<std::string_view> words = {"project", "document", "inspect", "--project", "P",
                                         " padded "};
  // ids is sized before the loop and filled by index, so it never reallocates. This matters
  // because words holds string_views into these strings, and moving a short string can change
  // where its characters live.
  std::vector<std::string> ids(99);
  for (std::size_t i = 0; i < ids.size(); ++i) words.push_back(ids[i] = "d" + std::to_string(i));
  // The padded id is trimmed and counted with the 99 others, 100 in all.
  const auto inspect = document_value<ProjectDocumentCommand::Inspect>(words);
  ASSERT_EQ(inspect.document_ids.size(), 100u);
  EXPECT_EQ(inspect.document_ids.front(), "padded");

  // "-o -" is kept as the literal "-", and force stays off unless it is given.
  const auto to_stdout = document_value<ProjectDocumentCommand::Download>(
      {"project", "document", "download", "--project", "P", "D", "-o", "-"});
  EXPECT_EQ(to_stdout.output, "-");
  EXPECT_FALSE(to_stdout.force);
  // An empty --project is passed on as an empty string rather than refused here, and without -o
  // the output is absent.
  const auto plain = document_value<ProjectDocumentCommand::Download>(
      {"project", "document", "download", "--project", "", "D", "--workspace", "w"});
  EXPECT_EQ(plain.output, std::nullopt);
  EXPECT_EQ(plain.project, "");
  EXPECT_EQ(plain.workspace, "w");

  // Delete keeps a repeated id as given. List maps --name to name_fuzzy and leaves the page size
  // unset.
  const auto del = document_value<ProjectDocumentCommand::Delete>(
      {"project", "document", "delete", "--project", "P", "D", "D"});
  EXPECT_EQ(del.document_ids, (std::vector<std::string>{"D", "D"}));
  const auto list = document_value<ProjectDocumentCommand::List>(
      {"project", "document", "list", "--project", "P", "--name", "X"});
  EXPECT_EQ(list.name_fuzzy, "X");
  EXPECT_EQ(list.page_size, std::nullopt);
}

// ---- the problem report ----

Json outcome(std::string_view text) { return Json::parse(text); }

// import_problems takes the parsed outcome and, when --wait was used, the wait's result: the
// polled count, the errored ids and the ids still processing. Without a wait nothing is reported,
// not even truncated details. With one, the counted files are compared with the ids polled: 1
// success and 1 duplicate make 2, which matches 2 polled, so duplicates count as named.
TEST(DocumentImport, ProblemsInReportOrder) {
  struct Case {
    std::string name;
    std::string outcome;
    std::optional<DocumentWait> wait;
    std::vector<std::string> want;
  };
  // 4294967295 + 4294967295 = 8589934590, which exceeds 32 bits, so the sum has to be formed
  // without wrapping before it is compared with the 1 id polled.
  const std::string uncovered =
      "--wait could not cover every document: the server accepted 8589934590 file(s) but named "
      "only 1 document id(s) in `details`, so the rest were never polled";
  const std::vector<Case> cases = {
      {"nothing wrong without a wait", R"({"success_count":5})", std::nullopt, {}},
      {"truncated details alone say nothing without a wait",
       R"({"success_count":5,"details_truncated":true})", std::nullopt, {}},
      {"two large counts add up without overflow",
       R"({"success_count":4294967295,"duplicate_count":4294967295})", DocumentWait{1, {}, {}},
       {uncovered}},
      {"every id named, duplicates included", R"({"success_count":1,"duplicate_count":1})",
       DocumentWait{2, {}, {}}, {}},
      {"errored and still processing keep their order and repeats",
       R"({"success_count":3})", DocumentWait{3, {"b", "a"}, {"c", "c"}},
       {"2 document(s) finished with status `error`: b, a",
        "2 document(s) were still processing when --timeout elapsed (c, c); the import is "
        "still running on the server and has not been cancelled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(import_problems(outcome(c.outcome), c.wait ? &*c.wait : nullptr), c.want);
  }
}

// ---- waiting ----

const std::string kDocs = "/api/v3/workspaces/w1/projects/p1/memories/documents/";

// Wraps a document record with the given id and status in a reply envelope; the name "n" fills the
// remaining required member.
Reply with_status(std::string_view id, std::string_view status) {
  return Reply::envelope({{"id", id}, {"name", "n"}, {"status", status}});
}

struct WaitCase {
  std::string name;
  std::uint64_t timeout;
  // Statuses the service answers for d1, in order, the last one repeating; d2 is always okay.
  std::vector<std::string> statuses;
  // The sleeps the fake clock is expected to record, in order, followed by the ids expected to end
  // errored and still processing.
  std::vector<std::chrono::seconds> sleeps;
  std::vector<std::string> errored, still;
};

// Sleeps double from 1 s and are capped at 15 s. "okay" and "error" end a document's wait, while
// any other status, including "OKAY" in capitals, keeps it polled. Even a timeout of 0 makes one
// pass.
TEST(DocumentWait, PollsAtOnceThenBacksOffUpToFifteenSeconds) {
  // With the largest timeout the deadline must not wrap around: eight passes with sleeps of 1, 2,
  // 4, 8, 15, 15 and 15 s end only when d1 turns okay.
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  const std::vector<WaitCase> cases = {
      // Passes at 0, 1, 3, 7, 15 and 30 s; the limit is checked after each, never by
      // shortening a sleep.
      {"never done within 20 s", 20, {"running"}, {1s, 2s, 4s, 8s, 15s}, {}, {"d1"}},
      {"a timeout of 0 is one pass", 0, {"pending"}, {}, {}, {"d1"}},
      {"done at the first pass", 0, {"okay"}, {}, {}, {}},
      {"an error ends the document's wait", 600, {"running", "error"}, {1s}, {"d1"}, {}},
      {"any other status is still under way", 600, {"queued", "OKAY", "okay"}, {1s, 2s}, {}, {}},
      {"the largest timeout neither overflows nor gives up early",
       kLargest,
       {"running", "running", "running", "running", "running", "running", "running", "okay"},
       {1s, 2s, 4s, 8s, 15s, 15s, 15s},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    for (const auto& status : c.statuses) service.on("GET", kDocs + "d1", with_status("d1", status));
    service.on("GET", kDocs + "d2", with_status("d2", "okay"));
    auto client = build_api_client(service.base_url(), "tsk_test_0123456789abcdef");
    ASSERT_TRUE(client.has_value());
    FakeClock clock;
    // d2 comes first and is okay at the first pass, so every later pass polls d1 alone.
    const auto got = wait_for_documents(*client, "w1", "p1", {"d2", "d1"}, c.timeout, clock);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    // polled counts the ids handed in, not the requests made.
    EXPECT_EQ(got->polled, 2u);
    EXPECT_EQ(got->errored, c.errored);
    EXPECT_EQ(got->still_processing, c.still);
    EXPECT_EQ(clock.sleeps(), std::vector<Clock::Duration>(c.sleeps.begin(), c.sleeps.end()));
    // d2 once, then d1 in every pass: a document that ended is not polled again.
    const auto requests = service.requests();
    // One request for d2, plus one for d1 in each of the sleeps + 1 passes: for the 20 s case, 5
    // sleeps give 7 requests.
    ASSERT_EQ(requests.size(), c.sleeps.size() + 2);
    EXPECT_EQ(requests[0].path, kDocs + "d2");
    for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].path, kDocs + "d1");
  }
}

// With no ids the wait returns at once with polled 0, without reading the clock or sleeping.
// NoClock fails the test on either call, and the client only has to be built.
TEST(DocumentWait, NothingToPollReadsNoClock) {
  class NoClock : public Clock {
    TimePoint now() override {
      ADD_FAILURE() << "the clock was read";
      return {};
    }
    void sleep_for(Duration) override { ADD_FAILURE() << "slept"; }
  } clock;
  auto client = build_api_client("http://127.0.0.1:1", "tsk_test_0123456789abcdef");
  ASSERT_TRUE(client.has_value());
  const auto got = wait_for_documents(*client, "w1", "p1", {}, 600, clock);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->polled, 0u);
}

// The first pass sees "running", the wait sleeps 1 s, and the second pass gets a 503. That error
// ends the wait at once, under a context naming the document, above the API's message, code and
// HTTP status.
TEST(DocumentWait, AFailedPollEndsTheWaitUnderItsContext) {
  FakeService service;
  service.on("GET", kDocs + "d1", with_status("d1", "running"));
  // A second reply on the same route answers the second request.
  service.on("GET", kDocs + "d1", Reply::api_error(503, "BUSY", "try later"));
  auto client = build_api_client(service.base_url(), "tsk_test_0123456789abcdef");
  ASSERT_TRUE(client.has_value());
  FakeClock clock;
  const auto got = wait_for_documents(*client, "w1", "p1", {"d1"}, 600, clock);
  ASSERT_FALSE(got.has_value());
  const auto chain = got.error().chain();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain[0], "poll document `d1`");
  EXPECT_TRUE(chain[1].starts_with("try later [BUSY]\nHTTP 503")) << chain[1];
  EXPECT_EQ(clock.sleeps(), std::vector<Clock::Duration>{1s});
}

}  // namespace
