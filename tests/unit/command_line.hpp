#pragma once
// A command line as the program reads it: parsed with the real command tree, then converted
// into the top-level command value. A refusal fails the test.

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "args/parser.hpp"
#include "commands/cli_command.hpp"
#include "tree/root.hpp"

namespace tessavorin::testing {

inline CliCommand convert_command_line(std::vector<std::string_view> words) {
  auto m = args::parse(build_cli_command(), words, "tessavorin");
  EXPECT_TRUE(m) << m.error().text();
  auto cmd = cli_command_from_arg_matches(*m);
  EXPECT_TRUE(cmd) << cmd.error().message;
  return std::move(*cmd);
}

}  // namespace tessavorin::testing
