// Help pages rendered from definitions: layout of `-h` and `--help`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/parser.hpp"

namespace {

using namespace tessavorin::args;

// Possible values that have descriptions are shown differently by help form: -h puts their names
// in brackets, and --help gives one line per value with its description. kCategories has no
// descriptions, so it stays in brackets in both forms.
constexpr PossibleValue kConflicts[] = {{"rename", "Append a suffix"}, {"deny", "Fail"}};
constexpr PossibleValue kCategories[] = {{"management"}, {"system"}};

constexpr Arg kGlobals[] = {
    Arg::counter("verbose").short_name('v').global().help("More output"),
};

// Upload exercises each decoration the help renderer adds: possible values, a default, an alias
// shown as --member, a custom value name, and a long_help that replaces the short text only under
// --help.
constexpr Arg kUploadArgs[] = {
    Arg::positional("file").required().parser(path()).help("File to upload"),
    Arg::option("on_conflict").parser(one_of(kConflicts)).help("What to do on a name clash"),
    Arg::option("category").parser(one_of(kCategories)).help("Category"),
    Arg::option("timeout").value_name("SECS").default_value("120").help("Seconds to wait"),
    Arg::option("actor_ids").long_name("actor").aliases("member").value_name("ID").append()
        .help("Only this actor"),
    Arg::option("workspace").help("Workspace id").long_help("Workspace id.\n\nDefaults to the remembered one."),
};

constexpr Arg kPlainArgs[] = {Arg::option("name").help("Name")};

constexpr Command kSubs[] = {
    Command("upload")
        .about("Upload a file")
        .long_about("Upload a file.\n\nLarge files go in parts.")
        .after_long_help("Examples:\n  app upload a.txt")
        .args(kUploadArgs),
    Command("plain").about("Plain command").aliases("p").args(kPlainArgs),
};

// The version is set on the root only, so -V/--version appears on the root help page and not on
// the subcommand pages.
constexpr Command kApp =
    group("app").about("Test app").version("1.0").args(kGlobals).subcommands(kSubs);

// Every help display comes back from parse as an error Exit, so the helper expects failure and
// returns its text; a successful parse yields an empty string.
std::string display(std::vector<std::string> words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  auto r = parse(kApp, views, "app");
  EXPECT_FALSE(r.has_value());
  return r ? std::string() : r.error().text();
}

// Entries are padded to the widest entry of their section, so command texts line up after "upload"
// and option texts after "-v, --verbose...". The "..." marks the counter as repeatable, and the
// built-in help subcommand is listed last.
TEST(ArgsHelp, RootShortHelp) {
  EXPECT_EQ(display({"-h"}),
            "Test app\n"
            "\n"
            "Usage: app [OPTIONS] <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  upload  Upload a file\n"
            "  plain   Plain command [aliases: p]\n"
            "  help    Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "  -v, --verbose...  More output\n"
            "  -h, --help        Print help\n"
            "  -V, --version     Print version\n");
}

// The global -v is listed after the command's own options. Options without a short name are
// indented six spaces so that their long names line up with the "--" in "-v, --".
TEST(ArgsHelp, ShortHelpShowsAboutAndHelpLines) {
  EXPECT_EQ(display({"upload", "-h"}),
            "Upload a file\n"
            "\n"
            "Usage: app upload [OPTIONS] <FILE>\n"
            "\n"
            "Arguments:\n"
            "  <FILE>                           File to upload\n"
            "\n"
            "Options:\n"
            "      --on-conflict <ON_CONFLICT>  What to do on a name clash [possible values: "
            "rename, deny]\n"
            "      --category <CATEGORY>        Category [possible values: management, system]\n"
            "      --timeout <SECS>             Seconds to wait [default: 120]\n"
            "      --actor <ID>                 Only this actor [aliases: --member]\n"
            "      --workspace <WORKSPACE>      Workspace id\n"
            "  -v, --verbose...                 More output\n"
            "  -h, --help                       Print help (see more with '--help')\n");
}

// With --help, every entry moves to its own line, its text is indented ten spaces, and a blank
// line separates entries. long_about and after_long_help appear only in this form.
TEST(ArgsHelp, LongHelpShowsLongTextsUnderEachArgument) {
  EXPECT_EQ(display({"upload", "--help"}),
            "Upload a file.\n"
            "\n"
            "Large files go in parts.\n"
            "\n"
            "Usage: app upload [OPTIONS] <FILE>\n"
            "\n"
            "Arguments:\n"
            "  <FILE>\n"
            "          File to upload\n"
            "\n"
            "Options:\n"
            "      --on-conflict <ON_CONFLICT>\n"
            "          What to do on a name clash\n"
            "\n"
            "          Possible values:\n"
            "          - rename: Append a suffix\n"
            "          - deny: Fail\n"
            "\n"
            "      --category <CATEGORY>\n"
            "          Category [possible values: management, system]\n"
            "\n"
            "      --timeout <SECS>\n"
            "          Seconds to wait [default: 120]\n"
            "\n"
            "      --actor <ID>\n"
            "          Only this actor [aliases: --member]\n"
            "\n"
            "      --workspace <WORKSPACE>\n"
            "          Workspace id.\n"
            "\n"
            "          Defaults to the remembered one.\n"
            "\n"
            "  -v, --verbose...\n"
            "          More output\n"
            "\n"
            "  -h, --help\n"
            "          Print help (see a summary with '-h')\n"
            "\n"
            "Examples:\n"
            "  app upload a.txt\n");
  // The `help` subcommand shows the long form too.
  EXPECT_EQ(display({"help", "upload"}), display({"upload", "--help"}));
}

// When no argument has long text, --help keeps the one-line column layout and the help line drops
// its hint, so the page equals the -h page; here it is also reached through the alias p.
TEST(ArgsHelp, LongHelpWithoutLongTextsKeepsColumns) {
  const std::string want =
      "Plain command\n"
      "\n"
      "Usage: app plain [OPTIONS]\n"
      "\n"
      "Options:\n"
      "      --name <NAME>  Name\n"
      "  -v, --verbose...   More output\n"
      "  -h, --help         Print help\n";
  EXPECT_EQ(display({"plain", "--help"}), want);
  EXPECT_EQ(display({"p", "-h"}), want);
}

}  // namespace
