// The real command tree through cli_main (in process, standard streams captured), and the
// conversion of parse results into CliCommand.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "args/parser.hpp"
#include "cli_main.hpp"
#include "commands/cli_command.hpp"
#include "tree/root.hpp"

namespace {

using namespace tessavorin;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// Runs cli_main with `argv` (program name first), standard output and error captured.
Outcome run_cli(std::vector<std::string> argv) {
  std::vector<char*> ptrs;
  for (auto& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  auto result = cli_main(static_cast<int>(argv.size()), ptrs.data());
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  Outcome run;
  run.out = slurp(out);
  run.err = slurp(err);
  run.status = result ? *result : 1;
  if (!result) run.err += "Error: " + result.error().message() + "\n";
  return run;
}

struct Case {
  std::vector<std::string> argv;
  int status;
  std::string out;  // substring of standard output ("" = must be empty)
  std::string err;  // substring of standard error ("" = must be empty)
};

TEST(CliMain, DisplaysUsageErrorsAndVersion) {
  const std::string root_usage = "Usage: tessavorin [OPTIONS] <COMMAND>\n";
  const std::string version_line = "tessavorin v20261015\n";
  const Case cases[] = {
      {{"tessavorin"}, 2, "", "Command-line interface for Tessavorin\n\n" + root_usage},
      {{"tessavorin", "--help"}, 0, root_usage, ""},
      {{"tessavorin", "-h"}, 0, root_usage, ""},
      {{"tessavorin", "help"}, 0, root_usage, ""},
      {{"tessavorin", "help", "auth"}, 0,
       "Manage authentication and profiles\n\nUsage: tessavorin auth [OPTIONS] <COMMAND>\n", ""},
      {{"tessavorin", "help", "ws"}, 0, "Usage: tessavorin workspace [OPTIONS] <COMMAND>\n", ""},
      {{"tessavorin", "--version"}, 0, version_line, ""},
      {{"tessavorin", "-V"}, 0, version_line, ""},
      {{"tessavorin", "version"}, 0, "v20261015\n", ""},
      {{"tessavorin", "-vvvv", "version", "-v"}, 0, "v20261015\n", ""},
      {{"tessavorin", "--profile", "", "version", "--base-url=u"}, 0, "v20261015\n", ""},
      {{"tessavorin", "version", "-h"}, 0, "Print the CLI version\n\nUsage: tessavorin version", ""},
      {{"tessavorin", "auth"}, 2, "", "Usage: tessavorin auth [OPTIONS] <COMMAND>\n"},
      {{"tessavorin", "ws"}, 2, "", "Manage workspaces\n\nUsage: tessavorin workspace"},
      {{"tessavorin", "audit"}, 2, "", "Usage: tessavorin audit-log [OPTIONS] <COMMAND>\n"},
      {{"tessavorin", "auth", "--profile", "p"}, 2, "",
       "error: 'tessavorin auth' requires a subcommand but one was not provided\n"},
      {{"tessavorin", "-v"}, 2, "", "error: 'tessavorin' requires a subcommand"},
      {{"tessavorin", "wrkspace"}, 2, "",
       "error: unrecognized subcommand 'wrkspace'\n\n"
       "  tip: a similar subcommand exists: 'workspace'\n\n" + root_usage +
           "\nFor more information, try '--help'.\n"},
      {{"tessavorin", "--verbos"}, 2, "",
       "error: unexpected argument '--verbos' found\n\n"
       "  tip: a similar argument exists: '--verbose'\n"},
      {{"tessavorin", "version", "now"}, 2, "", "error: unexpected argument 'now' found\n"},
      {{"tessavorin", "version", "--profile"}, 2, "",
       "error: a value is required for '--profile <PROFILE>' but none was supplied\n"},
      {{"tessavorin", "--profile", "a", "version", "--profile", "b"}, 2, "",
       "error: the argument '--profile <PROFILE>' cannot be used multiple times\n"},
      {{"tessavorin", "version", "--version"}, 2, "", "unexpected argument '--version' found"},
      {{"tessavorin", "\xff"}, 2, "",
       "error: invalid UTF-8 was detected in one or more arguments\n\n" + root_usage},
      {{"/opt/bin/tsv"}, 2, "", "Usage: tsv [OPTIONS] <COMMAND>\n"},
      {{"/opt/bin/\xff"}, 2, "", root_usage},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.argv) joined += "[" + a + "]";
    const Outcome r = run_cli(c.argv);
    EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << joined;
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << joined << "\n" << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << joined;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << joined << "\n" << r.err;
    }
  }
}

