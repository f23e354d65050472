// Conversation records, request bodies and the memory wait of `message append --wait`, the
// wait paced by a fake clock against a local fake service (no real waiting).

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/conversations/conversations.hpp"
#include "commands/conversation/wait.hpp"
#include "support/error.hpp"
#include "support/record.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_service.hpp"

namespace {

using namespace tessavorin;
using namespace std::chrono_literals;
using record::Json;
using tessavorin::testing::FakeClock;
using tessavorin::testing::FakeService;
using tessavorin::testing::Reply;

// When error is true, want holds the decoder's exact message instead of a printed record.
struct DecodeCase {
  std::string name;
  record::Type type;
  std::string input;
  std::string want;  // compact printable form, or the decoder's message
  bool error = false;
};

// The records differ in how they print. A conversation prints each known key in a fixed order,
// with null or [] for absent ones, and drops unknown keys such as "zz". A message keeps unknown
// keys, sorted after the known ones, and prints agent_id only when it was sent. Object keys inside
// values print sorted.
TEST(ConversationRecords, Decode) {
  const auto conversation = record::nested(kConversation);
  const auto message = record::nested(kMessage);
  const auto cook = record::nested(kCookStatus);
  const std::vector<DecodeCase> cases = {
      {"a bare conversation prints every key", conversation, R"({"id":"c","zz":1})",
       R"({"id":"c","name":null,"kind":null,"custom_id":null,"rw_project_ids":[],)"
       R"("actor_ids":[],"current_message_id":null,"metadata":null,"created_at":null,)"
       R"("updated_at":null})"},
      {"a conversation needs its id", conversation, R"({"name":"n"})", "missing field `id`", true},
      {"null project list is refused", conversation, R"({"id":"c","rw_project_ids":null})",
       "invalid type: null, expected a sequence", true},
      {"metadata holds texts only", conversation, R"({"id":"c","metadata":{"a":"x","b":5}})",
       "invalid type: integer `5`, expected a string", true},
      {"metadata null prints null", conversation, R"({"id":"c","metadata":null})",
       R"({"id":"c","name":null,"kind":null,"custom_id":null,"rw_project_ids":[],)"
       R"("actor_ids":[],"current_message_id":null,"metadata":null,"created_at":null,)"
       R"("updated_at":null})"},
      {"a message leaves out only agent_id and keeps extras sorted", message,
       R"({"zeta":[1],"id":"m","alpha":null,"content":[{"text":"t","block_type":"TEXT"}],)"
       R"("sequence_no":-3})",
       R"({"id":"m","content":[{"block_type":"TEXT","text":"t"}],"conversation_id":null,)"
       R"("sequence_no":-3,"actor_id":null,"actor_type":null,"timestamp":null,)"
       R"("metadata":null,"created_at":null,"alpha":null,"zeta":[1]})"},
      {"a message prints agent_id when sent", message, R"({"id":"m","agent_id":"g"})",
       R"({"id":"m","content":[],"conversation_id":null,"sequence_no":null,"actor_id":null,)"
       R"("agent_id":"g","actor_type":null,"timestamp":null,"metadata":null,"created_at":null})"},
      {"a content block must be an object", message, R"({"id":"m","content":["hi"]})",
       "invalid type: string, expected a map", true},
      {"a fractional sequence number is refused", message, R"({"id":"m","sequence_no":1.5})",
       "invalid type: floating point `1.5`, expected i64", true},
      {"a sequence number beyond i64 is refused", message,
       R"({"id":"m","sequence_no":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64", true},
      {"an empty cook status is unfinished", cook, "{}",
       R"({"conversation_id":null,"cook_finished":false})"},
      {"a null cook_finished is refused", cook, R"({"cook_finished":null})",
       "invalid type: null, expected a boolean", true},
      {"conversation pages print a missing total and token as null",
       record::nested(kConversationList), R"({"items":[]})",
       R"({"items":[],"total":null,"continuation_token":null})"},
      {"message pages likewise", record::nested(kMessageList), R"({"total":2})",
       R"({"items":[],"total":2,"continuation_token":null})"},
      {"fact-action pages leave them out", record::nested(kFactActionList),
       R"({"items":[{"zz":{"b":1,"a":2},"event":"ADD"}]})",
       R"({"items":[{"event":"ADD","zz":{"a":2,"b":1}}]})"},
      {"a negative total is refused", record::nested(kFactActionList), R"({"total":-1})",
       "invalid value: integer `-1`, expected u64", true},
      {"consumed messages are an array", kConsumedMessages, R"([{},{"sequence_no":4,"x":1}])",
       R"([{},{"sequence_no":4,"x":1}])"},
      {"consumed messages as an object are refused", kConsumedMessages, R"({"items":[]})",
       "invalid type: map, expected a sequence", true},
  };
  // Each input is parsed and decoded against its record type. A refusal is compared by exact
  // message, and success by the compact dump.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = record::decode(c.type, Json::parse(c.input));
    if (c.error) {
      // If a refusal was expected, the stream shows what was decoded instead.
      ASSERT_FALSE(got.has_value()) << got->dump();
      EXPECT_EQ(got.error(), c.want);
    } else {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(got->dump(), c.want);
    }
  }
}

