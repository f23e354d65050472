// `tessavorin conversation` against the fake service: the requests each subcommand sends, what
// it prints, the content checks of `message append` that stop it before anything is sent, and
// the wait of `append --wait` (kept to one or two polls).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"
#include "tests/support/pty.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using namespace std::chrono_literals;
using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::indent;
using tessavorin::testing::PtySession;
using tessavorin::testing::Reply;
using tessavorin::testing::run_flow_cases;
using tessavorin::testing::run_request_cases;
using tessavorin::testing::run_usage_cases;
using Case = tessavorin::testing::RequestCase;
using Expected = tessavorin::testing::ExpectedRequest;
using Json = nlohmann::ordered_json;

// Collection path for conversations in workspace `w-mem`. Cases that pass no `--workspace` expect
// their requests under it. The case that passes `--workspace w/1` expects `w%2F1` in its place
// instead, so a workspace id is percent-encoded as a single path segment.
constexpr const char* kConversations = "/api/v3/workspaces/w-mem/memories/conversations";
// The single conversation `c1` inside that collection. `get`, `delete`, `cook-status`,
// `fact-actions`, `consumed-messages` and the parent lookup of `message append` all build their
// paths from it, adding a suffix where they need one.
constexpr const char* kC1 = "/api/v3/workspaces/w-mem/memories/conversations/c1";
// Message endpoints hang off the conversation alone, with no workspace segment. That is why
// `message list`, `message get` and `append --parent` succeed in cases that give no workspace,
// while `append` without `--parent`, or with `--wait`, does not.
constexpr const char* kMessages = "/api/v3/conversations/c1/messages";

// A conversation as the service sends it: out of order, with a member the client drops.
const Json kConversationReply = Json::parse(R"({
  "updated_at": "2026-01-02", "zz": 1, "actor_ids": ["a1", "a2"], "id": "c1", "kind": "DIRECT",
  "name": "Chat", "custom_id": "chat-7", "rw_project_ids": ["p1"], "current_message_id": "m9",
  "metadata": {"b": "2", "a": "1"}, "created_at": "2026-01-01"
})");
// The expected print of kConversationReply. Keys come in a fixed order whatever order the reply
// uses, the unknown member `zz` is dropped, metadata keys are sorted (the reply's b, a becomes a,
// b), and indentation is two spaces. Tests append "\n" because the command ends its output with a
// newline.
const std::string kConversationOut = R"({
  "id": "c1",
  "name": "Chat",
  "kind": "DIRECT",
  "custom_id": "chat-7",
  "rw_project_ids": [
    "p1"
  ],
  "actor_ids": [
    "a1",
    "a2"
  ],
  "current_message_id": "m9",
  "metadata": {
    "a": "1",
    "b": "2"
  },
  "created_at": "2026-01-01",
  "updated_at": "2026-01-02"
})";

// The smallest conversation: every key prints, texts as null and lists as [].
const Json kBareConversationReply = Json::parse(R"({"id": "c2"})");
// Every field of the fixed layout appears even though the reply holds only `id`. Text fields and
// `metadata` print as null, and the two id lists print as empty arrays rather than null.
const std::string kBareConversationOut = R"({
  "id": "c2",
  "name": null,
  "kind": null,
  "custom_id": null,
  "rw_project_ids": [],
  "actor_ids": [],
  "current_message_id": null,
  "metadata": null,
  "created_at": null,
  "updated_at": null
})";

// A message without `agent_id`, a content block out of key order and two unknown members.
const Json kMessageReply = Json::parse(R"({
  "zeta": {"y": 1, "x": [true]}, "created_at": "2026-02-02", "id": "m1",
  "content": [{"text": "hi", "block_type": "TEXT"}], "conversation_id": "c1", "sequence_no": 3,
  "actor_id": "a1", "actor_type": "USER", "timestamp": "2026-02-01T00:00:00Z",
  "metadata": {"k": "v"}, "alpha": null
})");
// Known message fields come first, in a fixed order. The unknown members `alpha` and `zeta`
// follow, sorted by name, and the keys nested in `zeta` are sorted too (y, x becomes x, y).
// `agent_id` is absent from the reply and also from the output, unlike a missing conversation
// field, which prints as null.
const std::string kMessageOut = R"({
  "id": "m1",
  "content": [
    {
      "block_type": "TEXT",
      "text": "hi"
    }
  ],
  "conversation_id": "c1",
  "sequence_no": 3,
  "actor_id": "a1",
  "actor_type": "USER",
  "timestamp": "2026-02-01T00:00:00Z",
  "metadata": {
    "k": "v"
  },
  "created_at": "2026-02-02",
  "alpha": null,
  "zeta": {
    "x": [
      true
    ],
    "y": 1
  }
})";

// Error text shared by every run that has no workspace. Request cases expect it after `Error: `.
// Flow cases expect it indented under `Caused by:` through indent, below their own context line.
const std::string kNoWorkspace =
    "no workspace given and none remembered for profile `default`\n"
    "pick one to reuse:  tessavorin workspace use\n"
    "or name it here:    --workspace <id>";

// Builds a successful cook-status reply for `c1`. `finished` decides whether a `--wait` poll ends
// the wait (true) or leads to another poll after a pause (false), as PollsAgainAfterOneSecond
// shows with two routes.
Reply cook_status(bool finished) {
  return Reply::envelope({{"conversation_id", "c1"}, {"cook_finished", finished}});
}

