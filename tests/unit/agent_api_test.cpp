// Agents API pieces that need no service: the untyped JSON body request, query pairs and bodies
// of the agent and task calls, and the agent configuration object's checks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/agents/a2a/tasks.hpp"
#include "api/agents/agents.hpp"
#include "api/common/body.hpp"
#include "api/common/calls.hpp"
#include "commands/agent/config_file.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Json;

// Compares only the error's message text.
std::string error_text(const Error& error) { return error.message(); }

// The client only builds requests here; nothing is sent to the address. post_json_body sorts
// object keys at every depth, inside arrays too, and adds the bearer authorization and JSON
// content-type headers.
TEST(PostJsonBody, SortsEveryObjectAndAuthorizes) {
  auto client = build_api_client("http://127.0.0.1:9", "tsk_key");
  ASSERT_TRUE(client.has_value());
  Json body = Json::object();
  body["z"] = Json::object();
  body["z"]["b"] = 1;
  body["z"]["a"] = Json::array({Json::object({{"y", 1}, {"x", 2}})});
  body["a"] = "x";
  auto request = post_json_body(*client, "/api/v3/things", body);
  ASSERT_TRUE(request.has_value());
  // build consumes the request, hence the move.
  auto built = std::move(*request).build();
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->method, Method::Post);
  EXPECT_EQ(built->url, "http://127.0.0.1:9/api/v3/things");
  EXPECT_EQ(*built->body_text(), R"({"a":"x","z":{"a":[{"x":2,"y":1}],"b":1}})");
  const HeaderList want = {{"authorization", "Bearer tsk_key"},
                           {"content-type", "application/json"}};
  EXPECT_EQ(built->headers, want);

  // json_body_request takes the method explicitly, while post_json_body always uses Post.
  auto patch = json_body_request(*client, Method::Patch, "/api/v3/things/x", Json::object());
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(patch->method(), Method::Patch);

  // A ".." path segment is refused with an InvalidPathSegment error before any request exists.
  auto refused = post_json_body(*client, "/api/v3/things/..", Json::object());
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().get<core_error::InvalidPathSegment>(), nullptr);
}

// Absent options are left out of the query, while a zero page size and an empty continuation token
// are still sent.
TEST(AgentRequests, QueriesAndBodies) {
  EXPECT_EQ(agent_list_query({}), QueryPairs{});
  EXPECT_EQ(agent_list_query({5, std::nullopt, "n"}),
            (QueryPairs{{"page_size", "5"}, {"name_fuzzy", "n"}}));
  EXPECT_EQ(agent_list_query({0, "", "n"}),
            (QueryPairs{{"page_size", "0"}, {"continuation_token", ""}, {"name_fuzzy", "n"}}));

  // The fork body always holds custom_id, adds name and metadata only when given, sorts metadata
  // keys, and writes an empty map as {}.
  EXPECT_EQ(agent_fork_body({"c", std::nullopt, std::nullopt}).dump(), R"({"custom_id":"c"})");
  EXPECT_EQ(agent_fork_body({"c", "n", MetadataMap{{"b", "2"}, {"a", "1"}}}).dump(),
            R"({"custom_id":"c","name":"n","metadata":{"a":"1","b":"2"}})");
  EXPECT_EQ(agent_fork_body({"c", std::nullopt, MetadataMap{}}).dump(),
            R"({"custom_id":"c","metadata":{}})");

  // Each path segment is percent-encoded, so "/" becomes %2F and a space becomes %20.
  EXPECT_EQ(agent_base_path("w/1", "a 1"), "/api/v3/workspaces/w%2F1/agents/a%201");
  EXPECT_EQ(a2a_task_path("w", "a", "t/1"), "/api/v3/workspaces/w/agents/a/a2a/tasks/t%2F1");
}

