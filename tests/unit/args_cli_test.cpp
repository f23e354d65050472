// The global options as main reads them, and the conversion of parse results into CliCommand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/parser.hpp"
#include "commands/cli_command.hpp"
#include "commands/root.hpp"

namespace {

using namespace tessavorin;

// Parses with the real root definition and reads the globals from the root matches, as main does.
// The counts of -v add up across positions before and after the subcommand, so "-v" and then "-vv"
// gives 3. An empty "--base-url=" is kept as an empty string rather than treated as absent.
TEST(CliMain, GlobalOptionsReadByMain) {
  struct Case {
    std::vector<std::string> words;
    int verbose;
    std::optional<std::string> profile, base_url;
  } cases[] = {
      {{"version"}, 0, std::nullopt, std::nullopt},
      {{"-vvvv", "version"}, 4, std::nullopt, std::nullopt},  // logging caps it at trace
      {{"-v", "version", "-vv"}, 3, std::nullopt, std::nullopt},
      {{"--verbose", "version", "--verbose"}, 2, std::nullopt, std::nullopt},
      {{"version", "--profile", "p", "--base-url="}, 0, "p", ""},
      {{"--base-url", "http://x", "version"}, 0, std::nullopt, "http://x"},
  };
  for (const auto& c : cases) {
    // Each view points into c.words, which lives for the whole loop body, so the views remain
    // valid during the parse.
    std::vector<std::string_view> views(c.words.begin(), c.words.end());
    auto m = args::parse(build_cli_command(), views, "tessavorin");
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->count("verbose"), c.verbose);
    EXPECT_EQ(m->get<std::string>("profile"), c.profile);
    EXPECT_EQ(m->get<std::string>("base_url"), c.base_url);
  }
}

// Every top-level name converts to the variant of its dispatch case.
TEST(CliCommandConversion, TopLevelNamesMapToTheirCase) {
  const auto top = build_cli_command().declared_subcommands();
  // The test relies on the declared subcommands being in the same order as the alternatives of
  // CliCommand, so tree index i is compared with variant index i.
  ASSERT_EQ(top.size(), std::variant_size_v<CliCommand>);
  for (std::size_t i = 0; i < top.size(); ++i) {
    // These need a subcommand or arguments; `auth` is converted below, `router` in
    // router_test.cpp, `search` in fact_search_test.cpp, `usage` in usage_test.cpp.
    if (top[i].name() == "auth" || top[i].name() == "router" || top[i].name() == "search" ||
        top[i].name() == "usage") {
      continue;
    }
    // Matches built by hand, with an empty level for the subcommand, test the conversion on its
    // own without going through the parser.
    args::Matches root;
    root.set_subcommand(top[i].name(), std::make_unique<args::Matches>());
    auto cmd = cli_command_from_arg_matches(root);
    // A group that requires a subcommand fails conversion when its level has none, and the message
    // is the one the conversion itself produces.
    if (!cmd && top[i].is_subcommand_required()) {
      // A converted group reached without its subcommand.
      EXPECT_EQ(cmd.error().message, "a subcommand is required but one was not provided");
      continue;
    }
    ASSERT_TRUE(cmd) << top[i].name();
    EXPECT_EQ(cmd->index(), i) << top[i].name();
  }
  // Empty root matches and an unknown subcommand name are the two failing paths of the top-level
  // conversion.
  args::Matches root;
  EXPECT_EQ(cli_command_from_arg_matches(root).error().message,
            "a subcommand is required but one was not provided");
  root.set_subcommand("nope", std::make_unique<args::Matches>());
  EXPECT_EQ(cli_command_from_arg_matches(root).error().message,
            "the subcommand 'nope' wasn't recognized");
}

// A tree with the `auth` definitions, to check the conversion of its values.
using args::Arg;
using args::Command;
// These are the same three global ids that GlobalOptionsReadByMain reads, so a --profile written
// before `auth` reaches the leaf commands here too.
constexpr Arg kGlobals[] = {
    Arg::counter("verbose").short_name('v').global(),
    Arg::option("profile").global(),
    Arg::option("base_url").global(),
};
constexpr Arg kLogin[] = {Arg::option("api_key"), Arg::option("profile"),
                          Arg::option("base_url")};
constexpr Arg kProfile[] = {Arg::option("profile")};
constexpr Arg kSwitch[] = {Arg::positional("profile").required()};
constexpr Command kAuthSubs[] = {
    Command("login").args(kLogin), Command("logout").args(kProfile),
    Command("refresh").args(kProfile), Command("status"), Command("switch").args(kSwitch),
};
constexpr Command kAuth[] = {args::group("auth").subcommands(kAuthSubs)};
constexpr Command kRoot = args::group("tessavorin").args(kGlobals).subcommands(kAuth);

// Parses the words against kRoot, converts the matches, and returns the AuthCommand alternative;
// failures in either step are reported through the expectations.
AuthCommand auth(std::vector<std::string> words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  auto m = args::parse(kRoot, views, "tessavorin");
  EXPECT_TRUE(m) << (m ? "" : m.error().text());
  auto cmd = cli_command_from_arg_matches(*m);
  EXPECT_TRUE(cmd);
  return std::get<AuthCommand>(*cmd);
}

TEST(CliCommandConversion, AuthValues) {
  using Opt = std::optional<std::string>;
  auto login = std::get<AuthCommand::Login>(auth({"auth", "login"}).command);
  EXPECT_EQ(login.api_key, Opt());
  EXPECT_EQ(login.profile, Opt());
  EXPECT_EQ(login.base_url, Opt());

  // Given values are kept exactly as written: an empty api key still counts as present, and " w "
  // keeps its spaces.
  login = std::get<AuthCommand::Login>(
      auth({"auth", "login", "--api-key", "", "--profile", " w ", "--base-url", "U"}).command);
  EXPECT_EQ(login.api_key, Opt(""));
  EXPECT_EQ(login.profile, Opt(" w "));
  EXPECT_EQ(login.base_url, Opt("U"));

  // A global written before `auth` still fills the profile field of login.
  login = std::get<AuthCommand::Login>(auth({"--profile", "work", "auth", "login"}).command);
  EXPECT_EQ(login.profile, Opt("work"));

  // Logout gets the same profile whether the option comes before the group or after the leaf
  // command.
  const auto before = std::get<AuthCommand::Logout>(auth({"--profile", "a", "auth", "logout"}).command);
  const auto after = std::get<AuthCommand::Logout>(auth({"auth", "logout", "--profile", "a"}).command);
  EXPECT_EQ(before.profile, Opt("a"));
  EXPECT_EQ(after.profile, Opt("a"));

  EXPECT_EQ(std::get<AuthCommand::Refresh>(auth({"auth", "refresh"}).command).profile, Opt());
  EXPECT_TRUE(std::holds_alternative<AuthCommand::Status>(auth({"auth", "status"}).command));
  // Switch takes its profile from the positional word.
  EXPECT_EQ(std::get<AuthCommand::Switch>(auth({"auth", "switch", "work"}).command).profile,
            "work");
}

// Calls the auth-level conversion directly with a bare Matches, which covers the
// missing-subcommand and unknown-subcommand errors at that level.
TEST(CliCommandConversion, AuthFailures) {
  args::Matches level;
  EXPECT_EQ(auth_command_from_arg_matches(level).error().message,
            "a subcommand is required but one was not provided");
  level.set_subcommand("bogus", std::make_unique<args::Matches>());
  EXPECT_EQ(auth_command_from_arg_matches(level).error().message,
            "the subcommand 'bogus' wasn't recognized");
}

}  // namespace
