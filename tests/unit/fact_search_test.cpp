// Facts, conflicts, memory settings and search: paths, query pairs, bodies, the owner rules,
// the instruction's length count, the draft's own time limit, and the command values their
// command lines convert to.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/conflicts/conflicts.hpp"
#include "api/facts/facts.hpp"
#include "api/facts/memory_settings.hpp"
#include "api/search/search.hpp"
#include "commands/cli_command.hpp"
#include "commands/fact/instruction.hpp"
#include "output/json_output.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;

using tessavorin::testing::command_value;
using namespace std::chrono_literals;

// Owner ids holding a slash, a space and a two-byte UTF-8 character, so every path check exercises
// percent-encoding.
const MemoryScope kActor{MemoryOwnerKind::Actor, "a/1"};
const MemoryScope kProject{MemoryOwnerKind::Project, "p 1"};
const MemoryScope kAgent{MemoryOwnerKind::Agent, "g\xc3\xa9"};

// Each id, workspace included, is percent-encoded as one path segment with uppercase hex: /
// becomes %2F, space %20 and ? %3F. Actor and agent facts sit directly under the owner, while
// project facts and the conflicts shown sit under a memories segment.
TEST(FactPaths, EveryIdIsOneSegment) {
  EXPECT_EQ(memory_scope_path("w1", kActor), "/api/v3/workspaces/w1/actors/a%2F1");
  EXPECT_EQ(facts_path("w1", kActor), "/api/v3/workspaces/w1/actors/a%2F1/facts");
  EXPECT_EQ(facts_path("w/1", kProject, "f?1"),
            "/api/v3/workspaces/w%2F1/projects/p%201/memories/facts/f%3F1");
  EXPECT_EQ(facts_path("w1", kAgent, "f1"), "/api/v3/workspaces/w1/agents/g%C3%A9/facts/f1");
  EXPECT_EQ(conflicts_path("w1", kProject),
            "/api/v3/workspaces/w1/projects/p%201/memories/conflicts");
  EXPECT_EQ(conflicts_path("w1", kAgent, "c/1"),
            "/api/v3/workspaces/w1/agents/g%C3%A9/memories/conflicts/c%2F1");
}