// Task list pairs come out in one fixed order whatever order the fields were set in. An empty
// status is still sent, and include_artifacts is sent as the text "true".
TEST(AgentRequests, TaskListQueryOrder) {
  A2aTaskListOptions all{"c", "", 100, "p", 4294967295u, "2026", true};
  EXPECT_EQ(a2a_task_list_query(all),
            (QueryPairs{{"contextId", "c"},
                        {"status", ""},
                        {"pageSize", "100"},
                        {"pageToken", "p"},
                        {"historyLength", "4294967295"},
                        {"statusTimestampAfter", "2026"},
                        {"includeArtifacts", "true"}}));
  // The fields are set out of order to show that the order comes from the query builder.
  A2aTaskListOptions some;
  some.include_artifacts = true;
  some.status_timestamp_after = "t";
  some.page_size = 10;
  some.context_id = "c";
  EXPECT_EQ(a2a_task_list_query(some),
            (QueryPairs{{"contextId", "c"},
                        {"pageSize", "10"},
                        {"statusTimestampAfter", "t"},
                        {"includeArtifacts", "true"}}));
  EXPECT_EQ(a2a_task_list_query({}), QueryPairs{});

  // An absent comment is left out, while an empty comment is written.
  EXPECT_EQ(a2a_feedback_body("down", std::nullopt).dump(), R"({"rating":"down"})");
  EXPECT_EQ(a2a_feedback_body("up", "").dump(), R"({"rating":"up","comment":""})");
}

// A field counts as absent when it is missing, null, or a string that is empty or only white
// space, the ideographic space included. Any value that is not a string counts as present, even
// false or an empty array or object.
TEST(AgentConfig, RequiredFields) {
  struct Case {
    std::string config;
    bool present;
  };
  const std::vector<Case> cases = {
      {R"({})", false},
      {R"({"name":null})", false},
      {R"({"name":" \t\u3000"})", false},
      {R"({"name":""})", false},
      {R"({"name":" n "})", true},
      {R"({"name":5})", true},
      {R"({"name":false})", true},
      {R"({"name":[]})", true},
      {R"({"name":{}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const auto result = require_config_field(*record::parse_json(c.config), "name", "name");
    EXPECT_EQ(result.has_value(), c.present);
    if (!result) {
      EXPECT_EQ(error_text(result.error()),
                "`name` is required; pass --name or set \"name\" in --config");
    }
  }
  // The JSON key and the flag name are passed separately, so custom_id is asked for as
  // --custom-id.
  const auto custom = require_config_field(Json::object(), "custom_id", "custom-id");
  ASSERT_FALSE(custom.has_value());
  EXPECT_EQ(error_text(custom.error()),
            "`custom_id` is required; pass --custom-id or set \"custom_id\" in --config");
}

// A given flag value replaces or adds the member, even an empty string, while nullopt leaves the
// file's member in place.
TEST(AgentConfig, FlagsReplaceFileMembers) {
  Json config = *record::parse_json(R"({"name":5,"model":"m"})");
  set_config_field(config, "name", std::string("flag"));
  set_config_field(config, "model", std::nullopt);
  set_config_field(config, "description", std::string(""));
  EXPECT_EQ(config["name"], "flag");
  EXPECT_EQ(config["model"], "m");
  EXPECT_EQ(config["description"], "");
}

// Members that are not configuration fields, unknown ones included, are accepted. Any
// configuration field is refused even when its value is null. The error lists the refused fields
// in a fixed order that is neither alphabetical nor the input order, and it switches between "is
// ... field" and "are ... fields" by count.
TEST(AgentConfig, UpdateRefusesConfigurationFields) {
  const std::string tail =
      " configuration, and `agent update` changes identity only (name, description, "
      "metadata).\nConfiguration ";
  const std::string end =
      " can only change by creating a new version \u2014 use `tessavorin agent version create`.";
  struct Case {
    std::string config;
    std::string want;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {R"({"metadata":{},"name":"n","unknown":1})", ""},
      {R"({"model":null})", "`model` is" + tail + "field" + end},
      {R"({"skills":[],"model":"m"})", "`model`, `skills` are" + tail + "fields" + end},
      {R"({"runtime_bindings":1,"system_prompt":1,"capabilities":1,"output":1})",
       "`capabilities`, `output`, `system_prompt`, `runtime_bindings` are" + tail + "fields" +
           end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const auto result = reject_config_fields_on_update(*record::parse_json(c.config));
    if (c.want.empty()) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(error_text(result.error()), c.want);
    }
  }
}

}  // namespace
