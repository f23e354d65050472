/*
 * Fails unless tessavorin::testing::program_path() gives a non-empty path for the built program.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.hpp"

TEST(ProgramPath, BinaryPathIsKnown) {
  EXPECT_NE(std::string(tessavorin::testing::program_path()), "");
}
