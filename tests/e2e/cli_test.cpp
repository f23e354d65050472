// The command tree as users meet it: help, version, usage errors and exit statuses of the built
// program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"
#include "tests/support/process.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::RunOptions;
using tessavorin::testing::RunResult;

// Runs the program with `argv`; argv[0] other than "tessavorin" runs it through a link of that
// name, so that the usage lines can be checked for the name the program was started under.
RunResult run_cli(const std::vector<std::string>& argv) {
  // A fresh Cli per run keeps links and configuration from leaking between cases.
  Cli cli;
  RunOptions options;
  // argv must hold at least the program name; only the elements after it are passed as arguments.
  options.args.assign(argv.begin() + 1, argv.end());
  // Runs that keep the plain name start the built program directly.
  if (argv[0] != "tessavorin") {
    // Only the last path component names the link, so "/opt/bin/tsv" becomes work_dir/tsv.
    const auto link = cli.work_dir() / std::filesystem::path(argv[0]).filename();
    std::filesystem::create_symlink(tessavorin::testing::program_path(), link);
    // An absolute argv[0] is replaced by the link's real path. Any other name is passed as given,
    // so the program must report the name it was started under, not the link's location.
    options.program = argv[0].starts_with("/") ? link.string() : argv[0];
  }
  return cli.run_with(options);
}

// One expected run: exit status plus substrings that standard output and error must contain.
struct CliCase {
  std::vector<std::string> argv;
  int status;
  std::string out;  // substring of standard output ("" = must be empty)
  std::string err;  // substring of standard error ("" = must be empty)
};

// Usage errors exit 2 and go to standard error, while help and version exit 0 on standard output.
// Global options such as --profile and --base-url are accepted after the subcommand, but a second
// --profile is refused. The last two cases show that the usage line follows the started name
// ("tsv") and falls back to `tessavorin` when that name is not valid UTF-8.
TEST(CliMain, DisplaysUsageErrorsAndVersion) {
  const std::string root_usage = "Usage: tessavorin [OPTIONS] <COMMAND>\n";
  // `--version` and `-V` print the program name with the version, while the `version` subcommand
  // prints the version alone.
  const std::string version_line = "tessavorin v20261015\n";
  const CliCase cases[] = {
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
    // Brackets keep empty arguments visible in failure messages: ["", "version"] prints as
    // "[][version]".
    for (const auto& a : c.argv) joined += "[" + a + "]";
    const RunResult r = run_cli(c.argv);
    EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
    // An empty expectation means exact emptiness, not the trivially true search for "".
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

// Rows are searched in sequence, each from where the previous one matched, so they must appear in
// the listed order. Short rows give only the name and its padding, so their descriptions are not
// checked.
TEST(CliMain, HelpListsTheTopLevelCommandsInDispatchOrder) {
  const RunResult r = run_cli({"tessavorin", "--help"});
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
      "  -v, --verbose...           Increase logging verbosity: `-v` info, `-vv` debug, `-vvv` "
      "trace with HTTP requests and replies\n"
      "      --profile <PROFILE>    Profile to use for API commands\n"
      "      --base-url <BASE_URL>  Override the API base URL for this invocation\n"
      "  -h, --help                 Print help\n"
      "  -V, --version              Print version\n",
  };
  std::size_t at = 0;
  for (const char* row : rows) {
    const auto found = r.out.find(row, at);
    ASSERT_NE(found, std::string::npos) << row << "\n" << r.out;
    // The search restarts at the match's start rather than its end, so consecutive rows only need
    // to be in order.
    at = found;
  }
  // Nothing may follow the option list, such as a trailing hint or blank line.
  EXPECT_TRUE(r.out.ends_with("  -V, --version              Print version\n"));
}

}  // namespace

// Every unsigned option and positional takes one leading "+", whichever group declares it; what
// is sent carries the plain number. (The refusals are in the engine's unit table.)
TEST(CliMain, UnsignedValuesTakeALeadingPlus) {
  // Each command's value carries one leading "+", and the request must carry the plain number in
  // its target or body.
  struct Case {
    std::vector<std::string> args;
    std::string target;  // the request's path and query
    std::string body;    // a member the body must hold (compact JSON), or empty
  } const cases[] = {
      {{"project", "list", "--page-size", "+7"}, "/api/v3/workspaces/w-mem/projects?page_size=7",
       ""},
      {{"agent", "list", "--page-size", "+7"}, "/api/v3/agents?page_size=7", ""},
      {{"agent", "version", "get", "a", "+3"}, "/api/v3/agents/a/versions/3", ""},
      {{"agent", "task", "list", "a", "--history-length", "+5"},
       "/api/v3/workspaces/w-mem/agents/a/a2a/tasks?historyLength=5", ""},
      {{"search", "q", "--top-k", "+5"}, "/api/v3/workspaces/w-mem/memories/search",
       "\"top_k\":5"},
      {{"router", "embed", "--model", "m", "--dimensions", "+5", "x"},
       "/router/openai/v1/embeddings", "\"dimensions\":5"},
  };
  for (const auto& c : cases) {
    // A new service and login per case keep each request count at one and the remembered workspace
    // at w-mem.
    FakeService service;
    Cli cli;
    cli.login(service.base_url(), "tsk_test_0123456789abcdef", "default", "w-mem");
    const auto got = cli.run(c.args);
    const auto requests = service.requests();
    // Exactly one request shows that the "+" value passed parsing and was sent once.
    ASSERT_EQ(requests.size(), 1u) << c.args[0] << " " << got;
    EXPECT_EQ(requests[0].target, c.target) << got;
    // An empty body expectation always matches, because searching for "" succeeds at position 0.
    EXPECT_NE(requests[0].body.find(c.body), std::string::npos) << requests[0].body;
  }
}