TEST(ConversationRequests, BodiesKeepTheirMemberOrder) {
  // The three optional trailing members are left empty, so the body shows which of them are always
  // written.
  AppendMessageRequest bare{"a1", "m1", Json::array(), std::nullopt, std::nullopt, std::nullopt};
  // parent_message_id is written as null even when absent, while an absent timestamp and absent
  // metadata are left out.
  EXPECT_EQ(append_message_body(bare).dump(),
            R"({"actor_id":"a1","custom_id":"m1","content":[],"parent_message_id":null})");

  AppendMessageRequest full{"a1",
                            "m1",
                            Json::parse(R"([{"text":"t","block_type":"TEXT"}])"),
                            "p1",
                            "2026-01-01T00:00:00Z",
                            MetadataMap{{"b", "2"}, {"a", "1"}}};
  // The body's own members keep their fixed order. Keys inside content blocks and metadata come
  // out sorted, as "block_type" before "text" and "a" before "b" show.
  EXPECT_EQ(append_message_body(full).dump(),
            R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":"TEXT","text":"t"}],)"
            R"("parent_message_id":"p1","timestamp":"2026-01-01T00:00:00Z",)"
            R"("metadata":{"a":"1","b":"2"}})");

  // A single project id becomes a one-element rw_project_ids array, and the actor ids keep their
  // given order, a2 before a1.
  EXPECT_EQ(
      conversation_create_body({"c1", "GROUP", "p1", "n", {"a2", "a1"}, MetadataMap{}}).dump(),
      R"({"custom_id":"c1","kind":"GROUP","rw_project_ids":["p1"],"name":"n",)"
      R"("actor_ids":["a2","a1"],"metadata":{}})");
  // Each path segment is percent-escaped: "/" inside the workspace becomes %2F and the space in
  // the conversation id becomes %20.
  EXPECT_EQ(conversation_path("w/1", "c 1"),
            "/api/v3/workspaces/w%2F1/memories/conversations/c%201");
}

// ---- waiting ----

constexpr std::string_view kCookPath =
    "/api/v3/workspaces/w1/memories/conversations/c1/cook-status";

// A cook status carrying cook_finished set to the given value, wrapped in the service's envelope.
Reply cook_status(bool finished) {
  return Reply::envelope({{"conversation_id", "c1"}, {"cook_finished", finished}});
}

// The service answers `unfinished` polls with an unfinished status, then finished ones.
struct WaitCase {
  std::string name;
  std::uint64_t timeout;
  // -1 (kNever) means no poll is answered finished.
  int unfinished;  // polls answered unfinished before the finished ones
  // The exact sleeps the clock must record, one before each poll after the first.
  std::vector<std::chrono::seconds> sleeps;
  // An empty text means the wait must succeed; otherwise it is the single message the failure must
  // carry.
  std::string error;  // empty: the wait succeeds
};

// The exact failure text for a wait that runs out, with the timeout printed in seconds.
std::string still_building(std::uint64_t timeout) {
  return "conversation `c1` was still building its memory when --timeout elapsed (" +
         std::to_string(timeout) +
         "s); the message was appended and processing continues on the server";
}

constexpr int kNever = -1;

// Runs the wait against a service that answers `unfinished` polls (kNever: all) unfinished;
// returns the number of polls it received.
std::size_t run_wait(Clock& clock, std::uint64_t timeout, int unfinished, Result<void>* result) {
  // `unfinished` unfinished replies are queued first, followed by one final reply that is finished
  // unless `unfinished` is kNever. With kNever the loop adds nothing and the only queued reply is
  // unfinished.
  FakeService service;
  for (int i = 0; i < unfinished; ++i)
    service.on("GET", std::string(kCookPath), cook_status(false));
  service.on("GET", std::string(kCookPath), cook_status(unfinished != kNever));
  auto client = build_api_client(service.base_url(), "tsk_test_0123456789abcdef");
  EXPECT_TRUE(client.has_value());
  *result = wait_for_conversation_memory(*client, "w1", "c1", timeout, clock);
  // Each request the service received is one poll.
  return service.requests().size();
}

