// Actor and boundary records as the decoder reads them, and the command values their command
// lines convert to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/actors/actors.hpp"
#include "api/boundaries/boundaries.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;

using tessavorin::testing::command_value;
using tessavorin::testing::RecordCase;

// Each case names a record kind, an input and the expected printed form; a case with an empty
// printed form expects decoding to fail with the given error text instead. The printed forms show
// that an actor always prints every known member in one fixed order, with absent members as null
// and absent tags as an empty list. An actor can come from an array read by position, here id,
// custom_id, actor_type and display_name. A boundary prints only its present known members, then
// unknown members sorted by name at every depth, and keeps unknown members even when null. A
// boundary list array holds items, total and continuation token, so four entries are refused.
TEST(ActorBoundaryRecords, DecodeAndPrintOrder) {
  const std::vector<RecordCase> cases = {
      {"actor from an array by position", kActor, R"(["a1", null, "HUMAN", "Ann"])",
       R"({"id":"a1","custom_id":null,"actor_type":"HUMAN","display_name":"Ann",)"
       R"("description":null,"tags":[],"metadata":null,"created_at":null,"created_by":null,)"
       R"("updated_at":null})"},
      {"actor array without its display name", kActor, R"(["a1"])", "", "invalid length"},
      {"actor type is any text, kept as sent", kActor,
       R"({"id":"a","display_name":"d","actor_type":"","metadata":[1,"x"]})",
       R"({"id":"a","custom_id":null,"actor_type":"","display_name":"d","description":null,)"
       R"("tags":[],"metadata":[1,"x"],"created_at":null,"created_by":null,"updated_at":null})"},
      {"actor type that is no text", kActor, R"({"id":"a","display_name":"d","actor_type":1})", "",
       "invalid type: integer `1`, expected a string"},
      {"actor with null tags", kActor, R"({"id":"a","display_name":"d","tags":null})", "",
       "invalid type: null"},
      {"actor without display name", kActor, R"({"id":"a"})", "", "missing field `display_name`"},
      {"actor given one member twice", kActor, R"({"id":"a","display_name":"d","id":"b"})", "",
       "duplicate field `id`"},
      {"binding list drops unknown members", kWorkspaceActorList,
       R"({"items":[{"actor_id":"a","x":1}],"more":true})",
       R"({"items":[{"actor_id":"a","custom_id":null,"actor_type":null,"display_name":null,)"
       R"("tags":[],"status":null,"bound_at":null}],"continuation_token":null})"},
      {"boundary keeps unknown members sorted, leaves out absent ones", kBoundary,
       R"({"z":null,"id":"b","name":null,"project_ids":[],"a":{"y":1,"x":2}})",
       R"({"id":"b","project_ids":[],"a":{"x":2,"y":1},"z":null})"},
      {"boundary is read from an object only", kBoundary, R"(["b"])", "",
       "expected struct Boundary"},
      {"boundary projects must be texts", kBoundary, R"({"id":"b","project_ids":[1]})", "",
       "expected a string"},
      {"boundary list from an array of three", kBoundaryList, R"([[{"id":"b"}],2,null])",
       R"({"items":[{"id":"b"}],"total":2,"continuation_token":null})"},
      {"boundary list from more than three", kBoundaryList, R"([[],1,"t",4])", "",
       "invalid length 4"},
      {"boundary list with a fractional total", kBoundaryList, R"({"total":1.5})", "",
       "expected u64"},
  };
  // The whole table is handed over at once, so one failing case does not stop the others from
  // running.
  tessavorin::testing::run_record_cases(cases);
}

