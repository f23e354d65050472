// The scope-set arguments on a command built the way the scope-set commands build theirs: what
// the parser accepts and refuses, the values handed to the handler, and the long help.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/parser.hpp"
#include "tree/scope_set.hpp"

namespace {

using namespace tessavorin;
using args::Arg;
using args::Command;

// The caller's own argument is one required positional. The tests expect it to come first in the
// long help and to be demanded alongside the scope-set options.
constexpr Arg kOwnArgs[] = {
    Arg::positional("key").required().value_name("KEY").help("The role's key"),
};
// The base command that build_scope_set_args extends. Because it is constexpr, the built command
// is fixed at compile time and shared by every test below.
constexpr Command kSetBase = Command("set").about("Replace the scope").args(kOwnArgs);
// build_scope_set_args takes the base as a template argument and returns it with the scope-set
// options added. The tests expect those options to be --scopes, --scopes-file, --reason and
// --if-match.
constexpr Command kSubcommands[] = {build_scope_set_args<kSetBase>()};
// Because the command sits inside a group, every word list starts with the subcommand name "set",
// and its values come back one level down through subcommand().
constexpr Command kApp = args::group("app").about("Test app").subcommands(kSubcommands);

// Copies the owned words into string_views for args::parse, with "app" passed as the program name.
// The views borrow from words, which the caller keeps alive.
std::expected<args::Matches, args::Exit> parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return args::parse(kApp, views, "app");
}

// Each case pairs a command line with the values expected after conversion. Options may come
// before or after the key, and --reason=r shows the "=" form being accepted.
TEST(ScopeSetArgs, AcceptedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    // A nullopt means the option was absent. In every accepted case exactly one of scopes and
    // scopes_file is set.
    std::optional<std::string> scopes;
    std::optional<std::string> scopes_file;
    std::string reason;
    // The expected value is the normalised tag. A bare "abc" becomes "\"abc\"", and "ETag: \"v1\""
    // loses its header prefix to give "\"v1\"".
    std::optional<std::string> if_match;
  };
  const Case cases[] = {
      {{"set", "k", "--scopes", "[{\"mode\":\"all\"}]", "--reason", "why"},
       "[{\"mode\":\"all\"}]", std::nullopt, "why", std::nullopt},
      // `-` is kept for the reader of the entries; the reason keeps its blanks.
      {{"set", "k", "--scopes-file", "-", "--reason", "  two words "},
       std::nullopt, "-", "  two words ", std::nullopt},
      // An empty JSON text is the reader's to refuse; a bare ETag gets its quotes.
      {{"set", "--reason=r", "--scopes", "", "k", "--if-match", "abc"},
       "", std::nullopt, "r", "\"abc\""},
      {{"set", "k", "--scopes-file", "scope.json", "--reason", "r", "--if-match",
        "ETag: \"v1\""},
       std::nullopt, "scope.json", "r", "\"v1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    auto m = parse(c.words);
    ASSERT_TRUE(m) << m.error().text();
    // The parse result sits at the group level, so the set command's own values are read from the
    // subcommand entry.
    const auto& level = m->subcommand()->matches;
    EXPECT_EQ(level.get<std::string>("key"), "k");
    // Conversion is a step of its own after parsing, and it can fail by itself (see
    // ConversionWithoutReasonFails).
    auto got = scope_set_args_from_arg_matches(level);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->scopes, c.scopes);
    EXPECT_EQ(got->scopes_file.has_value(), c.scopes_file.has_value());
    if (c.scopes_file) {
      // scopes_file is a path, so it is compared through its string. This shows "-" arrives as a
      // path named "-" rather than being read.
      EXPECT_EQ(got->scopes_file->string(), *c.scopes_file);
    }
    EXPECT_EQ(got->reason, c.reason);
    EXPECT_EQ(got->if_match, c.if_match);
  }
}

// Every case must fail in the parser itself, as a usage error, and the given piece must appear
// somewhere in the error text.
TEST(ScopeSetArgs, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    std::string error;  // a piece of the usage error
  };
  const Case cases[] = {
      {{"set", "k", "--reason", "r"},
       "the following required arguments were not provided:\n"
       "  <--scopes <JSON>|--scopes-file <PATH>>"},
      {{"set", "k", "--scopes", "[]", "--scopes-file", "f", "--reason", "r"},
       "the argument '--scopes-file <PATH>' cannot be used with '--scopes <JSON>'"},
      {{"set", "k", "--scopes", "[]"},
       "the following required arguments were not provided:\n  --reason <REASON>"},
      {{"set", "--scopes", "[]", "--reason", "r"}, "  <KEY>"},
      {{"set", "k", "--scopes", "[]", "--reason", " \t"}, "invalid value ' \t' for '--reason"},
      {{"set", "k", "--scopes", "[]", "--reason", std::string(256, 'r')},
       "for '--reason <REASON>'"},
      {{"set", "k", "--scopes", "[]", "--reason", "r", "--if-match", "W/\"v1\""},
       "W/\"v1\" is a weak ETag, which never matches"},
      {{"set", "k", "--scopes", "[]", "--scopes", "[]", "--reason", "r"},
       "the argument '--scopes <JSON>' cannot be used multiple times"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto m = parse(c.words);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind(), args::Exit::Kind::UsageError);
    // This is a substring test, so each case pins only the part of the message that names the rule
    // broken. The 256-byte reason, for example, checks only the option named.
    EXPECT_NE(m.error().text().find(c.error), std::string::npos) << m.error().text();
  }
  // 255 bytes of reason is the most accepted.
  EXPECT_TRUE(parse({"set", "k", "--scopes", "[]", "--reason", std::string(255, 'r')}));
}

// --help must list the arguments in order and end with kScopeEntriesHelp, while -h must leave the
// entries text out.
TEST(ScopeSetArgs, LongHelpEndsWithTheEntriesText) {
  auto long_help = parse({"set", "--help"});
  // Help is returned on the error side of the expected result, carrying its text, so a help
  // request looks like a failed parse.
  ASSERT_FALSE(long_help);
  const std::string& text = long_help.error().text();
  // The caller's argument first, then the four options in order.
  std::size_t at = 0;
  for (const char* piece : {"<KEY>", "--scopes <JSON>", "--scopes-file <PATH>",
                            "--reason <REASON>", "--if-match <ETAG>", "Entries: a JSON array of\n"}) {
    // Each search starts from the previous hit, which forces the pieces to appear in the listed
    // order.
    const auto found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
    at = found;
  }
  EXPECT_TRUE(text.ends_with(std::string(kScopeEntriesHelp) + "\n")) << text;

  auto short_help = parse({"set", "-h"});
  ASSERT_FALSE(short_help);
  EXPECT_EQ(short_help.error().text().find("Entries:"), std::string::npos);
}

// Builds matches straight from kScopeSetOptions with nothing given, skipping the parser's
// required-argument check. This shows the conversion refuses a missing reason on its own.
TEST(ScopeSetArgs, ConversionWithoutReasonFails) {
  args::Matches level;
  for (const Arg& arg : kScopeSetOptions) level.add(arg);
  auto got = scope_set_args_from_arg_matches(level);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "the following required argument was not provided: reason");
}

}  // namespace