TEST(CliMain, HelpListsTheTopLevelCommandsInDispatchOrder) {
  const Outcome r = run_cli({"tessavorin", "--help"});
  const char* rows[] = {
      "  auth           Manage authentication and profiles\n",
      "  actor  ",
      "  workspace      Manage workspaces [aliases: ws]\n",
      "  project        Manage projects within a workspace [aliases: proj]\n",
      "  library  ", "  agent  ", "  agent-skills  ", "  skill  ", "  boundary  ",
      "  conversation  ", "  fact  ", "  db-connection  ", "  datasource  ", "  search  ",
      "  router  ", "  opendata  ", "  team  ", "  api-key  ", "  member  ", "  role  ",
      "  access-group  ", "  permission  ", "  access  ", "  invitation  ", "  usage  ",
      "  billing  ", "  audit-log  ", "  integration  ",
      "  version        Print the CLI version\n",
      "  help  ",
      "Options:\n"
      "  -v, --verbose...           Increase logging verbosity (`-v`, `-vv`)\n"
      "      --profile <PROFILE>    Profile to use for API commands\n"
      "      --base-url <BASE_URL>  Override the API base URL for this invocation\n"
      "  -h, --help                 Print help\n"
      "  -V, --version              Print version\n",
  };
  std::size_t at = 0;
  for (const char* row : rows) {
    const auto found = r.out.find(row, at);
    ASSERT_NE(found, std::string::npos) << row << "\n" << r.out;
    at = found;
  }
  EXPECT_TRUE(r.out.ends_with("  -V, --version              Print version\n"));
}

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
  ASSERT_EQ(top.size(), std::variant_size_v<CliCommand>);
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (top[i].name() == "auth") continue;  // needs a subcommand; converted below
    args::Matches root;
    root.set_subcommand(top[i].name(), std::make_unique<args::Matches>());
    auto cmd = cli_command_from_arg_matches(root);
    ASSERT_TRUE(cmd) << top[i].name();
    EXPECT_EQ(cmd->index(), i) << top[i].name();
  }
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

  login = std::get<AuthCommand::Login>(
      auth({"auth", "login", "--api-key", "", "--profile", " w ", "--base-url", "U"}).command);
  EXPECT_EQ(login.api_key, Opt(""));
  EXPECT_EQ(login.profile, Opt(" w "));
  EXPECT_EQ(login.base_url, Opt("U"));

  login = std::get<AuthCommand::Login>(auth({"--profile", "work", "auth", "login"}).command);
  EXPECT_EQ(login.profile, Opt("work"));

  const auto before = std::get<AuthCommand::Logout>(auth({"--profile", "a", "auth", "logout"}).command);
  const auto after = std::get<AuthCommand::Logout>(auth({"auth", "logout", "--profile", "a"}).command);
  EXPECT_EQ(before.profile, Opt("a"));
  EXPECT_EQ(after.profile, Opt("a"));

  EXPECT_EQ(std::get<AuthCommand::Refresh>(auth({"auth", "refresh"}).command).profile, Opt());
  EXPECT_TRUE(std::holds_alternative<AuthCommand::Status>(auth({"auth", "status"}).command));
  EXPECT_EQ(std::get<AuthCommand::Switch>(auth({"auth", "switch", "work"}).command).profile,
            "work");
}

TEST(CliCommandConversion, AuthFailures) {
  args::Matches level;
  EXPECT_EQ(auth_command_from_arg_matches(level).error().message,
            "a subcommand is required but one was not provided");
  level.set_subcommand("bogus", std::make_unique<args::Matches>());
  EXPECT_EQ(auth_command_from_arg_matches(level).error().message,
            "the subcommand 'bogus' wasn't recognized");
}

}  // namespace
