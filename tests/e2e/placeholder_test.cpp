#include <gtest/gtest.h>

TEST(E2ePlaceholder, BinaryPathIsKnown) { EXPECT_NE(std::string(TESSAVORIN_BINARY), ""); }
