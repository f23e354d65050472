// Member and invitation records as the decoder reads them, and the command values their command
// lines convert to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/invitations/invitations.hpp"
#include "api/members/members.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;

using tessavorin::testing::command_value;
using tessavorin::testing::RecordCase;

// Shared member fields without `joined_at` and without braces; cases wrap them in "{…}" and may
// append `,"joined_at":…` and further members after the final `used_tokens`.
const std::string kMemberBase =
    R"("principal_id":"p","display_name":"d","member_type":"human","role":"r","status":"s",)"
    R"("used_tokens":0)";

// Member, explanation, access-scope and invitation tables are each checked for what they reject
// and how an accepted record prints.
TEST(MemberInvitationRecords, DecodeAndPrintForms) {
  // In the accepted cases the printed form follows table order, not input order. Absent optional
  // members print as null for members and invitations but as empty lists for explanation lists.
  // Unknown explanation members are kept and printed sorted after the known ones: input
  // "b":2,"a":1 prints "a":1,"b":2.
  const std::vector<RecordCase> cases = {
      {"member without status", kMember,
       R"({"principal_id":"p","display_name":"d","member_type":"human","role":"r",)"
       R"("joined_at":1,"used_tokens":0})",
       "", "missing field `status`"},
      {"member without joined_at", kMember, "{" + kMemberBase + "}", "",
       "missing field `joined_at`"},
      {"member with a null role", kMember,
       R"({"principal_id":"p","display_name":"d","member_type":"human","role":null,)"
       R"("joined_at":1,"status":"s","used_tokens":0})",
       "", "invalid type: null, expected a string"},
      {"member with a negative joined_at and a cap beyond i64", kMember,
       "{" + kMemberBase + R"(,"joined_at":-1,"max_tokens":9223372036854775808})", "",
       "invalid value"},
      {"member with a text cap", kMember, "{" + kMemberBase + R"(,"joined_at":1,"max_tokens":"5"})",
       "", "expected i64"},
      {"member from an array", kMember, "[]", "", "expected struct Member"},
      {"member with a negative joined_at", kMember, "{" + kMemberBase + R"(,"joined_at":-1})",
       R"({"principal_id":"p","display_name":"d","member_type":"human","role":"r",)"
       R"("email":null,"username":null,"joined_at":-1,"status":"s","used_tokens":0,)"
       R"("max_tokens":null})"},
      {"explanation with absent lists", kMemberExplanation,
       R"({"role":"r","display_name":"d","principal_id":"p","b":2,"a":1})",
       R"({"principal_id":"p","display_name":"d","role":"r","permissions":[],"scopes":[],)"
       R"("sources":[],"a":1,"b":2})"},
      {"explanation with null permissions", kMemberExplanation,
       R"({"principal_id":"p","display_name":"d","role":"r","permissions":null})", "",
       "invalid type: null, expected a sequence"},
      {"explanation whose scopes is an object", kMemberExplanation,
       R"({"principal_id":"p","display_name":"d","role":"r","scopes":{}})", "",
       "expected a sequence"},
      {"explanation from a string", kMemberExplanation, R"("p")", "",
       "expected struct MemberExplanation"},
      {"scope with a null role and entries", kMemberAccessScope,
       R"({"principal_id":"p","role":null,"scopes":[{"mode":"all","resource_type":"t",)"
       R"("instances":null}]})",
       R"({"principal_id":"p","role":null,"scopes":[{"resource_type":"t","mode":"all"}]})"},
      {"scope without principal_id", kMemberAccessScope, R"({"scopes":[]})", "",
       "missing field `principal_id`"},
      {"scope entry without mode", kMemberAccessScope,
       R"({"principal_id":"p","scopes":[{"resource_type":"t"}]})", "", "missing field `mode`"},
      {"invitation with every optional member null", kInvitation,
       R"({"id":"i","email":"e","role":"r","status":"s","created_at":1,"expires_at":2,)"
       R"("last_invited_at":null,"accepted_at":null,"accepted_principal_id":null})",
       R"({"id":"i","email":"e","role":"r","status":"s","created_at":1,"expires_at":2,)"
       R"("last_invited_at":null,"accepted_at":null,"accepted_principal_id":null})"},
      {"invitation with a fractional created_at", kInvitation,
       R"({"id":"i","email":"e","role":"r","status":"s","created_at":1.5,"expires_at":2})", "",
       "invalid type: floating point `1.5`, expected i64"},
      {"invitation with a null status", kInvitation,
       R"({"id":"i","email":"e","role":"r","status":null,"created_at":1,"expires_at":2})", "",
       "invalid type: null, expected a string"},
      {"invitation from a number", kInvitation, "1", "", "expected struct Invitation"},
  };
  // Each case is traced by its name, so a failure names the case rather than its index.
  tessavorin::testing::run_record_cases(cases);
}

