// The scope input of the scope-set commands: which texts are accepted and what body they send,
// the exact message of each refusal, and the context that names where the text came from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "api/scopes/scopes.hpp"
#include "tree/scope_set.hpp"

namespace {

using namespace tessavorin;

// The body the entries would be sent as, with the reason "r".
std::string body_of(const std::vector<ScopeEntryInput>& entries) {
  // The dump writes members in a fixed order: reason, then scopes, and within each entry
  // resource_type, mode, instances, and within each instance id, workspace_id, actions,
  // via_permission_level, whatever order the input used.
  return scope_set_body(AccessScopeUpdate{"r", entries}).dump();
}

// The expected body uses the same reason "r", so each case lists only its scopes array.
std::string scopes_body(const std::string& scopes) {
  return R"({"reason":"r","scopes":)" + scopes + "}";
}

// The end of the unknown-member message, listing the four members an entry accepts.
constexpr const char* kEntryFields =
    "expected one of `resource_type`, `mode`, `instances`, `available_actions`";
// Shared by three cases, because a missing, null or empty instance list all give this same
// refusal.
constexpr const char* kLongInstancesMessage =
    "`t`: mode `instances` needs at least one instance. Leave the entry out to keep the type as "
    "it is; for an access group, mode `all` removes the type's instances";

// Accepted inputs are a bare array or an object whose `scopes` array is used, with its other
// members ignored. available_actions, effective_actions, permission_level and shadowed_actions
// never reach the body, and null members count as absent. Actions named in shadowed_actions are
// removed while the rest keep their order and repeats, so ["c","b","a","c"] minus "b" sends
// ["c","a","c"]. Mode all may keep an empty instance list, and empty ids or types are not checked.
TEST(ScopeInput, AcceptedInputsAndTheirBodies) {
  struct Case {
    std::string name, input, scopes;
  };
  const Case cases[] = {
      {"an array of entries",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"a"}]}])",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"a"}]}])"},
      {"a scope read fed back: other members of the object are ignored",
       R"({"role_key":"k","group_id":"g","principal_id":"p","role":"x",)"
       R"("scopes":[{"mode":"all","resource_type":"t","available_actions":["a"]}]})",
       R"([{"resource_type":"t","mode":"all"}])"},
      {"instance members in the order sent, read-only ones dropped",
       R"([{"resource_type":"t","mode":"instances","instances":[{"permission_level":"read",)"
       R"("via_permission_level":true,"effective_actions":["x"],"actions":["a"],)"
       R"("workspace_id":"w","id":"i"}]}])",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","workspace_id":"w",)"
       R"("actions":["a"],"via_permission_level":true}]}])"},
      {"null members count as absent",
       R"([{"resource_type":"t","mode":"all","instances":null,"available_actions":null},)"
       R"({"resource_type":"u","mode":"instances","instances":[{"id":"i","workspace_id":null,)"
       R"("actions":null,"via_permission_level":null,"shadowed_actions":null}]}])",
       R"([{"resource_type":"t","mode":"all"},)"
       R"({"resource_type":"u","mode":"instances","instances":[{"id":"i"}]}])"},
      {"mode all with an empty instance list keeps it",
       R"([{"resource_type":"t","mode":"all","instances":[]}])",
       R"([{"resource_type":"t","mode":"all","instances":[]}])"},
      {"resource types differing in case are two types",
       R"([{"resource_type":"T","mode":"all"},{"resource_type":"t","mode":"all"}])",
       R"([{"resource_type":"T","mode":"all"},{"resource_type":"t","mode":"all"}])"},
      {"a member given twice keeps its last value",
       R"([{"resource_type":"t","mode":"instances","mode":"all"}])",
       R"([{"resource_type":"t","mode":"all"}])"},
      {"shadowed actions are pruned, the rest keep their order and repeats",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i",)"
       R"("actions":["c","b","a","c"],"shadowed_actions":["b","z"]}]}])",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i",)"
       R"("actions":["c","a","c"]}]}])"},
      {"an empty action list is left alone",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","actions":[],)"
       R"("shadowed_actions":["b"]}]}])",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","actions":[]}]}])"},
      {"no further checks on ids, workspaces or types",
       R"([{"resource_type":"","mode":"instances","instances":[{"id":""},{"id":""}]}])",
       R"([{"resource_type":"","mode":"instances","instances":[{"id":""},{"id":""}]}])"},
  };
  // Each input must parse, and the entries are then turned into a body and compared as text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entries = parse_scope_entries(c.input);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(body_of(*entries), scopes_body(c.scopes));
  }
}

