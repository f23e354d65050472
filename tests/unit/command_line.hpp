#pragma once
// A command line parsed with the program's own tree and converted to its command value, for
// checking what a group's definitions and conversion make of it.

#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "args/parser.hpp"
#include "commands/cli_command.hpp"
#include "commands/root.hpp"

namespace tessavorin::testing {

// The value of the top-level command T that `words` (without the program name) converts to; a
// refused line or another command fails the test and gives T's default.
template <class T>
T command_value(std::vector<std::string_view> words) {
  auto m = args::parse(build_cli_command(), words, "tessavorin");
  EXPECT_TRUE(m) << m.error().text();
  if (!m) return {};
  auto cmd = cli_command_from_arg_matches(*m);
  EXPECT_TRUE(cmd) << cmd.error().message;
  if (!cmd) return {};
  EXPECT_TRUE(std::holds_alternative<T>(*cmd));
  if (!std::holds_alternative<T>(*cmd)) return {};
  return std::get<T>(std::move(*cmd));
}

}  // namespace tessavorin::testing
