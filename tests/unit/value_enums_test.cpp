/*
 * These tests pin the enumerations whose words appear on command lines. They cover declared names
 * and their order, exact word matching, help texts, and stepping through names, plus two
 * hand-written parsers for memory types and version selectors. The joined, comma-separated name
 * list appears both in the expected names and inside refusal texts, so renaming or reordering an
 * enumerator shows up in more than one test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/access/access_command.hpp"
#include "commands/agent/agent_command.hpp"
#include "commands/agent_skills/agent_skills_command.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/library/library_command.hpp"
#include "commands/router/router_command.hpp"
#include "commands/search/search_command.hpp"
#include "tree/value_enums.hpp"

namespace {

using namespace tessavorin;

// The declared names of an enumeration, in order, joined for comparison.
template <class E>
std::string names_of() {
  // Names are joined with ", ", as the expected strings and the "possible values" refusals show.
  return join_value_names(value_names<E>());
}

// Names keep their declared spelling: DIRECT and GROUP are upper case, ResourceKind uses hyphens,
// and ConflictStrategy uses underscores.
TEST(ValueEnums, NamesInDeclarationOrder) {
  struct Case {
    const char* enumeration;
    std::string names;
    std::string want;
  };
  const Case cases[] = {
      {"SkillTarget", names_of<SkillTarget>(), "claude, agents, all"},
      {"ConversationKind", names_of<ConversationKind>(), "DIRECT, GROUP"},
      {"RouterProtocol", names_of<RouterProtocol>(), "openai, anthropic"},
      {"OnConflict", names_of<OnConflict>(), "rename, deny, overwrite, replace"},
      {"ConflictCategory", names_of<ConflictCategory>(), "m2m, m2d, self"},
      {"ConflictStrategy", names_of<ConflictStrategy>(),
       "keep_fact, trust_fact, trust_document, dismiss, edit_fact"},
      {"ConflictType", names_of<ConflictType>(), "logical, knowledge"},
      {"FeedbackRating", names_of<FeedbackRating>(), "up, down"},
      {"ResourceKind", names_of<ResourceKind>(),
       "workspace, project, actor, agent, boundary, db-connection, db-datasource, skill, "
       "workspace-actor, workspace-agent"},
      {"MemoryType", names_of<MemoryType>(), "document, fact, database"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, c.want) << c.enumeration;
}

// Matching is exact. A change of case, a leading space, the empty word, or a hyphen in place of an
// underscore ("keep-fact") is refused. The refusal lists every possible value of that enumeration.
TEST(ValueEnums, WordsMatchExactly) {
  struct Case {
    std::string word;
    std::expected<int, std::string> got;
    std::expected<int, std::string> want;
  };
  // The enumerator is converted to its integer so that results from different enumerations fit in
  // one table. The values seen are declaration positions, e.g. rename 0, replace 3, db-datasource
  // 6 and workspace-agent 9.
  auto as_int = [](auto result) -> std::expected<int, std::string> {
    if (!result) return std::unexpected(result.error());
    return static_cast<int>(*result);
  };
  const std::string on_conflict_list = "possible values: rename, deny, overwrite, replace";
  const Case cases[] = {
      {"rename", as_int(parse_value_enum<OnConflict>("rename")), 0},
      {"replace", as_int(parse_value_enum<OnConflict>("replace")), 3},
      {"Rename", as_int(parse_value_enum<OnConflict>("Rename")), std::unexpected(on_conflict_list)},
      {" rename", as_int(parse_value_enum<OnConflict>(" rename")),
       std::unexpected(on_conflict_list)},
      {"", as_int(parse_value_enum<OnConflict>("")), std::unexpected(on_conflict_list)},
      {"DIRECT", as_int(parse_value_enum<ConversationKind>("DIRECT")), 0},
      {"direct", as_int(parse_value_enum<ConversationKind>("direct")),
       std::unexpected(std::string("possible values: DIRECT, GROUP"))},
      {"keep-fact", as_int(parse_value_enum<ConflictStrategy>("keep-fact")),
       std::unexpected(std::string(
           "possible values: keep_fact, trust_fact, trust_document, dismiss, edit_fact"))},
      {"edit_fact", as_int(parse_value_enum<ConflictStrategy>("edit_fact")), 4},
      {"db-datasource", as_int(parse_value_enum<ResourceKind>("db-datasource")), 6},
      {"workspace-agent", as_int(parse_value_enum<ResourceKind>("workspace-agent")), 9},
      {"Workspace", as_int(parse_value_enum<ResourceKind>("Workspace")),
       std::unexpected("possible values: " + names_of<ResourceKind>())},
      {"all", as_int(parse_value_enum<SkillTarget>("all")), 2},
      {"anthropic", as_int(parse_value_enum<RouterProtocol>("anthropic")), 1},
      {"self", as_int(parse_value_enum<ConflictCategory>("self")), 2},
      {"knowledge", as_int(parse_value_enum<ConflictType>("knowledge")), 1},
      {"down", as_int(parse_value_enum<FeedbackRating>("down")), 1},
      {"Up", as_int(parse_value_enum<FeedbackRating>("Up")),
       std::unexpected(std::string("possible values: up, down"))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.word;
}

TEST(ValueEnums, HelpTextsAndSteppers) {
  EXPECT_EQ(possible_value(ResourceKind::WorkspaceActor).help,
            "An actor's binding in one workspace (needs --workspace)");
  EXPECT_EQ(possible_value(OnConflict::Rename).help, "Append a `_N` suffix. Server default");
  EXPECT_EQ(possible_value(ConflictStrategy::TrustFact).help,
            "Settle a fact-vs-document conflict in the fact's favor");
  EXPECT_EQ(possible_values<RouterProtocol>()[0].help,
            "Models called through `router chat` and `router responses`");
  // SkillTarget declares no help texts, so every entry's help must be empty.
  for (const auto& value : possible_values<SkillTarget>()) EXPECT_TRUE(value.help.empty());

  // next_value_name returns the name at position and advances it. After the last name it returns
  // nothing, and keeps doing so on later calls.
  std::vector<std::string_view> stepped;
  std::size_t position = 0;
  while (auto name = next_value_name<ConflictCategory>(position)) stepped.push_back(*name);
  EXPECT_EQ(stepped, (std::vector<std::string_view>{"m2m", "m2d", "self"}));
  EXPECT_FALSE(next_value_name<ConflictCategory>(position).has_value());
}

// parse_memory_type matches exactly, and its error quotes the input in backticks so a stray space
// stays visible. parse_version_selector trims Unicode white space, reads "latest" in any case, and
// allows one leading plus on ASCII digits, with leading zeros. It covers the full unsigned 64-bit
// range, so 18446744073709551616 is refused.
TEST(ValueEnums, MemoryTypeAndVersionSelector) {
  EXPECT_EQ(parse_memory_type("database").value(), MemoryType::Database);
  EXPECT_EQ(parse_memory_type(" fact").error(),
            "unknown memory type ` fact`; expected one of document, fact, database");

  struct Case {
    std::string input;
    std::optional<VersionSelector> want;
  };
  const Case cases[] = {
      {" LATEST ", VersionSelector::latest()},
      {"latest", VersionSelector::latest()},
      {"LaTeSt", VersionSelector::latest()},
      {"+7", VersionSelector::of(7)},
      {"\t007\u00A0", VersionSelector::of(7)},
      {"0", VersionSelector::of(0)},
      {"18446744073709551615", VersionSelector::of(18446744073709551615ULL)},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1.0", std::nullopt},
      {"1 2", std::nullopt},
      {"last", std::nullopt},
      {"\uFF11", std::nullopt},  // full-width digit one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = parse_version_selector(c.input);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      // The refusal quotes the input as given, untrimmed, so a blank or padded input shows in the
      // message.
      EXPECT_EQ(got.error(), "expected `latest` or a version number, found `" + c.input + "`");
    }
  }
}

}  // namespace