// Makes prefix followed by i for each i from `from` up to but not including `to`; ids("a", 0, 3)
// gives a0, a1, a2.
std::vector<std::string> ids(const char* prefix, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// check_fact_list_owners needs at least one id, and at most 50 distinct ones across actors,
// projects and agents together. The same text under two options counts once, so a0..a24 as both
// actors and projects plus x0..x24 makes 50. Switching the projects to p0..p24 makes 75.
TEST(FactListOwners, CountsDistinctExactTexts) {
  const auto rule = [](const std::vector<std::string>& actors,
                       const std::vector<std::string>& projects,
                       const std::vector<std::string>& agents) -> std::string {
    auto result = check_fact_list_owners(actors, projects, agents);
    return result ? "ok" : result.error().message();
  };
  EXPECT_EQ(rule({}, {}, {}), "listing facts needs at least one actor, project, or agent id");
  EXPECT_EQ(rule({}, {}, {"g"}), "ok");
  EXPECT_EQ(rule(ids("a", 0, 50), {}, {}), "ok");
  EXPECT_EQ(rule(ids("a", 0, 25), ids("a", 0, 25), ids("x", 0, 25)), "ok");
  EXPECT_EQ(rule(ids("a", 0, 25), ids("p", 0, 25), ids("x", 0, 25)),
            "listing facts accepts at most 50 distinct actor, project, and agent ids; got 75");
  // Repeats, and one id under two options, count once; texts are compared exactly.
  auto repeated = ids("a", 0, 50);
  repeated.push_back("a0");
  // a0..a49 with a0 repeated, plus a1 and a2 again under other options, still makes 50 distinct
  // ids.
  EXPECT_EQ(rule(repeated, {"a1"}, {"a2"}), "ok");
  // The leading space makes " a0" differ from a0, so this makes 51.
  EXPECT_EQ(rule(ids("a", 0, 50), {" a0"}, {}),
            "listing facts accepts at most 50 distinct actor, project, and agent ids; got 51");
}

// Unset options are left out, while given values go out as written: repeats stay, blanks and empty
// strings are kept, and numbers and booleans become decimal text and true or false. Pairs come in
// a fixed order, owners first and paging last.
TEST(FactRequests, QueryPairsAndBodiesLeaveOutWhatIsNotGiven) {
  EXPECT_EQ(fact_list_query_pairs({{"a"}, {}, {}, std::nullopt, std::nullopt, std::nullopt}),
            (QueryPairs{{"actor_ids", "a"}}));
  EXPECT_EQ(fact_list_query_pairs({{"a", "a"}, {"p"}, {"g"}, " q ", 5u, ""}),
            (QueryPairs{{"actor_ids", "a"},
                        {"actor_ids", "a"},
                        {"project_ids", "p"},
                        {"agent_ids", "g"},
                        {"fact_fuzzy", " q "},
                        {"page_size", "5"},
                        {"continuation_token", ""}}));
  EXPECT_EQ(conflict_list_query_pairs({}), QueryPairs{});
  EXPECT_EQ(conflict_list_query_pairs({true, "self", "logical", false, 1u, "t"}),
            (QueryPairs{{"resolved", "true"},
                        {"category", "self"},
                        {"conflict_type", "logical"},
                        {"stale", "false"},
                        {"page_size", "1"},
                        {"continuation_token", "t"}}));

  // Only given members appear; metadata is sent with its keys sorted at every depth and its nulls
  // kept.
  EXPECT_EQ(fact_update_body(" t ", std::nullopt).dump(), R"({"fact":" t "})");
  EXPECT_EQ(fact_update_body(std::nullopt, record::Json::object()).dump(), R"({"metadata":{}})");
  EXPECT_EQ(fact_update_body("t", record::Json::parse(R"({"b":[{"z":1,"y":2}],"a":null})")).dump(),
            R"({"fact":"t","metadata":{"a":null,"b":[{"y":2,"z":1}]}})");

  // edits is left out when empty; given edits keep their order and exact text.
  EXPECT_EQ(conflict_resolve_body({"dismiss", std::nullopt, {}}).dump(),
            R"({"strategy":"dismiss"})");
  EXPECT_EQ(conflict_resolve_body({"edit_fact", std::nullopt, {{"f2", " x "}, {"f1", ""}}}).dump(),
            R"({"strategy":"edit_fact","edits":[{"fact_id":"f2","new_fact_text":" x "},)"
            R"({"fact_id":"f1","new_fact_text":""}]})");

  // An empty draft request sends an empty object. An empty language is still sent, and the true
  // third member appears as use_existing_facts while the false fourth adds nothing.
  EXPECT_EQ(fact_instruction_draft_body({}).dump(), "{}");
  EXPECT_EQ(fact_instruction_draft_body({std::nullopt, "", true, false}).dump(),
            R"({"language":"","use_existing_facts":true})");

  // Unset filters are left out and an empty list is still sent as []. A top_k equal to the largest
  // 32-bit unsigned value passes through unchanged.
  EXPECT_EQ(search_request_body({"q", std::nullopt, std::nullopt, std::nullopt, std::nullopt})
                .dump(),
            R"({"query":"q"})");
  EXPECT_EQ(search_request_body({"q", std::vector<std::string>{}, std::vector<std::string>{"a"},
                                 std::vector<std::string>{"fact"}, 4294967295u})
                .dump(),
            R"({"query":"q","project_ids":[],"actor_ids":["a"],"memory_types":["fact"],)"
            R"("top_k":4294967295})");
}

// Each case names a record type and an input, and expects either the printed output or, when that
// is empty, an error text. A Fact drops null members and cannot come from an array, while a fact
// list is read from an array by position. SearchFact and SearchDocument print every known member,
// nulls included. A highlight keeps unknown members and defaults chunks to []. A rank must be a
// whole number within u32.
TEST(FactSearchRecords, DecodeAndPrint) {
  const std::vector<tessavorin::testing::RecordCase> cases = {
      {"a fact with only its id", kFact, R"({"id":"f","owner":null,"expired":null})",
       R"({"id":"f"})"},
      {"a fact's owner drops what it does not know", kFact,
       R"({"id":"f","owner":{"x":1,"id":"a","type":"actor"}})",
       R"({"id":"f","owner":{"type":"actor","id":"a"}})"},
      {"a fact's owner with a null id", kFact, R"({"id":"f","owner":{"id":null,"type":"t"}})", "",
       "invalid type: null"},
      {"a fact whose expiry flag is a text", kFact, R"({"id":"f","expired":"no"})", "",
       "expected a boolean"},
      {"a fact is read from an object only", kFact, R"(["f"])", "", "expected struct Fact"},
      {"a fact list from an array by position", kFactList, R"([[{"id":"f"}],2])",
       R"({"items":[{"id":"f"}],"total":2})"},
      {"a conflict list keeps no unknown members", kConflictList, R"({"items":[],"x":1})",
       R"({"items":[]})"},
      {"settings need their instruction", kMemorySettings, R"({"other":1})", "",
       "missing field `fact_instruction`"},
      {"a search fact's rank at the top of its range", kSearchFact,
       R"({"id":"f","rank":4294967295,"score":-2})",
       R"({"rank":4294967295,"id":"f","fact":null,"score":-2.0,"metadata":null,)"
       R"("created_at":null,"updated_at":null})"},
      {"a search fact's fractional rank", kSearchFact, R"({"id":"f","rank":2.0})", "",
       "invalid type: floating point `2.0`, expected u32"},
      {"a search document's unknown members are dropped", kSearchDocument,
       R"({"document_id":"d","zz":1})",
       R"({"rank":null,"document_id":"d","document_name":null,"file_name":null,)"
       R"("document_summary":null,"source_type":null,"sheet_name":null,"items":[]})"},
      {"a highlight without chunks", kHighlight, R"({"b":1,"a":2})",
       R"({"chunks":[],"a":2,"b":1})"},
  };
  tessavorin::testing::run_record_cases(cases);
  // A whole score keeps one decimal place when printed.
  const auto fact = record::decode_text(kSearchFact, R"({"id":"f","score":1})");
  ASSERT_TRUE(fact);
  EXPECT_NE(format_json_pretty(*fact).find("\"score\": 1.0,"), std::string::npos);
}

// Counts UTF-16 code units: characters of up to three UTF-8 bytes count one, and four-byte
// characters count two. The last text is one three-byte character and two four-byte ones, so 1 + 2
// + 2 = 5.
TEST(FactInstruction, LengthIsCountedInUtf16Units) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc\n"), 4u);
  EXPECT_EQ(utf16_length("\xc3\xa9\xe3\x80\x80"), 2u);         // é and U+3000
  EXPECT_EQ(utf16_length("\xf0\x9f\x98\x80" "a"), 3u);          // an emoji counts twice
  EXPECT_EQ(utf16_length("\xe4\xb8\xad\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"), 5u);
}

