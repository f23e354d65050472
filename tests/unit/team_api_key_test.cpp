// Team and API-key records as the decoder reads them, the one-time key check, the expiry check
// of `api-key create`, and the command values their command lines convert to.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "api/api_keys/api_keys.hpp"
#include "api/team/team.hpp"
#include "support/error.hpp"
#include "tests/unit/command_line.hpp"
#include "tests/unit/record_cases.hpp"

namespace {

using namespace tessavorin;

using tessavorin::testing::command_value;
using tessavorin::testing::RecordCase;

// Each case names the record kind, the input JSON, and the form it must print as. When the printed
// form is empty, the case gives the decode error expected instead. An absent key member prints
// with a default, e.g. allowed_ips [] and is_system false, and members print in a fixed order, not
// input order. An explicit null for is_system is refused even though absence is accepted. A
// deleted team leaves out absent and null members instead of printing null. 9223372036854775808 is
// one past the largest i64.
TEST(TeamApiKeyRecords, DecodeAndPrintForms) {
  const std::vector<RecordCase> cases = {
      {"key with owner and times null", kApiKey,
       R"({"id":"k","name":"n","key_prefix":"p","status":"s","created_at":0,"owner":null,)"
       R"("expires_at":null,"key_suffix":null})",
       R"({"id":"k","name":"n","key_prefix":"p","key_suffix":null,"status":"s","owner":null,)"
       R"("allowed_ips":[],"group":null,"backup_group":null,"is_system":false,"created_at":0,)"
       R"("expires_at":null,"last_used_at":null})"},
      {"key with is_system null", kApiKey,
       R"({"id":"k","name":"n","key_prefix":"p","status":"s","created_at":0,"is_system":null})", "",
       "invalid type: null, expected a boolean"},
      {"key with a creation time beyond i64", kApiKey,
       R"({"id":"k","name":"n","key_prefix":"p","status":"s","created_at":9223372036854775808})",
       "", "invalid value"},
      {"key with an IP that is no text", kApiKey,
       R"({"id":"k","name":"n","key_prefix":"p","status":"s","created_at":0,"allowed_ips":[1]})",
       "", "expected a string"},
      {"created key from an array", kApiKeyCreated, R"(["k","n","p"])", "",
       "expected struct ApiKeyCreated"},
      {"created key with a null key", kApiKeyCreated,
       R"({"id":"k","name":"n","key_prefix":"p","key":null})",
       R"({"id":"k","name":"n","key_prefix":"p","key_suffix":null,"key":null})"},
      {"team that is no object", kTeam, "1", "", "expected struct Team"},
      {"team with a null caller_role", kTeam,
       R"({"id":"t","name":"n","type":"personal","owner_principal_id":"p","created_at":1,)"
       R"("caller_role":null})",
       R"({"id":"t","name":"n","type":"personal","owner_principal_id":"p","created_at":1,)"
       R"("caller_role":null})"},
      {"created team whose key lacks its prefix", kCreatedTeam,
       R"({"team":{"id":"t","name":"n","type":"org","owner_principal_id":"p","created_at":1},)"
       R"("api_key":{"id":"k","name":"n"}})",
       "", "missing field `key_prefix`"},
      {"deleted team: absent members left out", kDeletedTeam, "{}", "{}"},
      {"deleted team: null members left out", kDeletedTeam,
       R"({"tenant_id":null,"dissolved_at":null,"subscription_canceled":true})",
       R"({"subscription_canceled":true})"},
      {"deleted team with a text time", kDeletedTeam, R"({"dissolved_at":"1"})", "",
       "expected i64"},
      {"ownership transfer from an array", kOwnershipTransfer, "[]", "",
       "expected struct OwnershipTransfer"},
  };
  tessavorin::testing::run_record_cases(cases);
}

// A key counts as present only when "key" holds a non-empty string. Missing, null and empty all
// count as lacking.
TEST(TeamApiKeyRecords, OneTimeKeyIsUsableOnlyWhenNotEmpty) {
  EXPECT_FALSE(lacks_one_time_key(record::Json::parse(R"({"key":"k"})")));
  EXPECT_TRUE(lacks_one_time_key(record::Json::parse(R"({"key":""})")));
  EXPECT_TRUE(lacks_one_time_key(record::Json::parse(R"({"key":null})")));
  EXPECT_TRUE(lacks_one_time_key(record::Json::parse(R"({"id":"k"})")));
  // A default-constructed Json has no "key" member and is treated like a record without one.
  EXPECT_TRUE(lacks_one_time_key(record::Json()));
}

// 0 means a key that never expires and always passes. Any other value must be strictly greater
// than now, so the test probes now+1, now, now-1 and INT64_MAX.
TEST(ApiKeyExpiry, OnlyZeroOrALaterSecondPasses) {
  constexpr std::int64_t kNow = 1'800'000'000;
  EXPECT_TRUE(check_expires_in_future(0, kNow));
  EXPECT_TRUE(check_expires_in_future(kNow + 1, kNow));
  EXPECT_TRUE(check_expires_in_future(std::numeric_limits<std::int64_t>::max(), kNow));
  EXPECT_TRUE(check_expires_in_future(1, 0));  // a clock before the epoch reads as 0
  // Equality with now is refused. The message echoes both numbers and names both ways out,
  // omitting the flag or passing 0.
  const auto at_now = check_expires_in_future(kNow, kNow);
  ASSERT_FALSE(at_now);
  EXPECT_EQ(at_now.error().message(),
            "--expires-at 1800000000 is not in the future (now is 1800000000); omit it or pass 0 "
            "for a key that never expires");
  EXPECT_FALSE(check_expires_in_future(kNow - 1, kNow));
  EXPECT_FALSE(check_expires_in_future(1, kNow));
  // current_unix_second must read later than 1,600,000,000, so a clock source that yields 0 or a
  // small count fails here.
  EXPECT_GT(current_unix_second(), kNow - 200'000'000);
}

TEST(TeamApiKeyCommandValues, KeepWhatTheValueParsersMade) {
  // command_value turns the listed words into the parsed command. The update id " k1 " is trimmed
  // to "k1". With no flags, allowed_ips is empty and every optional field stays unset.
  const auto bare = command_value<ApiKeyCommand>({"api-key", "update", " k1 "});
  const auto& u = std::get<ApiKeyCommand::Update>(bare.command);
  EXPECT_EQ(u.id, "k1");
  EXPECT_TRUE(u.allowed_ips.empty());
  EXPECT_FALSE(u.no_ip_restriction || u.name || u.status || u.expires_at || u.group ||
               u.backup_group);

  // Unlike the id, --name keeps its spaces. --group "" is a set, empty value, distinct from an
  // unset group. --expires-at 0 is stored as a set 0, not as unset.
  const auto cleared = command_value<ApiKeyCommand>(
      {"api-key", "update", "k1", "--group", "", "--name", " n ", "--expires-at", "0"});
  const auto& c = std::get<ApiKeyCommand::Update>(cleared.command);
  EXPECT_EQ(c.group, "");
  EXPECT_EQ(c.name, " n ");
  EXPECT_EQ(c.expires_at, 0);

  // "key" is accepted in place of "api-key". --allowed-ip splits on commas without trimming, so
  // "a, b" yields "a" and " b", and repeated flags append in order.
  const auto create = command_value<ApiKeyCommand>(
      {"key", "create", "--name", "n", "--allowed-ip", "a, b", "--allowed-ip", "c"});
  const auto& cr = std::get<ApiKeyCommand::Create>(create.command);
  EXPECT_EQ(cr.allowed_ips, (std::vector<std::string>{"a", " b", "c"}));
  EXPECT_FALSE(cr.expires_at);

  // The "delete" word produces the Revoke alternative.
  EXPECT_TRUE(std::holds_alternative<ApiKeyCommand::Revoke>(
      command_value<ApiKeyCommand>({"api-key", "delete", "k1"}).command));

  // "team update --name" produces the Rename alternative, with the name trimmed.
  const auto renamed = command_value<TeamCommand>({"team", "update", "--name", " X "});
  EXPECT_EQ(std::get<TeamCommand::Rename>(renamed.command).name, "X");

  // Without the related flags, team creation neither issues an API key nor sets a key name.
  const auto team = command_value<TeamCommand>({"team", "create", "--name", "T"});
  const auto& t = std::get<TeamCommand::Create>(team.command);
  EXPECT_FALSE(t.issue_api_key);
  EXPECT_FALSE(t.api_key_name);

  // Both --to and --confirm are trimmed, so " P " and " T " become "P" and "T".
  const auto transfer =
      command_value<TeamCommand>({"team", "transfer-ownership", "--to", " P ", "--confirm", " T "});
  const auto& tr = std::get<TeamCommand::TransferOwnership>(transfer.command);
  EXPECT_EQ(tr.new_owner_principal_id, "P");
  EXPECT_EQ(tr.confirm, "T");
}

}  // namespace
