#pragma once
// Table-driven checks of record field tables: each case decodes raw JSON text against a table
// and expects either its compact printed form or a part of the decoder's message.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/record.hpp"

namespace tessavorin::testing {

struct RecordCase {
  const char* name;
  const record::RecordSchema& schema;
  std::string input;
  std::string output;      // compact printed form; empty when decoding must fail
  std::string error = {};  // part of the decoder's message
};

inline void run_record_cases(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = record::decode_text(c.schema, c.input);
    if (c.output.empty()) {
      ASSERT_FALSE(got) << got->dump();
      EXPECT_NE(got.error().find(c.error), std::string::npos) << got.error();
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->dump(), c.output);
    }
  }
}

}  // namespace tessavorin::testing