// Building the draft request needs no server, so the address points at port 1. The request carries
// its own 180000 ms (three minute) limit instead of the client default.
TEST(FactInstruction, DraftAloneWaitsLongerThanTheDefault) {
  auto client = build_api_client("http://127.0.0.1:1", "tsk_test_0123456789abcdef");
  ASSERT_TRUE(client);
  auto draft = fact_instruction_draft_request(*client, "w1", kActor, {});
  ASSERT_TRUE(draft);
  const auto request = std::move(*draft).build();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->timeout, std::chrono::milliseconds(180'000));
  EXPECT_EQ(request->url, "http://127.0.0.1:1/api/v3/workspaces/w1/actors/a%2F1/settings/"
                          "fact-instruction/draft");

  // Against a service slower than the client's default limit (made short here), the settings
  // request gives up while the draft still gets its answer.
  tessavorin::testing::FakeService service;
  // Each reply holds back its head for 600 ms, three times the 200 ms default set below but far
  // under the draft's own limit.
  auto slow = [](std::string data) {
    auto reply = tessavorin::testing::Reply::envelope_text(std::move(data));
    reply.head_delay = 600ms;
    return reply;
  };
  const std::string settings = "/api/v3/workspaces/w1/actors/a%2F1/settings";
  service.on("PATCH", settings, slow(R"({"fact_instruction":""})"));
  service.on("POST", settings + "/fact-instruction/draft", slow(R"({"fact_instruction":"d"})"));
  HttpClientOptions options;
  options.default_timeout = 200ms;
  auto impatient = build_api_client(service.base_url(), "tsk_test_0123456789abcdef", options);
  ASSERT_TRUE(impatient);

  // Clearing the instruction runs under the default limit, so it fails as an Http error whose
  // source reports a timeout.
  const auto cleared = update_memory_settings(*impatient, "w1", kActor, "");
  ASSERT_FALSE(cleared);
  const auto* http = cleared.error().get<core_error::Http>();
  ASSERT_NE(http, nullptr) << cleared.error().message();
  EXPECT_TRUE(http->source.is_timeout());

  // The draft outlasts the delay and returns the envelope's data.
  const auto drafted = draft_fact_instruction(*impatient, "w1", kActor, {});
  ASSERT_TRUE(drafted) << drafted.error().message();
  EXPECT_EQ(drafted->dump(), R"({"fact_instruction":"d"})");
}

// Checks the command values the parsers build. An --edit splits at its first =: the fact id is
// trimmed and the text kept as written. So " f1 =a=b" gives f1 and a=b, and "f2= y" keeps its
// leading space. --text and --file can be given together at this stage. The search query is
// trimmed but the workspace is not, and --types keeps repeats in order. Options left out stay
// unset.
TEST(FactSearchCommandValues, KeepWhatTheValueParsersMade) {
  const auto add = command_value<FactCommand>({"fact", "add", "--actor", "a", "one", "two"});
  const auto& a = std::get<FactCommand::Add>(add.command);
  EXPECT_EQ(a.facts, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(a.scope.actor, "a");
  EXPECT_FALSE(a.scope.workspace || a.scope.project || a.scope.agent);

  const auto list = command_value<FactCommand>({"fact", "conflict", "list", "--actor", "a"});
  const auto& l = std::get<FactConflictCommand::List>(
      std::get<FactCommand::Conflict>(list.command).command.command);
  EXPECT_FALSE(l.resolved || l.stale || l.category || l.conflict_type || l.page_size);

  const auto resolve =
      command_value<FactCommand>({"fact", "conflict", "resolve", "c1", "--actor", "a", "--strategy",
                                  "edit_fact", "--edit", " f1 =a=b", "--edit", "f2= y"});
  const auto& r = std::get<FactConflictCommand::Resolve>(
      std::get<FactCommand::Conflict>(resolve.command).command.command);
  EXPECT_EQ(r.strategy, ConflictStrategy::EditFact);
  EXPECT_FALSE(r.keep_fact_id);
  ASSERT_EQ(r.edits.size(), 2u);
  EXPECT_EQ(r.edits[0].fact_id, "f1");
  EXPECT_EQ(r.edits[0].new_fact_text, "a=b");
  EXPECT_EQ(r.edits[1].fact_id, "f2");
  EXPECT_EQ(r.edits[1].new_fact_text, " y");

  const auto set = command_value<FactCommand>(
      {"fact", "instruction", "set", "--actor", "a", "--text", "x", "--file", "-"});
  const auto& s = std::get<FactInstructionCommand::Set>(
      std::get<FactCommand::Instruction>(set.command).command.command);
  EXPECT_EQ(s.text, "x");
  EXPECT_EQ(s.file, "-");

  const auto search = command_value<SearchArgs>(
      {"search", "  weather  ", "--types", "fact,document,fact", "--workspace", " w "});
  EXPECT_EQ(search.query, "weather");
  EXPECT_EQ(search.workspace, " w ");
  EXPECT_EQ(search.types,
            (std::vector<MemoryType>{MemoryType::Fact, MemoryType::Document, MemoryType::Fact}));
  EXPECT_FALSE(search.projects || search.actors || search.top_k);
}

// require_one_memory_owner needs exactly one of the three owner members after the workspace, and
// an empty text still counts as given. The workspace is optional and is passed through.
TEST(FactOwnerRule, ExactlyOneOwnerAnEmptyOneIncluded) {
  const auto owner = require_one_memory_owner({"w", std::nullopt, "", std::nullopt});
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->workspace, "w");
  EXPECT_EQ(owner->scope.kind, MemoryOwnerKind::Project);
  EXPECT_EQ(owner->scope.id, "");

  const auto agent = require_one_memory_owner({std::nullopt, std::nullopt, std::nullopt, "g"});
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->scope.kind, MemoryOwnerKind::Agent);
  EXPECT_FALSE(agent->workspace);

  // A workspace alone names no owner and fails.
  EXPECT_FALSE(require_one_memory_owner({"w", std::nullopt, std::nullopt, std::nullopt}));
  // Two owners given, both empty, fail with a single-message error.
  const auto several = require_one_memory_owner({std::nullopt, "", "", std::nullopt});
  ASSERT_FALSE(several);
  EXPECT_EQ(several.error().chain().size(), 1u);
}

}  // namespace
