/*
 * Checks that the test harness reports a non-empty path for the program under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.hpp"

TEST(E2ePlaceholder, BinaryPathIsKnown) {
  EXPECT_NE(std::string(tessavorin::testing::program_path()), "");
}