// Query pairs follow one fixed order, and only options given as nullopt are left out.
TEST(ActorBoundaryRequests, QueryPairsAndBodiesLeaveOutWhatIsNotGiven) {
  // All options absent gives no pairs at all.
  EXPECT_EQ(actor_list_query_pairs({}), QueryPairs{});
  // An empty continuation token is still sent as an empty value. Each tag becomes its own "tags"
  // pair, in the order given.
  EXPECT_EQ(actor_list_query_pairs({20, "", "n", std::vector<std::string>{"a", "b"}}),
            (QueryPairs{{"page_size", "20"},
                        {"continuation_token", ""},
                        {"display_name_fuzzy", "n"},
                        {"tags", "a"},
                        {"tags", "b"}}));
  // An empty tag list adds nothing, unlike an empty string, which is sent.
  EXPECT_EQ(actor_list_query_pairs(
                {std::nullopt, std::nullopt, std::nullopt, std::vector<std::string>{}}),
            QueryPairs{});
  // The two absent middle options are dropped, so the fourth option's name_fuzzy pair follows
  // workspace_id directly.
  EXPECT_EQ(boundary_list_query_pairs({"w", std::nullopt, std::nullopt, "x"}),
            (QueryPairs{{"workspace_id", "w"}, {"name_fuzzy", "x"}}));

  // Absent members are left out of the body, while an empty description and an empty tag list are
  // written as values.
  EXPECT_EQ(actor_update_body({std::nullopt, "", std::vector<std::string>{}, std::nullopt}).dump(),
            R"({"description":"","tags":[]})");
  // Metadata objects come out with their keys sorted at every depth, "b"'s inner c before d, and a
  // null member inside metadata is kept.
  EXPECT_EQ(actor_create_body({"c", "d", std::nullopt, std::nullopt,
                               record::Json::parse(R"({"b":{"d":1,"c":2},"a":null})")})
                .dump(),
            R"({"custom_id":"c","display_name":"d","metadata":{"a":null,"b":{"c":2,"d":1}}})");
  // An empty project list and an empty human_actor_id are written, which lets an update clear
  // them.
  EXPECT_EQ(
      boundary_update_body({std::nullopt, std::vector<std::string>{}, "", std::nullopt}).dump(),
      R"({"project_ids":[],"human_actor_id":""})");
  // An update reports no change only when every optional member is absent.
  EXPECT_TRUE(BoundaryUpdate{}.changes_nothing());
  // An empty string is still a given value and so counts as a change.
  EXPECT_FALSE((BoundaryUpdate{std::nullopt, std::nullopt, std::nullopt, ""}.changes_nothing()));
}

// command_value parses the words as a command line and returns the converted command value.
TEST(ActorBoundaryCommandValues, KeepWhatTheValueParsersMade) {
  const auto list = command_value<ActorCommand>({"actor", "list"});
  const auto& l = std::get<ActorCommand::List>(list.command);
  // With no flags every option stays empty, the workspace included.
  EXPECT_FALSE(l.page_size || l.continuation_token || l.display_name_fuzzy || l.tags ||
               l.workspace);

  // The actor id keeps its surrounding spaces, and --clear-tags sets only the flag, leaving the
  // tag list absent.
  const auto update = command_value<ActorCommand>({"actor", "update", " a1 ", "--clear-tags"});
  const auto& u = std::get<ActorCommand::Update>(update.command);
  EXPECT_EQ(u.id, " a1 ");
  EXPECT_TRUE(u.clear_tags);
  EXPECT_FALSE(u.tags);

  // Bind without --workspace leaves the workspace empty and takes the actor id as given.
  const auto bind = command_value<ActorCommand>({"actor", "bind", "--actor", "a1"});
  const auto& b = std::get<ActorCommand::Bind>(bind.command).binding;
  EXPECT_FALSE(b.workspace);
  EXPECT_EQ(b.actor, "a1");

  // The name keeps its spaces, while the custom id is trimmed and the project list is split at
  // commas with each entry trimmed.
  const auto create = command_value<BoundaryCommand>(
      {"boundary", "create", "--name", " n ", "--projects", "p1, p2", "--custom-id", " c "});
  const auto& c = std::get<BoundaryCommand::Create>(create.command);
  EXPECT_EQ(c.name, " n ");
  EXPECT_EQ(c.custom_id, "c");
  EXPECT_EQ(c.projects, (std::vector<std::string>{"p1", "p2"}));

  const auto bupdate =
      command_value<BoundaryCommand>({"boundary", "update", " b1 ", "--clear-projects"});
  const auto& bu = std::get<BoundaryCommand::Update>(bupdate.command);
  // A boundary update id is trimmed, unlike the actor update id, which keeps " a1 ".
  EXPECT_EQ(bu.id, "b1");
  EXPECT_TRUE(bu.clear_projects);
  // --clear-projects sets only its own flag and leaves projects, name and the other clear flags
  // unset.
  EXPECT_FALSE(bu.projects || bu.clear_human_actor || bu.clear_agent || bu.name);
}

}  // namespace
