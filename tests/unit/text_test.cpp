/*
 * These tests pin the low-level text helpers. trim strips only Unicode White_Space from both ends.
 * The UTF-8 checks refuse truncated, surrogate and overlong sequences. Character counts are code
 * points, so combining marks count separately. Truncation is by bytes but never splits a
 * character. The printable-ASCII test allows tab plus space through tilde.
 */
#include <gtest/gtest.h>

#include "support/text.hpp"

namespace text = tessavorin::text;

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"  a b \t\n", "a b"},
      {"\u00A0\u3000x\u2029", "x"},
      {"\u200Bx", "\u200Bx"},  // zero-width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"é ", "é"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.want) << c.in;
}

TEST(Text, Utf8ValidityAndCounts) {
  EXPECT_TRUE(text::is_valid_utf8("héllo"));
  EXPECT_FALSE(text::is_valid_utf8("\xC3"));
  EXPECT_FALSE(text::is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(text::is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_EQ(text::char_count("e\u0301"), 2u);         // combining mark counts apart
  // "aé" is three bytes. A two-byte limit would land inside the two-byte é, so the whole character
  // is dropped, leaving "a".
  EXPECT_EQ(text::truncate_utf8("aé", 2), "a");
  EXPECT_EQ(text::truncate_utf8("aé", 3), "aé");
}

TEST(Text, PrintableAsciiKeepsTabAndRefusesControlsAndHighBytes) {
  struct Case {
    std::string in;
    bool want;
  } cases[] = {
      {"", true},
      {"W/\"v7\"\t~ ", true},
      {std::string("a\x1F"), false},  // a control below the space
      {"a\x7F", false},               // DEL
      {"caf\xC3\xA9", false},         // anything above 0x7E
      {"a\r\nb", false},
      {std::string("a\0b", 3), false},
  };
  // Tab is the only control accepted; CR, LF and NUL are refused like any other control.
  for (const auto& c : cases) EXPECT_EQ(text::is_printable_ascii(c.in), c.want) << c.in;
}
