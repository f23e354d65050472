// Matching command lines against a small test tree that uses every feature of the engine.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "args/parser.hpp"
#include "support/text.hpp"

namespace {

using namespace tessavorin::args;

// Value parser used through with<trimmed>(). It trims surrounding whitespace and refuses a value
// that ends up empty; the parser prints that message after the option name, as in the "a," case.
std::expected<std::string, std::string> trimmed(std::string_view s) {
  const auto t = tessavorin::text::trim(s);
  if (t.empty()) return std::unexpected(std::string("must not be empty"));
  return std::string(t);
}

enum class Kind { Fast, Slow };
// Conversion for one_of<parse_kind>. Anything other than "fast" maps to Slow, while the refusal
// cases expect an unlisted word such as "medium" to be rejected against kKinds with the possible
// values listed.
std::expected<Kind, std::string> parse_kind(std::string_view s) {
  return s == "fast" ? Kind::Fast : Kind::Slow;
}

constexpr PossibleValue kCategories[] = {{"management"}, {"system"}};
constexpr PossibleValue kKinds[] = {{"fast", "Quick and dirty"}, {"slow", "Careful"}};

// Both options are marked global(), so they are accepted at every level. Their values show up both
// on the root and in the leaf matches, as the nested and login cases check.
constexpr Arg kGlobals[] = {
    Arg::counter("verbose").short_name('v').global().help("More output"),
    Arg::option("profile").global().help("Profile to use"),
};

// The list command has one option per value feature: bounded, signed and unsigned integers,
// appending with a ',' delimiter, an alias, choice lists, a boolean, a default, a path, hyphen
// values, and a fixed count of two values.
constexpr Arg kListArgs[] = {
    Arg::option("page_size").parser(range<std::uint32_t>(1, 100)).help("Items per page"),
    Arg::option("name").short_name('n').help("Name"),
    Arg::option("tags").long_name("tag").append().delimiter(',').help("Tags"),
    Arg::option("actor_ids")
        .long_name("actor")
        .aliases("member")
        .value_name("PRINCIPAL_ID")
        .append()
        .delimiter(',')
        .parser(with<trimmed>())
        .help("Actors"),
    Arg::option("category").parser(one_of(kCategories)).help("Category"),
    Arg::option("kind").parser(one_of<parse_kind>(kKinds)).help("Kind"),
    Arg::flag("daily").help("Per day"),
    Arg::option("start_time").parser(at_least<std::int64_t>(1)).help("Start"),
    Arg::option("offset").parser(integer<std::int64_t>()).help("Offset"),
    Arg::option("limit").parser(integer<std::uint64_t>()).help("Limit"),
    Arg::option("timeout").parser(range<std::uint32_t>(1, 3600)).default_value("120").help("Secs"),
    Arg::option("file").parser(path()).help("File"),
    Arg::option("pattern").allow_hyphen_values().help("Pattern"),
    Arg::option("enabled").parser(boolean()).help("On or off"),
    Arg::option("range").values(2, 2).parser(range<std::uint32_t>(0, 9)).help("Low and high"),
};

// The two positionals fill in order, so a third free word is refused.
constexpr Arg kGetArgs[] = {
    Arg::positional("id").required().help("Id"),
    Arg::positional("extra").help("Extra"),
    Arg::flag("by_custom_id").help("By custom id"),
};

// An appending, required positional gathers every free word, even with options between them, and
// keeps duplicates.
constexpr Arg kEmbedArgs[] = {
    Arg::positional("input").append().required().help("Texts"),
    Arg::option("model").help("Model"),
};

// The rules between edit's options are these: table is needed unless edits is given and is refused
// together with it, column needs table, and reason is always required.
constexpr Arg kEditArgs[] = {
    Arg::option("table").required_unless("edits").conflicts_with("edits").help("Table"),
    Arg::option("column").needs("table").help("Column"),
    Arg::option("edits").help("Edits"),
    Arg::option("scopes").help("Scopes"),
    Arg::option("scopes_file").parser(path()).value_name("PATH").help("Scopes file"),
    Arg::option("reason").required().help("Reason"),
};
// One of scopes or scopes_file must be present: missing both is reported as a required group, and
// giving both is a conflict.
constexpr Group kEditGroups[] = {Group("scope_source", "scopes scopes_file").required()};

// Login's own profile shares its id with the global, and the cases show a value given under either
// one ending up on both the root and the leaf.
constexpr Arg kLoginArgs[] = {Arg::option("profile").help("Profile to write")};
// Switch defines profile as a positional, which shadows the global option here, so "--profile" is
// refused under switch.
constexpr Arg kSwitchArgs[] = {Arg::positional("profile").required().help("Profile")};

constexpr Arg kReportArgs[] = {Arg::flag("daily").help("Per day")};
constexpr Command kReportSubs[] = {Command("summary").about("Summary")};

constexpr Arg kLeafArgs[] = {Arg::option("x").help("X")};
constexpr Command kNestedSubs[] = {Command("leaf").about("Leaf").args(kLeafArgs)};
// The nested group's body comes from this builder, which returns a static definition. Help and
// matching under "nested" therefore use kNestedSubs, even though the entry in kSubs declares no
// subcommands itself.
const Command& build_nested() {
  static constexpr Command kBody = Command("nested").subcommands(kNestedSubs);
  return kBody;
}

// Because report sets args_conflict_with_subcommands, its own flag and its subcommand cannot be
// combined in either order, and its usage shows the two forms on separate lines. Report alone is
// accepted.
constexpr Command kSubs[] = {
    Command("list").about("List things").aliases("ls").args(kListArgs),
    Command("get").about("Get one").args(kGetArgs),
    Command("embed").about("Embed").args(kEmbedArgs),
    Command("edit").about("Edit").args(kEditArgs).groups(kEditGroups),
    Command("login").about("Log in").args(kLoginArgs),
    Command("switch").about("Switch").args(kSwitchArgs),
    Command("report").about("Report").args(kReportArgs).subcommands(kReportSubs)
        .args_conflict_with_subcommands(),
    group("nested").about("Nested group").builder(&build_nested),
};

// The version is set only on the root, so -V works there and is an unexpected argument under list.
constexpr Command kApp =
    group("app").about("Test app").version("1.0").args(kGlobals).subcommands(kSubs);

// Parses with "app" as the displayed program name, which is the name shown in usage and version
// texts.
std::expected<Matches, Exit> run(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return parse(kApp, views, "app");
}

// The matches of the deepest level.
const Matches& leaf(const Matches& m) {
  // Follows subcommand links from the root until a level has none; with no subcommand matched,
  // this returns the root itself.
  const Matches* cur = &m;
  while (auto sub = cur->subcommand()) cur = &sub->matches;
  return *cur;
}

// The texts are searched in order, each search starting after the end of the previous match, so
// the cases also pin the order of the sections.
struct Refusal {
  std::vector<std::string> args;
  Exit::Kind kind;
  std::vector<std::string> texts;  // substrings of the output, in order
};

TEST(ArgsParser, DisplaysAndUsageErrors) {
  // An empty command line and a bare group show help as an error rather than a usage message. A
  // typo close to a name gets a tip, while a distant one such as "zzzzzz" gets none. Invalid UTF-8
  // is refused in names and plain values, while a choice value is echoed with U+FFFD in place of
  // the bad byte.
  const Refusal cases[] = {
      {{}, Exit::Kind::HelpOnError, {"Test app\n\nUsage: app [OPTIONS] <COMMAND>\n"}},
      {{"--help"}, Exit::Kind::Help, {"Usage: app [OPTIONS] <COMMAND>", "Commands:\n  list"}},
      {{"-h"}, Exit::Kind::Help, {"-V, --version"}},
      {{"help", "list"}, Exit::Kind::Help, {"Usage: app list [OPTIONS]"}},
      {{"help", "nested", "leaf"}, Exit::Kind::Help, {"Usage: app nested leaf [OPTIONS]"}},
      {{"nested", "help", "leaf"}, Exit::Kind::Help, {"Usage: app nested leaf [OPTIONS]"}},
      {{"help", "lst"}, Exit::Kind::UsageError,
       {"error: unrecognized subcommand 'lst'", "tip: a similar subcommand exists: 'list'"}},
      {{"--version"}, Exit::Kind::Version, {"app 1.0\n"}},
      {{"-V"}, Exit::Kind::Version, {"app 1.0\n"}},
      {{"list", "-V"}, Exit::Kind::UsageError, {"error: unexpected argument '-V' found"}},
      {{"nested"}, Exit::Kind::HelpOnError, {"Usage: app nested [OPTIONS] <COMMAND>"}},
      {{"nested", "-v"}, Exit::Kind::UsageError,
       {"error: 'app nested' requires a subcommand but one was not provided\n"
        "  [subcommands: leaf, help]\n\nUsage: app nested [OPTIONS] <COMMAND>\n\n"
        "For more information, try '--help'.\n"}},
      {{"-v"}, Exit::Kind::UsageError, {"'app' requires a subcommand"}},
      {{"lst"}, Exit::Kind::UsageError,
       {"error: unrecognized subcommand 'lst'\n\n  tip: a similar subcommand exists: 'list'\n\n"
        "Usage: app [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"}},
      {{"zzzzzz"}, Exit::Kind::UsageError, {"error: unrecognized subcommand 'zzzzzz'\n\nUsage:"}},
      {{"list", "--pagesize", "5"}, Exit::Kind::UsageError,
       {"error: unexpected argument '--pagesize' found",
        "tip: a similar argument exists: '--page-size'", "Usage: app list [OPTIONS]"}},
      {{"list", "--page"}, Exit::Kind::UsageError, {"unexpected argument '--page' found"}},
      {{"list", "-x"}, Exit::Kind::UsageError, {"error: unexpected argument '-x' found"}},
      {{"list", "stray"}, Exit::Kind::UsageError, {"error: unexpected argument 'stray' found"}},
      {{"list", "--name"}, Exit::Kind::UsageError,
       {"error: a value is required for '--name <NAME>' but none was supplied"}},
      {{"list", "--name", "-x"}, Exit::Kind::UsageError,
       {"a value is required for '--name <NAME>'", "tip: to pass '-x' as a value, use '--name=-x'"}},
      {{"list", "--name", "--daily"}, Exit::Kind::UsageError,
       {"a value is required for '--name <NAME>'"}},
      {{"list", "--name", "a", "--name", "b"}, Exit::Kind::UsageError,
       {"error: the argument '--name <NAME>' cannot be used multiple times"}},
      {{"list", "--daily", "--daily"}, Exit::Kind::UsageError,
       {"error: the argument '--daily' cannot be used multiple times"}},
      {{"list", "--daily=true"}, Exit::Kind::UsageError,
       {"error: unexpected value 'true' for '--daily' found; no more were expected"}},
      {{"list", "--category", "System"}, Exit::Kind::UsageError,
       {"error: invalid value 'System' for '--category <CATEGORY>'\n"
        "  [possible values: management, system]\n\n  tip: a similar value exists: 'system'\n"}},
      {{"list", "--category="}, Exit::Kind::UsageError,
       {"error: a value is required for '--category <CATEGORY>' but none was supplied\n"
        "  [possible values: management, system]\n"}},
      {{"list", "--category"}, Exit::Kind::UsageError,
       {"a value is required for '--category <CATEGORY>'", "[possible values: management, system]"}},
      {{"list", "--kind", "medium"}, Exit::Kind::UsageError,
       {"invalid value 'medium' for '--kind <KIND>'", "[possible values: fast, slow]"}},
      {{"list", "--page-size", "0"}, Exit::Kind::UsageError,
       {"error: invalid value '0' for '--page-size <PAGE_SIZE>': must be from 1 to 100\n"}},
      {{"list", "--actor", "a,"}, Exit::Kind::UsageError,
       {"error: invalid value '' for '--actor <PRINCIPAL_ID>': must not be empty\n"}},
      {{"list", "--range", "1", "--daily"}, Exit::Kind::UsageError,
       {"error: 2 values required by '--range <RANGE>...'; only 1 were provided"}},
      {{"list", "--range", "1", "10"}, Exit::Kind::UsageError,
       {"invalid value '10' for '--range <RANGE>...': must be from 0 to 9"}},
      {{"list", "--enabled", "yes"}, Exit::Kind::UsageError, {"[possible values: true, false]"}},
      {{"list", "--name", "\xff"}, Exit::Kind::UsageError,
       {"error: invalid UTF-8 was detected in one or more arguments\n\nUsage: app list"}},
      {{"list", "--kind", "f\xffst"}, Exit::Kind::UsageError,
       {"error: invalid value 'f\uFFFDst' for '--kind <KIND>'\n  [possible values: fast, slow]"}},
      {{"list", "--category", "\xff"}, Exit::Kind::UsageError, {"invalid UTF-8 was detected"}},
      {{"\xff"}, Exit::Kind::UsageError, {"error: invalid UTF-8 was detected in one or more arguments"}},
      {{"list", "--na\xffme"}, Exit::Kind::UsageError, {"invalid UTF-8 was detected"}},
      {{"get"}, Exit::Kind::UsageError,
       {"error: the following required arguments were not provided:\n  <ID>\n\n"
        "Usage: app get [OPTIONS] <ID> [EXTRA]\n"}},
      {{"get", "a", "b", "c"}, Exit::Kind::UsageError, {"unexpected argument 'c' found"}},
      {{"embed"}, Exit::Kind::UsageError, {"required arguments were not provided:\n  <INPUT>...\n"}},
      {{"edit", "--reason", "r"}, Exit::Kind::UsageError,
       {"the following required arguments were not provided:\n  --table <TABLE>\n"
        "  <--scopes <SCOPES>|--scopes-file <PATH>>\n"}},
      {{"edit", "--scopes", "s", "--scopes-file", "f", "--table", "t", "--reason", "r"},
       Exit::Kind::UsageError,
       {"error: the argument '--scopes-file <PATH>' cannot be used with '--scopes <SCOPES>'"}},
      {{"edit", "--edits", "e", "--table", "t", "--scopes", "s", "--reason", "r"},
       Exit::Kind::UsageError,
       {"error: the argument '--table <TABLE>' cannot be used with '--edits <EDITS>'"}},
      {{"edit", "--edits", "e", "--column", "c", "--scopes", "s", "--reason", "r"},
       Exit::Kind::UsageError, {"required arguments were not provided:\n  --table <TABLE>\n"}},
      {{"edit", "--scopes", "s"}, Exit::Kind::UsageError,
       {"Usage: app edit [OPTIONS] --reason <REASON> <--scopes <SCOPES>|--scopes-file <PATH>>"}},
      {{"switch", "--profile", "p"}, Exit::Kind::UsageError,
       {"error: unexpected argument '--profile' found"}},
      {{"report", "--daily", "summary"}, Exit::Kind::UsageError,
       {"error: unexpected argument 'summary' found",
        "Usage: app report [OPTIONS]\n       app report <COMMAND>\n"}},
      {{"report", "summary", "--daily"}, Exit::Kind::UsageError,
       {"unexpected argument '--daily' found"}},
      {{"--", "list"}, Exit::Kind::UsageError, {"unexpected argument 'list' found"}},
  };
  for (const auto& c : cases) {
    // Joining the words in brackets makes empty and spaced words visible in failure messages.
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    auto result = run(c.args);
    ASSERT_FALSE(result.has_value()) << joined;
    const Exit& exit = result.error();
    EXPECT_EQ(exit.kind(), c.kind) << joined << "\n" << exit.text();
    // Help and version displays exit with 0; usage errors and help shown on error exit with 2.
    EXPECT_EQ(exit.status(), c.kind == Exit::Kind::Help || c.kind == Exit::Kind::Version ? 0 : 2);
    // The position advances past each text that is found; a missing text leaves it in place, so
    // the later texts are still searched from there.
    std::size_t at = 0;
    for (const auto& t : c.texts) {
      const auto found = exit.text().find(t, at);
      EXPECT_NE(found, std::string::npos) << joined << "\nwant: " << t << "\ngot:\n" << exit.text();
      if (found != std::string::npos) at = found + t.size();
    }
    // Only usage errors have the fixed frame of an "error: " prefix and a closing --help hint;
    // help shown on error starts with the about text instead.
    if (exit.kind() == Exit::Kind::UsageError) {
      EXPECT_TRUE(exit.text().starts_with("error: ")) << exit.text();
      EXPECT_TRUE(exit.text().ends_with("\n\nFor more information, try '--help'.\n"));
    }
  }
}

struct Accepted {
  std::vector<std::string> args;
  // The check receives both the root matches and the deepest level, so global values can be
  // compared at each.
  std::function<void(const Matches& root, const Matches& leaf)> check;
};

TEST(ArgsParser, ParsedValues) {
  using Strings = std::vector<std::string>;
  // Absent options read as empty optionals or empty lists, while timeout gets its default "120"
  // through its parser and counts as contained.
  const Accepted cases[] = {
      {{"list"},
       [](const Matches& root, const Matches& m) {
         EXPECT_EQ(root.subcommand()->name, "list");
         EXPECT_EQ(root.count("verbose"), 0);
         EXPECT_FALSE(root.get<std::string>("profile"));
         EXPECT_FALSE(m.get<std::uint32_t>("page_size"));
         EXPECT_FALSE(m.flag("daily"));
         EXPECT_TRUE(m.get_all<std::string>("tags").empty());
         EXPECT_EQ(m.get<std::uint32_t>("timeout"), 120u);  // default through the parser
         EXPECT_TRUE(m.contains("timeout"));
         EXPECT_FALSE(m.contains("name"));
         EXPECT_FALSE(m.subcommand());
       }},
      {{"ls", "--page-size", "100", "--name=", "--daily"},
       [](const Matches& root, const Matches& m) {
         EXPECT_EQ(root.subcommand()->name, "list");  // alias resolved
         EXPECT_EQ(m.get<std::uint32_t>("page_size"), 100u);
         EXPECT_EQ(m.get<std::string>("name"), "");  // present but empty
         EXPECT_TRUE(m.contains("name"));
         EXPECT_TRUE(m.flag("daily"));
       }},
      {{"list", "-n", "x"}, [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("name"), "x");
       }},
      {{"list", "-nx"}, [](const Matches&, const Matches& m) {
         // A short option can take its value attached, as in -nx.
         EXPECT_EQ(m.get<std::string>("name"), "x");
       }},
      {{"list", "-vvn=y"}, [](const Matches& root, const Matches& m) {
         // In -vvn=y, the two v's are counted and n takes the value after '='; the count is
         // visible on the root because verbose is global.
         EXPECT_EQ(m.get<std::string>("name"), "y");
         EXPECT_EQ(root.count("verbose"), 2);
       }},
      {{"list", "--name", "-"}, [](const Matches&, const Matches& m) {
         // A lone "-" is an ordinary value, not an option.
         EXPECT_EQ(m.get<std::string>("name"), "-");
       }},
      {{"list", "--name=-x", "--pattern", "-y"}, [](const Matches&, const Matches& m) {
         // The name option is given its dash-leading value in the '=' form, while pattern allows
         // hyphen values and takes "-y" as a separate word.
         EXPECT_EQ(m.get<std::string>("name"), "-x");
         EXPECT_EQ(m.get<std::string>("pattern"), "-y");
       }},
      {{"list", "--name", "  spaced  "}, [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("name"), "  spaced  ");
       }},
      {{"list", "--tag", "a,b", "--tag", "a", "--tag=,"},
       [](const Matches&, const Matches& m) {
         // Each --tag occurrence is split on ',' and appended in order; "," alone yields two empty
         // strings, and duplicates are kept.
         EXPECT_EQ(m.get_all<std::string>("tags"), (Strings{"a", "b", "a", "", ""}));
       }},
      {{"list", "--actor", " a , b", "--member", "c "}, [](const Matches&, const Matches& m) {
         // The alias --member appends to the same list, and trimmed runs on each piece after the
         // split.
         EXPECT_EQ(m.get_all<std::string>("actor_ids"), (Strings{"a", "b", "c"}));
       }},
      {{"list", "--category", "system", "--kind", "fast", "--enabled", "false"},
       [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("category"), "system");
         EXPECT_EQ(m.get<Kind>("kind"), Kind::Fast);
         EXPECT_EQ(m.get<bool>("enabled"), false);
       }},
      {{"list", "--start-time", "9223372036854775807", "--offset=-9223372036854775808",
        "--limit", "18446744073709551615"},
       [](const Matches&, const Matches& m) {
         // Integer parsing accepts both ends of the signed and unsigned 64-bit ranges; the
         // negative offset is given in the '=' form.
         EXPECT_EQ(m.get<std::int64_t>("start_time"), INT64_MAX);
         EXPECT_EQ(m.get<std::int64_t>("offset"), INT64_MIN);
         EXPECT_EQ(m.get<std::uint64_t>("limit"), UINT64_MAX);
       }},
      {{"list", "--range", "3", "7", "--daily"}, [](const Matches&, const Matches& m) {
         // Range takes exactly two values and then stops, so the --daily after them is read as a
         // flag.
         EXPECT_EQ(m.get_all<std::uint32_t>("range"), (std::vector<std::uint32_t>{3, 7}));
         EXPECT_TRUE(m.flag("daily"));
       }},
      {{"list", "--file", "\xff.txt"}, [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("file"), "\xff.txt");  // paths need not be UTF-8
       }},
      {{"-vvvv", "list", "-v"}, [](const Matches& root, const Matches& m) {
         // Counts given before and after the subcommand add up to 5 and are visible at both
         // levels.
         EXPECT_EQ(root.count("verbose"), 5);
         EXPECT_EQ(m.count("verbose"), 5);
       }},
      {{"nested", "leaf", "--profile", "deep", "-v", "--x", "1"},
       [](const Matches& root, const Matches& m) {
         EXPECT_EQ(root.subcommand()->name, "nested");
         EXPECT_EQ(root.subcommand()->matches.subcommand()->name, "leaf");
         // A global given at the leaf is also reported on the root matches.
         EXPECT_EQ(root.get<std::string>("profile"), "deep");
         EXPECT_EQ(root.count("verbose"), 1);
         EXPECT_EQ(m.get<std::string>("profile"), "deep");
         EXPECT_EQ(m.get<std::string>("x"), "1");
       }},
      {{"--profile", "top", "nested", "leaf"}, [](const Matches& root, const Matches& m) {
         EXPECT_EQ(root.get<std::string>("profile"), "top");
         EXPECT_EQ(m.get<std::string>("profile"), "top");
       }},
      {{"login", "--profile", "mine"}, [](const Matches& root, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("profile"), "mine");
         EXPECT_EQ(root.get<std::string>("profile"), "mine");  // main sees it too
       }},
      {{"--profile", "a", "login"}, [](const Matches& root, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("profile"), "a");
         EXPECT_EQ(root.get<std::string>("profile"), "a");
       }},
      {{"--profile", "a", "login", "--profile", "b"}, [](const Matches& root, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("profile"), "b");  // the subcommand's own value wins
         EXPECT_EQ(root.get<std::string>("profile"), "b");
       }},
      {{"switch", "work"}, [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get<std::string>("profile"), "work");
       }},
      {{"get", "--", "-5", "--by-custom-id"}, [](const Matches&, const Matches& m) {
         // After "--", every word is positional, so --by-custom-id becomes the extra value and the
         // flag stays unset.
         EXPECT_EQ(m.get<std::string>("id"), "-5");
         EXPECT_EQ(m.get<std::string>("extra"), "--by-custom-id");
         EXPECT_FALSE(m.flag("by_custom_id"));
       }},
      {{"get", "-", "--by-custom-id"}, [](const Matches&, const Matches& m) {
         // A lone "-" fills id, and --by-custom-id with no "--" before it is still read as the
         // flag.
         EXPECT_EQ(m.get<std::string>("id"), "-");
         EXPECT_FALSE(m.get<std::string>("extra"));
         EXPECT_TRUE(m.flag("by_custom_id"));
       }},
      {{"embed", "a", "--model", "m", "b", "a"}, [](const Matches&, const Matches& m) {
         EXPECT_EQ(m.get_all<std::string>("input"), (Strings{"a", "b", "a"}));
         EXPECT_EQ(m.get<std::string>("model"), "m");
       }},
      {{"edit", "--edits", "e", "--scopes-file", "-", "--reason", "r"},
       [](const Matches&, const Matches& m) {
         // A scopes_file of "-" satisfies the scope group, and table may be absent because edits
         // is given.
         EXPECT_EQ(m.get<std::string>("scopes_file"), "-");
         EXPECT_FALSE(m.get<std::string>("table"));
       }},
      {{"report"}, [](const Matches& root, const Matches& m) {
         EXPECT_EQ(root.subcommand()->name, "report");
         // Unlike the group nested, report is a plain Command, so leaving out its subcommand is
         // accepted.
         EXPECT_FALSE(m.subcommand());
         EXPECT_FALSE(m.flag("daily"));
       }},
      {{"report", "-v", "summary"}, [](const Matches& root, const Matches&) {
         // A global given between report and summary does not count as one of report's own
         // arguments, so it does not conflict with the subcommand.
         EXPECT_EQ(root.subcommand()->matches.subcommand()->name, "summary");
       }},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    auto result = run(c.args);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    // Only the root and the deepest level are passed; cases that need a middle level reach it
    // through root.subcommand().
    c.check(*result, leaf(*result));
  }
}