// Parser errors keep the parser's line and column, and decoding errors carry the "invalid scope
// entry:" prefix. Shape errors cover neither an array nor an object, an object without `scopes`,
// and an empty list. The rules then check a type listed twice, mode all with instances, mode
// instances without any, a mode spelled in other case, and an instance whose actions are all
// shadowed, whose message lists the shadowed actions, (b, c), not the listed ones.
TEST(ScopeInput, RefusalsAndTheirMessages) {
  struct Case {
    std::string name, input, message;
  };
  const Case cases[] = {
      {"not JSON", "[{", "scopes are not valid JSON: EOF while parsing an object at line 1 column 2"},
      {"empty text", "", "scopes are not valid JSON: EOF while parsing a value at line 1 column 0"},
      {"a string", R"("x")", "scopes must be a JSON array, or an object with a `scopes` array"},
      {"a number", "1", "scopes must be a JSON array, or an object with a `scopes` array"},
      {"null", "null", "scopes must be a JSON array, or an object with a `scopes` array"},
      {"an empty object", "{}", "a scopes object must carry a `scopes` array"},
      {"scopes null", R"({"scopes":null})",
       "invalid scope entry: invalid type: null, expected a sequence"},
      {"scopes an object", R"({"scopes":{}})",
       "invalid scope entry: invalid type: map, expected a sequence"},
      {"an empty array", "[]", "no scope entries given"},
      {"an empty scopes array", R"({"scopes":[]})", "no scope entries given"},
      {"an entry that is a string", R"(["t"])",
       "invalid scope entry: invalid type: string, expected struct ScopeEntryInput"},
      {"an instance that is a string", R"([{"resource_type":"t","mode":"all","instances":["i"]}])",
       "invalid scope entry: invalid type: string, expected struct ScopeInstanceInput"},
      {"an entry without mode", R"([{"resource_type":"t"}])",
       "invalid scope entry: missing field `mode`"},
      {"an instance without id", R"([{"resource_type":"t","mode":"all","instances":[{}]}])",
       "invalid scope entry: missing field `id`"},
      {"an unknown entry member", R"([{"resource_type":"t","mode":"all","extra":1}])",
       std::string("invalid scope entry: unknown field `extra`, ") + kEntryFields},
      {"an unknown instance member",
       R"([{"resource_type":"t","mode":"all","instances":[{"id":"i","level":1}]}])",
       "invalid scope entry: unknown field `level`, expected one of `id`, `workspace_id`, "
       "`actions`, `via_permission_level`, `effective_actions`, `shadowed_actions`, "
       "`permission_level`"},
      {"a number as an action",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","actions":[1]}]}])",
       "invalid scope entry: invalid type: integer `1`, expected a string"},
      {"only the first undecodable entry is reported", R"([{"mode":"all"},"x"])",
       "invalid scope entry: missing field `resource_type`"},
      {"a type listed twice", R"([{"resource_type":"t","mode":"all"},{"resource_type":"t","mode":"x"}])",
       "`t` is listed twice"},
      {"mode all with instances",
       R"([{"resource_type":"t","mode":"all","instances":[{"id":"i"}]}])",
       "`t`: mode `all` takes no instances"},
      {"mode instances without instances", R"([{"resource_type":"t","mode":"instances"}])",
       kLongInstancesMessage},
      {"mode instances with null instances",
       R"([{"resource_type":"t","mode":"instances","instances":null}])", kLongInstancesMessage},
      {"mode instances with no instance",
       R"([{"resource_type":"t","mode":"instances","instances":[]}])", kLongInstancesMessage},
      {"a mode in other letter case", R"([{"resource_type":"t","mode":"All"}])",
       "`t`: mode must be `all` or `instances`, not `All`"},
      {"every action shadowed",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","actions":["b"],)"
       R"("shadowed_actions":["b","c"]}]}])",
       "`t`: instance `i` lists only actions its role no longer grants (b, c); remove the "
       "instance, or list actions from `available_actions`"},
      // Pruning runs only after every entry passed the duplicate and mode rules.
      {"a duplicate is reported before a fully shadowed instance",
       R"([{"resource_type":"t","mode":"instances","instances":[{"id":"i","actions":["b"],)"
       R"("shadowed_actions":["b"]}]},{"resource_type":"t","mode":"all"}])",
       "`t` is listed twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entries = parse_scope_entries(c.input);
    // On an unexpected success the message shows the body that would have been sent.
    ASSERT_FALSE(entries) << body_of(*entries);
    EXPECT_EQ(entries.error(), c.message);
  }
}

// read_scope_entries takes the scopes inline or from a file and wraps a validation error in
// context naming the source, "invalid --scopes" or "invalid scopes in" plus the path; on success
// it returns the update with its reason.
TEST(ScopeInput, ContextNamesTheSource) {
  const std::filesystem::path dir = ::testing::TempDir();
  const auto file = dir / "scope_input_test.json";
  // The temporary stream closes at the end of this statement, so "[]" is written to the file
  // before it is read.
  std::ofstream(file) << "[]";

  // Inline text first, file path second, reason third.
  ScopeSetArgs inline_args{"[]", std::nullopt, "r", std::nullopt};
  auto got = read_scope_entries(inline_args);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain(),
            (std::vector<std::string>{"invalid --scopes", "no scope entries given"}));

  ScopeSetArgs file_args{std::nullopt, file, "r", std::nullopt};
  got = read_scope_entries(file_args);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain(), (std::vector<std::string>{"invalid scopes in " + file.string(),
                                                           "no scope entries given"}));

  // A file that cannot be read is the reader's error, without the validation context.
  ScopeSetArgs missing_args{std::nullopt, dir / "no_such_scope_file.json", "r", std::nullopt};
  // A missing file fails at the reading step, with the path in the context and the system's
  // message under it.
  got = read_scope_entries(missing_args);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().chain(),
            (std::vector<std::string>{"read scopes file " + (dir / "no_such_scope_file.json").string(),
                                      "No such file or directory"}));

  // The reason is kept exactly as typed.
  ScopeSetArgs good{R"([{"resource_type":"t","mode":"all"}])", std::nullopt, " why ", "\"e\""};
  auto update = read_scope_entries(good);
  ASSERT_TRUE(update) << update.error().message();
  EXPECT_EQ(scope_set_body(*update).dump(),
            R"({"reason":" why ","scopes":[{"resource_type":"t","mode":"all"}]})");
  // Runs only when every ASSERT above has passed, since a failed ASSERT returns from the test
  // early.
  std::filesystem::remove(file);
}

}  // namespace