// Command lines go through the value parsers, and the resulting command variants are checked for
// which arguments are trimmed, split or passed through untouched.
TEST(MemberInvitationCommandValues, KeepWhatTheValueParsersMade) {
  // `--email` is split on commas and repeated flags accumulate in order; the pieces are not
  // trimmed, so "a@x, b@x" yields " b@x" with its leading space.
  const auto list = command_value<MemberCommand>(
      {"member", "list", "--email", "a@x, b@x", "--email", "c@x", "--role", " r "});
  const auto& l = std::get<MemberCommand::List>(list.command);
  EXPECT_EQ(l.emails, (std::vector<std::string>{"a@x", " b@x", "c@x"}));
  // The list `--role` value keeps its surrounding spaces, unlike the update role below.
  EXPECT_EQ(l.role, " r ");
  // Flags that were not given stay disengaged rather than defaulted.
  EXPECT_FALSE(l.page_size || l.continuation_token || l.name_fuzzy || l.member_type);

  // With no `--email` at all the list is empty, not a single empty string.
  EXPECT_TRUE(std::get<MemberCommand::List>(command_value<MemberCommand>({"member", "list"}).command)
                  .emails.empty());

  // Update trims both the positional principal id and `--role`; a cap of 0 is accepted and kept as
  // 0, not treated as absent.
  const auto update = command_value<MemberCommand>(
      {"member", "update", " p ", "--role", " r ", "--max-tokens", "0"});
  const auto& u = std::get<MemberCommand::Update>(update.command);
  EXPECT_EQ(u.principal_id, "p");
  EXPECT_EQ(u.role, "r");
  EXPECT_EQ(u.max_tokens, 0);
  // No idempotency key is generated when none is passed.
  EXPECT_FALSE(u.idempotency_key);

  const auto bare = command_value<MemberCommand>({"member", "update", "p"});
  const auto& b = std::get<MemberCommand::Update>(bare.command);
  // A bare update leaves both role and cap disengaged, so "not given" stays distinguishable from
  // zero.
  EXPECT_FALSE(b.role || b.max_tokens);

  const auto removed = command_value<MemberCommand>({"member", "delete", "p"});
  // The `delete` subcommand maps to the `Remove` variant.
  EXPECT_EQ(std::get<MemberCommand::Remove>(removed.command).principal_id, "p");

  // Scope set is nested one level deeper: `MemberCommand::Scope` holds a `MemberScopeCommand`.
  const auto set = command_value<MemberCommand>(
      {"member", "scope", "set", " p ", "--scopes-file", "-", "--reason", " why ", "--if-match",
       "ETag: \"v7\""});
  const auto& scope = std::get<MemberCommand::Scope>(set.command);
  const auto& s = std::get<MemberScopeCommand::Set>(scope.command);
  EXPECT_EQ(s.principal_id, "p");
  // "-" is kept as the file name; it is not read here, and no inline scopes are set.
  EXPECT_EQ(s.scopes.scopes_file, "-");
  EXPECT_FALSE(s.scopes.scopes);
  // The reason is passed through with its spaces.
  EXPECT_EQ(s.scopes.reason, " why ");
  // The `ETag: ` prefix is stripped from `--if-match`, leaving only the quoted tag "\"v7\"".
  EXPECT_EQ(s.scopes.if_match, "\"v7\"");

  // The `invite` spelling yields the same `InvitationCommand` as `invitation`.
  const auto invited = command_value<InvitationCommand>(
      {"invite", "list", "--email", ",a,,b", "--email", " c "});
  const auto& i = std::get<InvitationCommand::List>(invited.command);
  // Empty pieces survive the split: ",a,,b" gives "", "a", "", "b", and " c " stays untrimmed.
  EXPECT_EQ(i.emails, (std::vector<std::string>{"", "a", "", "b", " c "}));
  EXPECT_FALSE(i.status || i.page_size || i.continuation_token);

  // Create trims both the email and the role.
  const auto created = command_value<InvitationCommand>(
      {"invitation", "create", "--email", " e@x ", "--role", " r "});
  const auto& c = std::get<InvitationCommand::Create>(created.command);
  EXPECT_EQ(c.email, "e@x");
  EXPECT_EQ(c.role, "r");

  // `delete` maps to `Revoke`, with the id trimmed.
  const auto revoked = command_value<InvitationCommand>({"invitation", "delete", " i "});
  EXPECT_EQ(std::get<InvitationCommand::Revoke>(revoked.command).id, "i");
}

}  // namespace
