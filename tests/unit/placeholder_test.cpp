/*
 * Checks that a context message added later comes first in an error's chain.
 */
#include <gtest/gtest.h>

#include "support/error.hpp"

TEST(ErrorChain, ContextIsOutermost) {
  auto e = tessavorin::Error("inner").context("outer");
  EXPECT_EQ(e.chain(), (std::vector<std::string>{"outer", "inner"}));
}
