// The engine's own value parsers (integers, booleans) and the nearest-name suggestion.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "args/model.hpp"
#include "args/suggest.hpp"

namespace {

using namespace tessavorin::args;

// The stored value as text (for comparison across integer types), or the refusal message.
template <class T>
std::string outcome(const ValueParser& p, std::string_view text) {
  // The parser is handed itself as the second argument. The result tests false on refusal and then
  // carries the message in error(); otherwise dereferencing it gives a std::any holding the parsed
  // value.
  auto r = p.parse(text, p);
  if (!r) return "error: " + r.error();
  // any_cast<T> throws std::bad_any_cast unless T is exactly the stored type, so each caller must
  // name the declared type. to_string prints a uint8_t as a number, such as 255, rather than as a
  // character.
  return std::to_string(std::any_cast<T>(*r));
}

// Leading zeros and one leading plus are accepted for an unsigned range. A minus sign, whitespace,
// hex, exponents and empty text are refused as malformed. A number that is well formed but too
// large for the type, like the 23-digit one, gets the range message instead.
TEST(ArgsIntegers, UnsignedRange) {
  const ValueParser page = range<std::uint32_t>(1, 100);
  struct Case {
    std::string in, want;
  } cases[] = {
      {"1", "1"},
      {"100", "100"},
      {"007", "7"},
      {"0", "error: must be from 1 to 100"},
      {"101", "error: must be from 1 to 100"},
      {"-1", "error: expected a whole number from 1 to 100"},
      {"+5", "5"},
      {"+010", "10"},
      {"+0", "error: must be from 1 to 100"},
      {"+", "error: expected a whole number from 1 to 100"},
      {"++5", "error: expected a whole number from 1 to 100"},
      {"+-5", "error: expected a whole number from 1 to 100"},
      {"+ 5", "error: expected a whole number from 1 to 100"},
      {" +5", "error: expected a whole number from 1 to 100"},
      {" 5", "error: expected a whole number from 1 to 100"},
      {"5 ", "error: expected a whole number from 1 to 100"},
      {"0x10", "error: expected a whole number from 1 to 100"},
      {"1e2", "error: expected a whole number from 1 to 100"},
      {"", "error: expected a whole number from 1 to 100"},
      {"99999999999999999999999", "error: must be from 1 to 100"},
  };
  // Streaming c.in names the failing input, because every case shares one assertion line.
  for (const auto& c : cases) EXPECT_EQ(outcome<std::uint32_t>(page, c.in), c.want) << c.in;
}

// A parser without explicit bounds reports the type's own limits in its range message.
TEST(ArgsIntegers, FullWidthAndSigned) {
  const ValueParser u32 = integer<std::uint32_t>();
  EXPECT_EQ(outcome<std::uint32_t>(u32, "4294967295"), "4294967295");
  EXPECT_EQ(outcome<std::uint32_t>(u32, "4294967296"), "error: must be from 0 to 4294967295");
  const ValueParser u64 = integer<std::uint64_t>();
  EXPECT_EQ(outcome<std::uint64_t>(u64, "18446744073709551615"), "18446744073709551615");
  EXPECT_EQ(outcome<std::uint64_t>(u64, "+18446744073709551615"), "18446744073709551615");
  EXPECT_EQ(outcome<std::uint64_t>(u64, "18446744073709551616"),
            "error: must be from 0 to 18446744073709551615");

  // For a signed at_least parser, "-5" and a value one past the int64 maximum are both well
  // formed, so they get the range message. "+1" is refused as malformed, because this parser is
  // not wrapped in signed_plus.
  const ValueParser time = at_least<std::int64_t>(1);
  struct Case {
    std::string in, want;
  } cases[] = {
      {"1", "1"},
      {"9223372036854775807", "9223372036854775807"},
      {"0", "error: must be at least 1"},
      {"-5", "error: must be at least 1"},
      {"9223372036854775808", "error: must be at least 1"},
      {"+1", "error: expected a whole number of at least 1"},
      {"-", "error: expected a whole number of at least 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<std::int64_t>(time, c.in), c.want) << c.in;

  const ValueParser any = integer<std::int64_t>();
  EXPECT_EQ(outcome<std::int64_t>(any, "-9223372036854775808"), "-9223372036854775808");
  EXPECT_EQ(outcome<std::int64_t>(any, "-9223372036854775809"),
            "error: must be from -9223372036854775808 to 9223372036854775807");
  // "-0" is accepted and stored as plain 0.
  EXPECT_EQ(outcome<std::int64_t>(any, "-0"), "0");

  // Both bounds can be negative; 0 lies above the upper bound and is refused with the range
  // message.
  const ValueParser negative = range<std::int32_t>(-10, -1);
  EXPECT_EQ(outcome<std::int32_t>(negative, "-10"), "-10");
  EXPECT_EQ(outcome<std::int32_t>(negative, "0"), "error: must be from -10 to -1");
}

// signed_plus lets a signed parser take a single leading plus. Mixed signs such as "+-5" and "-+5"
// are still refused as malformed, while unsigned parsers accept "+" on their own.
TEST(ArgsIntegers, AnExplicitPlusSignOnSignedWhereAllowed) {
  const ValueParser page = range<std::uint32_t>(1, 100);
  const ValueParser any = signed_plus(integer<std::int64_t>());
  struct Case {
    const ValueParser& parser;
    std::string in, want;
  } cases[] = {
      {page, "+5", "5"},
      {page, "+010", "10"},
      {page, "+0", "error: must be from 1 to 100"},
      {page, "++5", "error: expected a whole number from 1 to 100"},
      {page, "+", "error: expected a whole number from 1 to 100"},
      {page, "-5", "error: expected a whole number from 1 to 100"},
      {page, "+ 5", "error: expected a whole number from 1 to 100"},
      {any, "+9223372036854775807", "9223372036854775807"},
      {any, "-5", "-5"},
      {any, "+-5",
       "error: expected a whole number from -9223372036854775808 to 9223372036854775807"},
      {any, "-+5",
       "error: expected a whole number from -9223372036854775808 to 9223372036854775807"},
  };
  for (const auto& c : cases) {
    // The case holds only a reference, so comparing addresses picks which stored type to cast to.
    const bool is_page = &c.parser == &page;
    EXPECT_EQ(
        is_page ? outcome<std::uint32_t>(c.parser, c.in) : outcome<std::int64_t>(c.parser, c.in),
        c.want)
        << c.in;
  }
}

TEST(ArgsIntegers, StoredTypeIsTheDeclaredOne) {
  const ValueParser p = range<std::uint8_t>(0, 255);
  auto r = p.parse("255", p);
  ASSERT_TRUE(r);
  // type() reports the std::any's stored type, which must be uint8_t itself and not a wider
  // integer used while parsing.
  EXPECT_EQ(r->type(), typeid(std::uint8_t));
  EXPECT_EQ(outcome<std::uint8_t>(p, "256"), "error: must be from 0 to 255");
}

// closest_match returns nullopt both for a word that is too far from every name and for an exact
// match. For example, "gte" is one adjacent swap from "get".
TEST(ArgsSuggest, NearestNameWhenCloseEnough) {
  const std::vector<std::string_view> names = {"list", "get", "workspace", "search", "help"};
  struct Case {
    std::string word;
    std::optional<std::string_view> want;
  } cases[] = {
      {"lst", "list"},      {"lsit", "list"},    {"wrkspace", "workspace"},
      {"serch", "search"},  {"gte", "get"},      {"xyz", std::nullopt},
      {"list", std::nullopt},  // an exact name is not a suggestion
      {"workspaces-all", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(closest_match(c.word, names), c.want) << c.word;
  // "abc" to "acb" counts as 1, so swapping adjacent characters is one edit, not two
  // substitutions.
  EXPECT_EQ(edit_distance("abc", "acb"), 1u);
  EXPECT_EQ(edit_distance("", "abc"), 3u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

}  // namespace
