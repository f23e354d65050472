/*
 * Checks that workspace records decode through their schemas to an exact compact form or an exact
 * error message, and that list query pairs and the workspace path are built as expected. Each
 * decode case runs through one loop that picks its checks from the case's error flag.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/workspaces/workspaces.hpp"
#include "support/record.hpp"

namespace {

using namespace tessavorin;
using record::Json;

struct Case {
  std::string name;
  const record::RecordSchema* schema;
  std::string input;
  std::string want;  // compact printable form, or the decoder's message
  // Selects which branch of the loop checks the case: when set, the decode must fail and want must
  // equal its message.
  bool error = false;
};

// The expected outputs list fields in schema order and fill absent optional fields with null.
TEST(WorkspaceRecords, Decode) {
  const std::vector<Case> cases = {
      {"metadata of any kind is kept as sent", &kWorkspace,
       R"({"id":"w","name":"n","metadata":[2,"x"],"created_by":null})",
       R"({"id":"w","name":"n","description":null,"metadata":[2,"x"],"custom_id":null,)"
       R"("created_at":null,"updated_at":null})"},
      {"metadata number", &kWorkspace, R"({"id":"w","name":"n","metadata":7})",
       R"({"id":"w","name":"n","description":null,"metadata":7,"custom_id":null,)"
       R"("created_at":null,"updated_at":null})"},
      {"null name is a type mismatch", &kWorkspace, R"({"id":"w","name":null})",
       "invalid type: null, expected a string", true},
      {"missing id", &kWorkspace, R"({"name":"n"})", "missing field `id`", true},
      {"not an object", &kWorkspace, R"(["w","n"])",
       "invalid type: sequence, expected struct Workspace", true},
      {"list drops unknown members and has no total", &kWorkspaceList,
       R"({"total":3,"x":1,"continuation_token":"t","items":[{"name":"n","id":"w","k":false}]})",
       R"({"items":[{"id":"w","name":"n","description":null,"metadata":null,"custom_id":null,)"
       R"("created_at":null,"updated_at":null,"k":false}],"continuation_token":"t"})"},
      {"list items null is refused", &kWorkspaceList, R"({"items":null})",
       "invalid type: null, expected a sequence", true},
      {"list of something else", &kWorkspaceList, R"("x")",
       "invalid type: string, expected struct WorkspaceList", true},
  };
  for (const auto& c : cases) {
    // Labels any failure with the case name, since all cases share one test.
    SCOPED_TRACE(c.name);
    auto got = record::decode(*c.schema, Json::parse(c.input));
    if (c.error) {
      // The streamed dump runs only when the assertion fails, which is exactly when a value
      // exists.
      ASSERT_FALSE(got.has_value()) << got->dump();
      EXPECT_EQ(got.error(), c.want);
    } else {
      // Likewise, error() is read only when decoding produced no value.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(got->dump(), c.want);
    }
  }
}

TEST(WorkspaceRecords, ListQueryAndPath) {
  EXPECT_EQ(workspace_list_query_pairs({}), QueryPairs{});
  EXPECT_EQ(workspace_list_query_pairs({1, std::nullopt, std::nullopt}),
            (QueryPairs{{"page_size", "1"}}));
  // Empty strings still yield pairs; only nullopt leaves a key out. Pairs keep the order
  // page_size, continuation_token, name_fuzzy.
  EXPECT_EQ(workspace_list_query_pairs({std::nullopt, "", ""}),
            (QueryPairs{{"continuation_token", ""}, {"name_fuzzy", ""}}));
  // The largest 32-bit value prints in full decimal.
  EXPECT_EQ(workspace_list_query_pairs({4294967295u, "t", "n"}),
            (QueryPairs{{"page_size", "4294967295"}, {"continuation_token", "t"},
                        {"name_fuzzy", "n"}}));
  // The space becomes %20 and the slash %2F, so the id stays a single path segment.
  EXPECT_EQ(workspace_path("a b/c"), "/api/v3/workspaces/a%20b%2Fc");
}

}  // namespace