// The sleeps double from 1 s and are capped at 15 s. With a timeout of 20 the elapsed time at each
// poll is 0, 1, 3, 7, 15 and then 30 s. Only at 30 is the limit reached, giving six polls and five
// sleeps. A timeout of 0 is reached at the first poll at 0 s, so it sleeps never. For the largest
// timeout, eight unfinished replies give eight sleeps, 1, 2, 4, 8, then 15 four times, and a ninth
// poll that finishes.
TEST(ConversationWait, PollsAtOnceThenBacksOffUpToFifteenSeconds) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  const std::vector<WaitCase> cases = {
      // Polls at 0, 1, 3, 7, 15 and 30 s; the limit is checked after each, never by
      // shortening a sleep.
      {"a status that never finishes within 20 s",
       20,
       kNever,
       {1s, 2s, 4s, 8s, 15s},
       still_building(20)},
      {"a timeout of 0 polls once", 0, kNever, {}, still_building(0)},
      {"finished at the first poll", 0, 0, {}, ""},
      {"finished at the third poll", 600, 2, {1s, 2s}, ""},
      {"the largest timeout neither overflows nor gives up early",
       kLargest,
       8,
       {1s, 2s, 4s, 8s, 15s, 15s, 15s, 15s},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    Result<void> result;
    const auto polls = run_wait(clock, c.timeout, c.unfinished, &result);
    // Every sleep is followed by one more poll, so the poll count is one more than the number of
    // sleeps.
    EXPECT_EQ(polls, c.sleeps.size() + 1);
    const std::vector<Clock::Duration> want(c.sleeps.begin(), c.sleeps.end());
    EXPECT_EQ(clock.sleeps(), want);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error().message();
    } else {
      ASSERT_FALSE(result.has_value());
      // A timeout failure carries exactly one message, with no context added above it.
      EXPECT_EQ(result.error().chain(), std::vector<std::string>{c.error});
    }
  }
}

// A clock that reads earlier after the first poll than at the start counts as no time passed,
// not as an enormous span that would end the wait at once.
TEST(ConversationWait, AClockReadingEarlierThanTheStartCountsAsNoTime) {
  // The first reading is the fake clock's own and each later one is an hour earlier. With a
  // timeout of 1 the elapsed time is taken as zero, so the wait sleeps 1 s and polls again, and
  // that second poll is answered finished.
  class BackwardClock : public FakeClock {
   public:
    TimePoint now() override {
      const auto reading = FakeClock::now();
      return reads_++ == 0 ? reading : reading - 1h;
    }

   private:
    int reads_ = 0;
  };
  BackwardClock clock;
  Result<void> result;
  EXPECT_EQ(run_wait(clock, 1, 1, &result), 2u);
  EXPECT_TRUE(result.has_value());
  EXPECT_EQ(clock.sleeps(), std::vector<Clock::Duration>{1s});
}

// The second poll gets a 503 error. The wait stops there with the context line above the service's
// error text, after one 1 s sleep and no further polls. Neither poll carries a query string.
TEST(ConversationWait, AFailedPollEndsTheWaitUnderItsContext) {
  FakeService service;
  service.on("GET", std::string(kCookPath), cook_status(false));
  service.on("GET", std::string(kCookPath), Reply::api_error(503, "BUSY", "try later"));
  auto client = build_api_client(service.base_url(), "tsk_test_0123456789abcdef");
  ASSERT_TRUE(client.has_value());
  FakeClock clock;
  const auto result = wait_for_conversation_memory(*client, "w1", "c1", 600, clock);
  ASSERT_FALSE(result.has_value());
  const auto chain = result.error().chain();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain[0], "poll cook status of conversation `c1`");
  EXPECT_TRUE(chain[1].starts_with("try later [BUSY]\nHTTP 503")) << chain[1];
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(clock.sleeps(), std::vector<Clock::Duration>{1s});
  for (const auto& request : service.requests()) EXPECT_EQ(request.query, "");
}

}  // namespace
