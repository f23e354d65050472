// The process around the command: standard descriptors, closed pipes, exit statuses, and the
// log filter variable as the built program sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace {

using tessavorin::testing::Cli;
using tessavorin::testing::RunOptions;
using tessavorin::testing::StdoutMode;

TEST(ProcessTest, StandardDescriptors) {
  struct Case {
    const char* name;
    StdoutMode out;
    bool close_stdin;
    int status;
    std::string stdout_text;
  };
  const std::vector<Case> cases = {
      {"plain run", StdoutMode::capture, false, 0, "v20261015\n"},
      // The output goes to the null device that takes descriptor 1's place.
      {"stdout closed", StdoutMode::closed, false, 0, ""},
      {"stdin closed", StdoutMode::capture, true, 0, "v20261015\n"},
      // The reader went away: the command fails quietly instead of dying of SIGPIPE.
      {"stdout pipe without reader", StdoutMode::broken_pipe, false, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cli cli;
    RunOptions options;
    options.args = {"version"};
    options.stdout_mode = c.out;
    options.close_stdin = c.close_stdin;
    const auto got = cli.run_with(options);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.stdout_text);
    EXPECT_EQ(got.err, "");
  }
}

TEST(ProcessTest, BadLogDirectiveIsReportedAndSkipped) {
  Cli cli;
  cli.set_env("TESSAVORIN_LOG", "bogus=nope,info");
  const auto got = cli.run({"version"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "v20261015\n");
  EXPECT_TRUE(got.err.starts_with("ignoring `bogus=nope`: ")) << got.err;
  EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
}

}  // namespace