// `conversation message append c1 --actor a1 --custom-id m1` and the given arguments.
std::vector<std::string> append_args(std::vector<std::string> extra) {
  // The fixed prefix supplies the actor and custom id that every append needs, so each case adds
  // only what it tests. Because of it, every expected append body begins with
  // `"actor_id":"a1","custom_id":"m1"`.
  std::vector<std::string> args = {"conversation", "message", "append",      "c1",
                                   "--actor",      "a1",      "--custom-id", "m1"};
  // Extra arguments go after the prefix in the order given, so cases can repeat or reorder options
  // after the positional conversation id and still share the prefix.
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Each case lists its name, its arguments, the reply the fake service gives, the single request it
// expects, then the exit status, standard output and standard error. Every case here expects
// status 0 and an empty standard error.
TEST(ConversationCommand, SendsOneRequestAndPrintsTheResult) {
  // Besides output layout, these cases pin several rules. `conv` and `msg` are accepted aliases.
  // `--actors` is split at commas and each entry trimmed, in typed order. A repeated `--metadata`
  // keeps the last value for a key, and the value is split only at the first `=` with the key
  // trimmed (` a =1=x` gives a: `1=x`). Query parameters come in a fixed order whatever the
  // argument order. Path ids encode a space as `%20` and a slash as `%2F`, while query values
  // encode a space as `+` and `&` as `%26`.
  const std::vector<Case> cases = {
      {"create with the required options only, actors trimmed and in order",
       {"conversation", "create", "--custom-id", "c1", "--project", "p1", "--actors", " a2 , a1 "},
       Reply::envelope(kConversationReply),
       Expected{"POST", kConversations,
                R"({"custom_id":"c1","kind":"DIRECT","rw_project_ids":["p1"],)"
                R"("actor_ids":["a2","a1"]})"},
       0,
       kConversationOut + "\n",
       ""},
      {"create with every option: metadata keys sorted, the last value kept",
       {"conv",   "create",     "--metadata", "b=2",         "--kind",
        "GROUP",  "--metadata", " a =1=x",    "--workspace", "w/1",
        "--name", "",           "--metadata", "b=3",         "--custom-id",
        "c1",     "--project",  "p1",         "--actors",    "a1"},
       Reply::envelope(kBareConversationReply),
       Expected{"POST", "/api/v3/workspaces/w%2F1/memories/conversations",
                R"({"custom_id":"c1","kind":"GROUP","rw_project_ids":["p1"],"name":"",)"
                R"("actor_ids":["a1"],"metadata":{"a":"1=x","b":"3"}})"},
       0,
       kBareConversationOut + "\n",
       ""},
      {"list without paging prints a missing total and token as null",
       {"conversation", "list"},
       Reply::envelope({{"items", {kBareConversationReply}}}),
       Expected{"GET", kConversations, ""},
       0,
       "{\n  \"items\": [\n" + indent(kBareConversationOut) +
           "\n  ],\n  \"total\": null,\n  \"continuation_token\": null\n}\n",
       ""},
      {"list sends a page size of 0 before the token",
       {"conversation", "list", "--continuation-token", "t&1", "--page-size", "0", "--workspace",
        "w2"},
       Reply::envelope({{"total", 7}, {"continuation_token", "n"}}),
       Expected{"GET",
                "/api/v3/workspaces/w2/memories/conversations?page_size=0&continuation_token=t%261",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 7,\n  \"continuation_token\": \"n\"\n}\n",
       ""},
      {"get",
       {"conversation", "get", "c1"},
       Reply::envelope(kConversationReply),
       Expected{"GET", kC1, ""},
       0,
       kConversationOut + "\n",
       ""},
      {"get by custom id keeps a slash inside one segment",
       {"conversation", "get", "--by-custom-id", "chat/7"},
       Reply::envelope(kConversationReply),
       Expected{"GET", std::string(kConversations) + "/chat%2F7?by_custom_id=true", ""},
       0,
       kConversationOut + "\n",
       ""},
      {"delete prints one line with the id as typed",
       {"conversation", "delete", "c 1"},
       Reply::envelope({{"deleted", true}}),
       Expected{"DELETE", std::string(kConversations) + "/c%201", ""},
       0,
       "deleted conversation c 1\n",
       ""},
      {"cook-status",
       {"conversation", "cook-status", "c1"},
       Reply::envelope({{"cook_finished", true}, {"conversation_id", "c1"}}),
       Expected{"GET", std::string(kC1) + "/cook-status", ""},
       0,
       "{\n  \"conversation_id\": \"c1\",\n  \"cook_finished\": true\n}\n",
       ""},
      {"cook-status by custom id of an empty status",
       {"conversation", "cook-status", "chat-7", "--by-custom-id"},
       Reply::envelope(Json::object()),
       Expected{"GET", std::string(kConversations) + "/chat-7/cook-status?by_custom_id=true", ""},
       0,
       "{\n  \"conversation_id\": null,\n  \"cook_finished\": false\n}\n",
       ""},
      {"fact-actions of an actor's memory",
       {"conversation", "fact-actions", "c1", "--actor", "a 1"},
       Reply::envelope(Json::parse(
           R"({"items":[{"new_fact":"likes tea","event":"ADD","fact_id":"f1","extra":5}]})")),
       Expected{"GET", std::string(kC1) + "/fact-actions?owner_type=actor&owner_id=a+1", ""},
       0,
       "{\n  \"items\": [\n    {\n      \"event\": \"ADD\",\n      \"fact_id\": \"f1\",\n"
       "      \"new_fact\": \"likes tea\",\n      \"extra\": 5\n    }\n  ]\n}\n",
       ""},
      {"fact-actions with every filter, in order",
       {"conversation", "fact-actions", "chat-7", "--continuation-token", "t", "--page-size", "100",
        "--by-custom-id", "--message", "m1", "--project", "p1"},
       Reply::envelope({{"total", 1}, {"continuation_token", "n"}}),
       Expected{"GET",
                std::string(kConversations) +
                    "/chat-7/fact-actions?owner_type=project&owner_id=p1&message_id=m1&"
                    "by_custom_id=true&page_size=100&continuation_token=t",
                ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 1,\n  \"continuation_token\": \"n\"\n}\n",
       ""},
      {"fact-actions accepts a page size of 1",
       {"conversation", "fact-actions", "c1", "--project", "p1", "--page-size", "1"},
       Reply::envelope(Json::object()),
       Expected{"GET",
                std::string(kC1) + "/fact-actions?owner_type=project&owner_id=p1&page_size=1", ""},
       0,
       "{\n  \"items\": []\n}\n",
       ""},
      {"consumed-messages",
       {"conversation", "consumed-messages", "c1", "--message", "m1"},
       Reply::envelope(Json::parse(R"([{"sequence_no":1,"message_id":"m0","custom_id":"x0"},{}])")),
       Expected{"GET", std::string(kC1) + "/consumed-messages?message_id=m1", ""},
       0,
       "[\n  {\n    \"message_id\": \"m0\",\n    \"custom_id\": \"x0\",\n    \"sequence_no\": 1\n"
       "  },\n  {}\n]\n",
       ""},
      {"consumed by custom id",
       {"conv", "consumed", "chat-7", "--by-custom-id", "--message", "m1"},
       Reply::envelope(Json::array()),
       Expected{"GET",
                std::string(kConversations) +
                    "/chat-7/consumed-messages?message_id=m1&by_custom_id=true",
                ""},
       0,
       "[]\n",
       ""},
      {"message list needs no workspace and prints total and token as null",
       {"conversation", "message", "list", "c1"},
       Reply::envelope({{"items", {kMessageReply}}}),
       Expected{"GET", kMessages, ""},
       0,
       "{\n  \"items\": [\n" + indent(kMessageOut) +
           "\n  ],\n  \"total\": null,\n  \"continuation_token\": null\n}\n",
       "",
       std::nullopt},
      {"message list pages",
       {"conv", "msg", "list", "c1", "--page-size", "4294967295", "--continuation-token", "a b"},
       Reply::envelope({{"total", 0}}),
       Expected{"GET", std::string(kMessages) + "?page_size=4294967295&continuation_token=a+b", ""},
       0,
       "{\n  \"items\": [],\n  \"total\": 0,\n  \"continuation_token\": null\n}\n",
       ""},
      {"message get sends the trimmed ids in order, repeats included, and prints an array",
       {"conversation", "message", "get", "c1", " m2 ", "m1", "m2"},
       Reply::envelope(Json::array({kMessageReply})),
       Expected{"POST", std::string(kMessages) + "/batch-get", R"({"entry_ids":["m2","m1","m2"]})"},
       0,
       "[\n" + indent(kMessageOut, 2) + "\n]\n",
       "",
       std::nullopt},
      {"append with --parent needs no workspace and sends no lookup",
       append_args({"--text", "one", "--parent", "p1", "--text", "", "--timestamp", "not checked",
                    "--metadata", "b=2", "--metadata", "a=1", "--metadata", "b=3"}),
       Reply::envelope(kMessageReply),
       Expected{
           "POST", kMessages,
           R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":"TEXT","text":"one"},)"
           R"({"block_type":"TEXT","text":""}],"parent_message_id":"p1",)"
           R"("timestamp":"not checked","metadata":{"a":"1","b":"3"}})"},
       0, kMessageOut + "\n", "", std::nullopt},
      {"append sends content blocks with sorted keys and the block type as written",
       append_args({"--parent", "p1", "--content-json",
                    R"([{"text":"t","block_type":" CUSTOM ","z":{"b":1,"a":[2.5]}}])"}),
       Reply::envelope(kMessageReply),
       Expected{"POST", kMessages,
                R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":" CUSTOM ",)"
                R"("text":"t","z":{"a":[2.5],"b":1}}],"parent_message_id":"p1"})"},
       0, kMessageOut + "\n", ""},
  };
  // Also pinned by the outputs above. A list reply missing `total` or `continuation_token` prints
  // them as null, but a fact-actions reply without them prints only `items`. An empty cook status
  // prints `conversation_id` null and `cook_finished` false. Unknown members of a fact action
  // print after the known ones. The body of `message get` keeps duplicate ids and their order.
  run_request_cases(cases);
}

// Failure cases exit 1 and print nothing on standard output. Standard error names the operation
// first and lists causes below `Caused by:`. For an API error the cause is the message with its
// code in brackets. The first full API case also shows the HTTP status line and the raw response
// body; later cases spell out only the first cause line.
TEST(ConversationCommand, ReportsFailuresWithTheOperation) {
  // The workspace case and the `..` case expect neither a reply nor a request, so both checks
  // happen before anything is sent. The refusal quotes the full path the id would have produced. A
  // 500 error with an empty `error_code` prints its message without brackets.
  const std::vector<Case> cases = {
      {"every subcommand but message needs a workspace and reports its absence alone",
       {"conversation", "create", "--custom-id", "c1", "--project", "p1", "--actors", "a1"},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: " + kNoWorkspace + "\n",
       std::nullopt},
      {"a failed get names the custom id as typed",
       {"conversation", "get", "chat-7", "--by-custom-id"},
       Reply::api_error(404, "NOT_FOUND", "no such conversation"),
       Expected{"GET", std::string(kConversations) + "/chat-7?by_custom_id=true", ""},
       1,
       "",
       "Error: get conversation `chat-7`\n\nCaused by:\n"
       "    no such conversation [NOT_FOUND]\n"
       "    HTTP 404 Not Found\n"
       "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"no such conversation\","
       "\"data\":null}\n"},
      {"a failed delete prints nothing on standard output",
       {"conversation", "delete", "c1"},
       Reply::api_error(403, "FORBIDDEN", "no"),
       Expected{"DELETE", kC1, ""},
       1,
       "",
       "Error: delete conversation `c1`\n\nCaused by:\n    no [FORBIDDEN]\n",
       "w-mem",
       {},
       true},
      {"a conversation without id is no conversation",
       {"conversation", "get", "c1"},
       Reply::envelope(Json::parse(R"({"name":"n"})")),
       Expected{"GET", kC1, ""},
       1,
       "",
       "Error: get conversation `c1`\n\nCaused by:\n"
       "    unexpected API data from {base}" +
           std::string(kC1) + ": missing field `id`\n",
       "w-mem",
       {},
       true},
      {"consumed messages must come as an array",
       {"conversation", "consumed-messages", "c1", "--message", "m1"},
       Reply::envelope(Json::parse(R"({"items":[]})")),
       Expected{"GET", std::string(kC1) + "/consumed-messages?message_id=m1", ""},
       1,
       "",
       "Error: list messages read with `m1` in conversation `c1`\n\nCaused by:\n"
       "    unexpected API data from {base}" +
           std::string(kC1) +
           "/consumed-messages?message_id=m1: invalid type: map, expected a "
           "sequence\n",
       "w-mem",
       {},
       true},
      {"fact-actions failures name the conversation",
       {"conversation", "fact-actions", "c1", "--actor", "a1"},
       Reply::api_error(500, "", "boom"),
       Expected{"GET", std::string(kC1) + "/fact-actions?owner_type=actor&owner_id=a1", ""},
       1,
       "",
       "Error: list fact changes of conversation `c1`\n\nCaused by:\n    boom\n",
       "w-mem",
       {},
       true},
      {"an id of .. is refused before anything is sent",
       {"conversation", "cook-status", ".."},
       std::nullopt,
       std::nullopt,
       1,
       "",
       "Error: get cook status of conversation `..`\n\nCaused by:\n"
       "    refusing to request `" +
           std::string(kConversations) +
           "/../cook-status`: an id is empty, `.` or `..`, which would address a different "
           "resource\n"},
      {"message list failures name the conversation",
       {"conversation", "message", "list", "c1"},
       Reply::api_error(404, "NOT_FOUND", "gone"),
       Expected{"GET", kMessages, ""},
       1,
       "",
       "Error: list messages of conversation `c1`\n\nCaused by:\n    gone [NOT_FOUND]\n",
       "w-mem",
       {},
       true},
      {"message get failures name the conversation",
       {"conversation", "message", "get", "c1", "m1"},
       Reply::api_error(400, "BAD", "foreign id"),
       Expected{"POST", std::string(kMessages) + "/batch-get", R"({"entry_ids":["m1"]})"},
       1,
       "",
       "Error: get messages of conversation `c1`\n\nCaused by:\n    foreign id [BAD]\n",
       "w-mem",
       {},
       true},
  };
  // Decoding failures are reported under the same operation context as API errors. A reply without
  // `id` is rejected, and an object where consumed-messages expects an array is rejected, both
  // naming the full URL and the decoding error.
  run_request_cases(cases);
}

// Without a login every subcommand stops at the credentials, before any argument problem (an
// append without content included) and before anything is sent.
TEST(ConversationCommand, AMissingLoginComesFirst) {
  // One service serves the whole loop. It gets no routes, and the check after the loop confirms
  // that none of the eleven commands reached it.
  FakeService service;
  // Unlike the tests further down, this Cli never calls login, so every run lacks credentials.
  Cli cli;
  // The two append entries carry faults that would fail on their own: one has no content at all,
  // the other passes both `--content-json` and `--content-file`. Both must still fail only at the
  // credentials, which shows the credential check runs first.
  const std::vector<std::vector<std::string>> commands = {
      {"conversation", "create", "--custom-id", "c1", "--project", "p1", "--actors", "a1"},
      {"conversation", "list"},
      {"conversation", "get", "c1"},
      {"conversation", "delete", "c1"},
      {"conversation", "cook-status", "c1"},
      {"conversation", "fact-actions", "c1", "--actor", "a1"},
      {"conversation", "consumed-messages", "c1", "--message", "m1"},
      append_args({}),
      append_args({"--content-json", "[]", "--content-file", "x"}),
      {"conversation", "message", "list", "c1"},
      {"conversation", "message", "get", "c1", "m1"},
  };
  // Each command runs separately with the same environment, and each run is checked for status 1,
  // empty output and the credential error.
  for (const auto& args : commands) {
    std::string line;
    // The joined arguments label the iteration through SCOPED_TRACE, so a failed expectation names
    // the command that produced it.
    for (const auto& arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    auto options = tessavorin::testing::RunOptions{};
    options.args = args;
    // The environment supplies both the base URL and a workspace, so a missing workspace cannot be
    // what stops the run. Only the credentials are missing.
    options.env = {{"TESSAVORIN_BASE_URL", service.base_url()}, {"TESSAVORIN_WORKSPACE", "w1"}};
    const auto got = cli.run_with(options);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              "Error: resolve API credentials\n\nCaused by:\n"
              "    not logged in; run `tessavorin auth login`\n");
  }
  // Checked once after the loop: across all eleven runs the service recorded no request at all.
  EXPECT_TRUE(service.requests().empty());
}

// The content checks run in a fixed order before any request, the latest-message lookup
// included, so they hold even without a workspace to look it up in.
TEST(ConversationMessageAppend, ContentChecksStopBeforeAnythingIsSent) {
  // The accepted block types, in the order the error messages list them. Three of the checks below
  // expect this exact list.
  const std::string kTypes = "TEXT, FILE, IMAGE, THINKING, TOOL_USE, TOOL_RESULT";
  // Pairs the extra append arguments with the error text expected after `Error: `.
  struct Check {
    std::vector<std::string> args;
    std::string err;
  };
  // The order of the checks shows in the entries that carry several faults. Both JSON sources
  // together beat a missing file. Reading a missing file beats the clash with `--text`. That clash
  // beats JSON parsing and block validation. Blocks are counted from 0, and a `block_type` made
  // only of whitespace, including U+3000, counts as missing.
  const std::vector<Check> checks = {
      {{"--content-json", "[]", "--content-file", "missing.json", "--text", "t"},
       "pass --content-json or --content-file, not both\n"},
      {{"--content-file", "missing.json", "--text", "t"},
       "read content file missing.json\n\nCaused by:\n    No such file or directory\n"},
      {{"--content-json", R"([{"block_type":"TEXT"}])", "--text", "t"},
       "--text and --content-json both set message content; pass only one\n"},
      {{},
       "message content is required: pass --text <TEXT>, or --content-json / "
       "--content-file for non-text blocks\n"},
      {{"--content-json", "[1,"},
       "parse JSON from --content-json\n\nCaused by:\n"
       "    EOF while parsing a value at line 1 column 3\n"},
      {{"--content-json", "[] x"},
       "parse JSON from --content-json\n\nCaused by:\n"
       "    trailing characters at line 1 column 4\n"},
      {{"--content-json", R"({"block_type":"TEXT"})"},
       "--content-json must hold a JSON array of content blocks, found an object\n"
       "example: [{\"block_type\": \"TEXT\", \"text\": \"hello\"}]\n"},
      {{"--content-json", "[]"},
       "--content-json holds an empty array; a message needs at least one content block\n"},
      {{"--content-json", R"([{"block_type":"TEXT"},5])"},
       "--content-json: block 1 must be a JSON object, found a number\n"},
      {{"--content-json", R"([{"text":"t"}])"},
       "--content-json: block 0 is missing a non-empty `block_type` (one of " + kTypes + ")\n"},
      {{"--content-json", R"([{"block_type":" \u3000 "}])"},
       "--content-json: block 0 is missing a non-empty `block_type` (one of " + kTypes + ")\n"},
      {{"--content-json", R"([{"block_type":5}])"},
       "--content-json: block 0 has a `block_type` of a number, expected a string (one of " +
           kTypes + ")\n"},
      {{"--content-json", R"([{"block_type":null}])"},
       "--content-json: block 0 has a `block_type` of null, expected a string (one of " + kTypes +
           ")\n"},
  };
  // Each check becomes a request case that expects status 1, empty standard output, no reply and
  // no request. Its eighth field is std::nullopt, the same as in the no-workspace failure above,
  // so the content checks must come before the workspace is needed.
  std::vector<Case> cases;
  for (const auto& check : checks) {
    Case c{"", append_args(check.args), std::nullopt, std::nullopt, 1,
           "", "Error: " + check.err,   std::nullopt};
    // The case name is the extra arguments joined with trailing spaces. The check with no extra
    // arguments therefore gets an empty name.
    for (const auto& arg : check.args) c.name += arg + " ";
    cases.push_back(std::move(c));
  }
  run_request_cases(cases);
}

// Flow cases route several requests and list every request expected, in order. That makes the
// parent lookup, its absence with `--parent`, and what follows a failed step visible in each case.
TEST(ConversationMessageAppend, LooksUpTheParentAndReportsEachStep) {
  // The append body up to its last field. Each case completes it with the `parent_message_id` it
  // expects: m9 from the looked-up conversation, null from the bare one, or p1 from `--parent`.
  const std::string kAppendBody =
      R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":"TEXT","text":"hi"}],)";
  // The first two cases take the parent from the lookup. `current_message_id` m9 becomes the
  // parent, and the bare conversation gives null, which is still sent. The second case also shows
  // `--workspace w 2` encoded as `w%202` in the lookup path, while the append path stays
  // unchanged.
  const std::vector<FlowCase> cases = {
      {.name = "without --parent the message follows the conversation's latest",
       .args = append_args({"--text", "hi"}),
       .routes = {{"GET", kC1, Reply::envelope(kConversationReply)},
                  {"POST", kMessages, Reply::envelope(kMessageReply)}},
       .requests = {{"GET", kC1, ""},
                    {"POST", kMessages, kAppendBody + R"("parent_message_id":"m9"})"}},
       .out = kMessageOut + "\n"},
      {.name = "a conversation without a latest message gives a null parent",
       .args = append_args({"--text", "hi", "--workspace", "w 2"}),
       .routes = {{"GET", "/api/v3/workspaces/w%202/memories/conversations/c1",
                   Reply::envelope(kBareConversationReply)},
                  {"POST", kMessages, Reply::envelope(kMessageReply)}},
       .requests = {{"GET", "/api/v3/workspaces/w%202/memories/conversations/c1", ""},
                    {"POST", kMessages, kAppendBody + R"("parent_message_id":null})"}},
       .out = kMessageOut + "\n"},
      {.name = "a content file named - is a file, not standard input",
       .args = append_args({"--content-file", "-", "--parent", "p1"}),
       .routes = {{"POST", kMessages, Reply::envelope(kMessageReply)}},
       .requests = {{"POST", kMessages, kAppendBody + R"("parent_message_id":"p1"})"}},
       .out = kMessageOut + "\n",
       .stdin_data = "not JSON",
       .setup =
           [](Cli& cli, const std::string& base) {
             // This case supplies its own setup. It logs in the same way the later tests do, then
             // writes a file literally named `-`. The run's standard input holds `not JSON`, so a
             // successful append proves the file was read instead.
             cli.login(base, tessavorin::testing::kRequestCaseKey, "default", "w-mem");
             // The file's block lists `text` before `block_type`, yet the expected body equals
             // kAppendBody, because block keys are sent sorted.
             cli.write_file("-", R"([{"text":"hi","block_type":"TEXT"}])");
           }},
      {.name = "a failed lookup sends no append",
       .args = append_args({"--text", "hi"}),
       .routes = {{"GET", kC1, Reply::api_error(404, "NOT_FOUND", "no such conversation")}},
       .requests = {{"GET", kC1, ""}},
       .status = 1,
       .err = "Error: look up the latest message in conversation `c1`\n\nCaused by:\n"
              "    no such conversation [NOT_FOUND]\n",
       .err_is_prefix = true},
      {.name = "a failed append prints nothing",
       .args = append_args({"--text", "hi", "--parent", "p1"}),
       .routes = {{"POST", kMessages, Reply::api_error(409, "CONFLICT", "busy")}},
       .requests = {{"POST", kMessages, kAppendBody + R"("parent_message_id":"p1"})"}},
       .status = 1,
       .err = "Error: append message to conversation `c1`\n\nCaused by:\n    busy [CONFLICT]\n",
       .err_is_prefix = true},
      {.name = "the lookup without a workspace says how to skip it",
       .args = append_args({"--text", "hi", "--wait"}),
       .status = 1,
       .err = "Error: appending after the conversation's latest message needs a workspace to "
              "look that message up; name it with --parent <MESSAGE_ID> to skip the lookup\n\n"
              "Caused by:\n" +
              indent(kNoWorkspace) + "\n",
       .remembered = std::nullopt},
      {.name = "--wait alone without a workspace says that the wait needs it",
       .args = append_args({"--text", "hi", "--parent", "p1", "--wait"}),
       .status = 1,
       .err = "Error: --wait needs a workspace to poll the conversation's cook status\n\n"
              "Caused by:\n" +
              indent(kNoWorkspace) + "\n",
       .remembered = std::nullopt},
  };
  // The last two cases have no workspace and expect no request. Without `--parent`, the lookup
  // error comes first even with `--wait`. With `--parent`, only the wait reports that it needs
  // one.
  run_flow_cases(cases);
}

// With `--wait` the command appends, prints the message, then polls cook status. A poll that
// fails, or a timeout that elapses before the memory is built, ends with status 1 while the
// printed message stays on standard output.
TEST(ConversationMessageAppend, WaitsForTheConversationsMemory) {
  // Every append here uses `--parent p1`, except the first case, which checks its own body with a
  // null parent.
  const std::string kAppendBody =
      R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":"TEXT","text":"hi"}],)"
      R"("parent_message_id":"p1"})";
  // Poll path under the explicit workspace w1, used by the case that passes `--workspace w1`. The
  // other cases poll under `w-mem`, the same workspace the lookup uses.
  const std::string kCook = "/api/v3/workspaces/w1/memories/conversations/c1/cook-status";
  // The first case has no `--parent`, so it makes three requests: the lookup, the append with a
  // null parent, and one poll that already reports the memory finished, giving status 0.
  const std::vector<FlowCase> cases = {
      {.name = "finished at the first poll, in the workspace of the lookup",
       .args = append_args({"--text", "hi", "--wait"}),
       .routes = {{"GET", kC1, Reply::envelope(kBareConversationReply)},
                  {"POST", kMessages, Reply::envelope(kMessageReply)},
                  {"GET", std::string(kC1) + "/cook-status", cook_status(true)}},
       .requests = {{"GET", kC1, ""},
                    {"POST", kMessages,
                     R"({"actor_id":"a1","custom_id":"m1","content":[{"block_type":"TEXT",)"
                     R"("text":"hi"}],"parent_message_id":null})"},
                    {"GET", std::string(kC1) + "/cook-status", ""}},
       .out = kMessageOut + "\n"},
      {.name = "a timeout of 0 polls once and keeps the printed message",
       .args = append_args(
           {"--text", "hi", "--parent", "p1", "--wait", "--workspace", "w1", "--timeout", "0"}),
       .routes = {{"POST", kMessages, Reply::envelope(kMessageReply)},
                  {"GET", kCook, cook_status(false)}},
       .requests = {{"POST", kMessages, kAppendBody}, {"GET", kCook, ""}},
       .status = 1,
       .out = kMessageOut + "\n",
       .err = "Error: conversation `c1` was still building its memory when --timeout elapsed "
              "(0s); the message was appended and processing continues on the server\n"},
      {.name = "a failed poll ends the wait under its context",
       .args = append_args({"--text", "hi", "--parent", "p1", "--wait"}),
       .routes = {{"POST", kMessages, Reply::envelope(kMessageReply)},
                  {"GET", std::string(kC1) + "/cook-status",
                   Reply::api_error(503, "BUSY", "try later")}},
       .requests = {{"POST", kMessages, kAppendBody},
                    {"GET", std::string(kC1) + "/cook-status", ""}},
       .status = 1,
       .out = kMessageOut + "\n",
       .err = "Error: poll cook status of conversation `c1`\n\nCaused by:\n"
              "    try later [BUSY]\n",
       .err_is_prefix = true},
      {.name = "without --wait the timeout changes nothing",
       .args = append_args({"--text", "hi", "--parent", "p1", "--timeout", "0"}),
       .routes = {{"POST", kMessages, Reply::envelope(kMessageReply)}},
       .requests = {{"POST", kMessages, kAppendBody}},
       .out = kMessageOut + "\n"},
  };
  // With `--timeout 0` one poll is still sent before giving up, and the error reports the seconds
  // given as `(0s)`. Without `--wait`, `--timeout` is accepted and sends no poll.
  run_flow_cases(cases);
}

// A status that finishes at the second poll: the two polls lie one second apart.
TEST(ConversationMessageAppend, PollsAgainAfterOneSecond) {
  // No route list is given to a helper here, because this test inspects the recorded requests and
  // their timestamps directly.
  FakeService service;
  const std::string cook = std::string(kC1) + "/cook-status";
  service.on("POST", kMessages, Reply::envelope(kMessageReply));
  // Two routes on the same target. The three expected requests show the first route answers the
  // first poll (not finished) and the second answers the next (finished), so the command must poll
  // twice.
  service.on("GET", cook, cook_status(false));
  service.on("GET", cook, cook_status(true));
  Cli cli;
  // The login remembers workspace `w-mem`, which the wait needs even though `--parent` skips the
  // lookup.
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
  const auto got = cli.run(append_args({"--text", "hi", "--parent", "p1", "--wait"}));
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, kMessageOut + "\n");
  EXPECT_EQ(got.err, "");
  const auto requests = service.requests();
  // Exactly one append followed by two polls. The append is request 0, so the polls are requests 1
  // and 2.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, cook);
  EXPECT_EQ(requests[2].target, cook);
  // The gap is measured from the service's own receive times, so it covers the client's pause
  // between the two polls.
  const auto spacing = requests[2].received_at - requests[1].received_at;
  EXPECT_GE(spacing, 1s);
  EXPECT_LT(spacing, 10s);  // one sleep of a second, not the next one of two
}

// The message is on standard output, flushed, while the first poll is still unanswered.
TEST(ConversationMessageAppend, PrintsTheMessageBeforeWaiting) {
  // Checks the order of output and polling. The message must be readable while the first poll's
  // reply is still held back.
  FakeService service;
  const std::string cook = std::string(kC1) + "/cook-status";
  service.on("POST", kMessages, Reply::envelope(kMessageReply));
  Reply held = cook_status(true);
  // The status reply is held 1.5 s before its head is sent, longer than the 1 s this test waits
  // for output, so output seen in that window came before the reply.
  held.head_delay = 1500ms;
  service.on("GET", cook, held);
  Cli cli;
  cli.login(service.base_url(), tessavorin::testing::kRequestCaseKey, "default", "w-mem");
  // PtySession runs the command on a pseudo-terminal and lets the test read its output while it is
  // still running.
  PtySession session(cli, append_args({"--text", "hi", "--parent", "p1", "--wait"}));
  // Two recorded requests mean the append and the first poll have both arrived, so the poll is now
  // being held.
  ASSERT_TRUE(service.wait_for_requests(2));
  // The poll is held for 1.5 s; the message was written before it was sent.
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  // Reads every 10 ms for up to one second, stopping as soon as the whole message has arrived.
  while (session.out() != kMessageOut + "\n" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(session.out(), kMessageOut + "\n");
  // With WNOHANG, waitpid returns 0 while the child still runs. This proves the output came while
  // the poll was held, not at exit.
  EXPECT_EQ(waitpid(session.pid(), nullptr, WNOHANG), 0) << "still waiting for the poll";
  // finish lets the held poll complete. The command then exits 0 with no more output than the
  // message.
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kMessageOut + "\n");
}

// `-h` and `--help` print different texts. The short help carries the one-line workspace note; the
// long help carries the paragraph on `--wait`, indented under its option.
TEST(ConversationMessageAppend, HelpSaysWhenAWorkspaceIsNeeded) {
  Cli cli;
  const auto brief = cli.run({"conversation", "message", "append", "-h"});
  EXPECT_EQ(brief.status, 0);
  EXPECT_NE(brief.out.find("  Workspace that owns the conversation. Needed unless --parent is "
                           "given (to look up the latest message), and with --wait\n"),
            std::string::npos)
      << brief.out;
  const auto full = cli.run({"conversation", "message", "append", "--help"});
  EXPECT_EQ(full.status, 0);
  EXPECT_NE(full.out.find("Poll until the conversation's memory finishes building.\n\n"
                          "          Needs a workspace, even with `--parent`: the status lives on "
                          "a workspace-scoped endpoint."),
            std::string::npos)
      << full.out;
}

// Every entry is rejected by the argument parser, before any handler runs. No login or service is
// set up for them.
TEST(ConversationCommand, UsageErrorsStopBeforeTheHandler) {
  // The ids m1 through m100: 100 message ids, the most accepted. too_many adds a 101st.
  std::vector<std::string> ids = {"conversation", "message", "get", "c1"};
  for (int i = 1; i <= 100; ++i) ids.push_back("m" + std::to_string(i));
  auto too_many = ids;
  too_many.push_back("m101");
  // The ranges pinned here: `list --page-size` accepts 4294967295 and rejects 4294967296;
  // `fact-actions --page-size` accepts 1 through 100; `--timeout` takes a whole non-negative
  // number up to 18446744073709551615. `--actors` may appear once, with no empty entry, and
  // `--kind` is case-sensitive. `delete` has no `--by-custom-id`, and `message list` takes no
  // `--workspace`.
  const std::vector<tessavorin::testing::UsageCase> cases = {
      {{"conversation"}, "Usage: tessavorin conversation [OPTIONS] <COMMAND>"},
      {{"conv"}, "Usage: tessavorin conversation [OPTIONS] <COMMAND>"},
      {{"conversation", "message"}, "Usage: tessavorin conversation message [OPTIONS] <COMMAND>"},
      {{"conv", "msg"}, "Usage: tessavorin conversation message [OPTIONS] <COMMAND>"},
      {{"conversation", "create", "--name", "n"},
       "the following required arguments were not provided:\n  --custom-id <CUSTOM_ID>\n"
       "  --project <PROJECT>\n  --actors <IDS>"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", "a,,b"},
       "must not contain an empty entry; check for a doubled or trailing comma"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", " "},
       "must not be empty"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", "a", "--actors",
        "b"},
       "cannot be used multiple times"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", "a",
        "--metadata", "k"},
       "expected `key=value`, found `k`"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", "a",
        "--metadata", " =v"},
       "metadata key must not be empty in ` =v`"},
      {{"conversation", "create", "--custom-id", "c", "--project", "p", "--actors", "a", "--kind",
        "group"},
       "[possible values: DIRECT, GROUP]"},
      {{"conversation", "list", "--page-size", "4294967296"}, "--page-size <PAGE_SIZE>"},
      {{"conversation", "fact-actions", "c1", "--actor", "a", "--page-size", "0"},
       "--page-size <PAGE_SIZE>"},
      {{"conversation", "fact-actions", "c1", "--actor", "a", "--page-size", "101"},
       "--page-size <PAGE_SIZE>"},
      {{"conversation", "fact-actions", "c1"},
       "the following required arguments were not provided:\n  --project <PROJECT_ID>\n"
       "  --actor <ACTOR_ID>"},
      {{"conversation", "fact-actions", "c1", "--project", "p", "--actor", "a"},
       "cannot be used with"},
      {{"conversation", "consumed", "c1"}, "--message <MESSAGE_ID>"},
      {{"conversation", "get", "c1", "--by-custom-id", "--by-custom-id"},
       "cannot be used multiple times"},
      {{"conversation", "delete", "c1", "--by-custom-id"}, "unexpected argument '--by-custom-id'"},
      {{"conversation", "message", "get", "c1"}, "<MESSAGE_ID>..."},
      {too_many, "unexpected value 'm101' for '<MESSAGE_ID>...' found"},
      {{"conversation", "message", "get", "c1", "m1", " "}, "must not be empty"},
      {{"conversation", "message", "list", "c1", "--workspace", "w"},
       "unexpected argument '--workspace'"},
      {append_args({"--wait", "--wait"}), "cannot be used multiple times"},
      {append_args({"--wait=true"}), "unexpected value 'true' for '--wait' found"},
      {append_args({"--timeout=-1"}), "--timeout <SECS>"},
      {append_args({"--timeout", "1.5"}), "--timeout <SECS>"},
      {append_args({"--timeout", "++5"}), "--timeout <SECS>"},
      {append_args({"--timeout", "18446744073709551616"}), "--timeout <SECS>"},
  };
  run_usage_cases(cases);

  // The largest count of ids and the largest timeout parse (the login is missing, so the run
  // stops at the credentials with status 1, not with a usage error).
  Cli cli;
  // A fresh Cli without login. Status 1 rather than a usage error shows the parser accepted
  // exactly 100 ids.
  EXPECT_EQ(cli.run(ids).status, 1);
  // 18446744073709551615 is one below the 18446744073709551616 that the table rejects, so the
  // largest accepted timeout lies exactly at that boundary.
  EXPECT_EQ(cli.run(append_args({"--timeout", "18446744073709551615"})).status, 1);
}

}  // namespace
