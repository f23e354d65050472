/*
 * Checks that Error::context wraps an error so that chain() lists its messages outermost first,
 * with the latest context at the front and the original message last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error.hpp"

TEST(ErrorChain, ContextIsOutermost) {
  auto e = tessavorin::Error("inner").context("outer");
  EXPECT_EQ(e.chain(), (std::vector<std::string>{"outer", "inner"}));
}

TEST(ErrorChain, TextsOutermostFirst) {
  using tessavorin::Error;
  EXPECT_EQ(Error("only").chain(), std::vector<std::string>{"only"});
  EXPECT_EQ(Error("inner").context("middle").context("outer").chain(),
            (std::vector<std::string>{"outer", "middle", "inner"}));
}