// The required and required_subcommand helpers turn absent values into conversion errors with the
// same messages the cli_command conversion tests expect.
TEST(ArgsParser, ConversionHelpers) {
  auto result = run({"get", "x"});
  ASSERT_TRUE(result);
  // The get level is read directly from the root's subcommand, since its depth is known here.
  const Matches& get = result->subcommand()->matches;
  EXPECT_EQ(get.required<std::string>("id").value(), "x");
  EXPECT_EQ(get.required<std::string>("extra").error().message,
            "the following required argument was not provided: extra");
  EXPECT_EQ(get.required_subcommand().error().message,
            "a subcommand is required but one was not provided");
  EXPECT_EQ(unrecognized_subcommand("zap").message, "the subcommand 'zap' wasn't recognized");
}

// Reading an id under a type other than its definition, reading an unknown id, or reading an
// option as a flag aborts the process with a message that names the id.
TEST(ArgsParserDeathTest, ReadingUnderTheWrongTypeStops) {
  auto result = run({"list", "--page-size", "5"});
  ASSERT_TRUE(result);
  const Matches& m = result->subcommand()->matches;
  EXPECT_DEATH((void)m.get<std::string>("page_size"),
               "Mismatch between definition and access of `page_size`");
  EXPECT_DEATH((void)m.get<std::string>("no_such_id"),
               "Mismatch between definition and access of `no_such_id`");
  EXPECT_DEATH((void)m.flag("name"), "Mismatch between definition and access of `name`");
}

TEST(ArgsUsageError, FormatsAgainstTheRoot) {
  // usage_error frames a message with the root's usage line and the --help hint, marks it for
  // stderr, and uses exit status 2, like the parser's own usage errors.
  const Exit e = usage_error(kApp, "app", "the following required argument was not provided: x");
  EXPECT_EQ(e.text(),
            "error: the following required argument was not provided: x\n\n"
            "Usage: app [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n");
  EXPECT_EQ(e.status(), 2);
  EXPECT_FALSE(e.to_stdout());
}

}  // namespace
