// The skill package's PUT time limit and the command values of `skill`: what the conversion
// hands the handler (trimmed ids, names as typed, the package pair, an empty description kept).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "api/skills/packages.hpp"
#include "commands/skill/skill_command.hpp"
#include "tests/unit/command_line.hpp"

namespace tessavorin {
namespace {

using testing::command_value;

// The limit is 60 seconds plus one second for each started 32768-byte block: 1 byte and 32768
// bytes both give 61, and 32769 bytes gives 62; the last case pins the limit for the largest
// package allowed.
TEST(SkillPackage, PutTimeLimitGrowsBySecondPerStartedBlock) {
  const struct {
    std::uint64_t length;
    std::int64_t seconds;
  } cases[] = {
      {0, 60}, {1, 61}, {32768, 61}, {32769, 62}, {kSkillPackageMaxBytes, 380},
  };
  for (const auto& c : cases) {
    // The length is streamed with a failure so the failing case can be told apart.
    EXPECT_EQ(skill_package_put_timeout(c.length), std::chrono::seconds(c.seconds)) << c.length;
  }
}

// Trimming is not uniform: names and titles keep their spaces, ids and package URIs are trimmed,
// and a `--package` path is taken as typed.
TEST(SkillCommandValue, KeepsWhatTheHandlerNeeds) {
  const auto create = command_value<SkillCommand>(
      {"skill", "create", "--name", " n ", "--title", " t ", "--package-uri", " s3://b/k "});
  const auto* c = std::get_if<SkillCommand::Create>(&create.command);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, " n ");
  EXPECT_EQ(c->title, " t ");
  EXPECT_EQ(c->description, std::nullopt);
  EXPECT_EQ(c->package.package, std::nullopt);
  EXPECT_EQ(c->package.package_uri, "s3://b/k");

  // An empty `--description` becomes an empty string rather than an absent value, which differs
  // from leaving the option out, as the unset title shows.
  const auto update = command_value<SkillCommand>({"skill", "update", " s1 ", "--description", ""});
  const auto* u = std::get_if<SkillCommand::Update>(&update.command);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->id, "s1");
  EXPECT_EQ(u->title, std::nullopt);
  EXPECT_EQ(u->description, "");

  const auto version = command_value<SkillCommand>(
      {"skill", "version", "create", " s1 ", "--package", " a.zip", "--changelog", ""});
  const auto* v = std::get_if<SkillCommand::Version>(&version.command);
  ASSERT_NE(v, nullptr);
  const auto* vc = std::get_if<SkillVersionCommand::Create>(&v->version.command);
  ASSERT_NE(vc, nullptr);
  EXPECT_EQ(vc->id, "s1");
  EXPECT_EQ(vc->changelog, "");
  EXPECT_EQ(vc->package.package, " a.zip");  // a path as typed
  EXPECT_EQ(vc->package.package_uri, std::nullopt);

  // The version number accepts a leading plus sign and reaches the full unsigned 64-bit range
  // without overflowing.
  const auto get = command_value<SkillCommand>({"skill", "version", "get", "s1", "+18446744073709551615"});
  const auto* g = std::get_if<SkillCommand::Version>(&get.command);
  ASSERT_NE(g, nullptr);
  const auto* vg = std::get_if<SkillVersionCommand::Get>(&g->version.command);
  ASSERT_NE(vg, nullptr);
  EXPECT_EQ(vg->version, UINT64_MAX);
}

}  // namespace
}  // namespace tessavorin
