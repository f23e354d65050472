/*
 * Each text parser is checked against a table of rows. A row gives the parser, an input, and
 * either the value the parser must return or the exact refusal text it must give. The parsers
 * differ in three ways: whether the returned value is trimmed, whether limits count characters or
 * bytes, and which test reports first when several fail. The loop at the end runs every row the
 * same way, so adding a row is enough to cover a new parser or edge case.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/boundary/boundary_command.hpp"
#include "commands/fact/fact_command.hpp"
#include "commands/workspace/workspace_command.hpp"
#include "tree/text_parsers.hpp"

namespace {

using namespace tessavorin;
using Parser = std::expected<std::string, std::string> (*)(std::string_view);

// One row of the table. The parser is called through a plain function pointer, so every parser
// under test must take a string_view and return expected<string, string>. parser_name only labels
// the failure trace.
struct ParserCase {
  const char* parser_name;
  Parser parser;
  std::string input;
  std::string want;  // the value, or the refusal when `refused`
  bool refused = false;
};

// ok and bad differ only in the refused flag, so a row's kind follows from the helper that builds
// it rather than from a trailing boolean.
ParserCase ok(const char* name, Parser p, std::string in, std::string want) {
  return {name, p, std::move(in), std::move(want), false};
}
ParserCase bad(const char* name, Parser p, std::string in, std::string message) {
  return {name, p, std::move(in), std::move(message), true};
}

// Concatenates n copies of piece. With the three-byte cjk piece, the byte length is three times
// the character count, which lets a row tell character limits from byte limits.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Expands to the parser's name as a string and its address, filling the first two arguments of ok
// and bad at once. This works for parse_bounded_text_n<255> because its template argument holds no
// comma.
#define P(f) #f, &f

TEST(TextParsers, AcceptsNormalisesAndRefusesWithExactMessages) {
  const std::string cjk = "\u6587";  // three bytes, one character
  // Worked edges: " " plus 255 "a" is 256 characters and is refused even though the trimmed text
  // would fit. "_sys_" plus 251 "c" is 256 characters and gets the length refusal, not the prefix
  // one, so length is tested before the prefix. For reasons, 100 cjk characters are 300 bytes and
  // refused, while 85 are exactly 255 bytes and pass.
  const ParserCase cases[] = {
      // Trimming parsers yield the trimmed text; the others keep it whole.
      ok(P(parse_trimmed_text), "  ws-1  ", "ws-1"),
      ok(P(parse_nonempty_text), "  ws-1  ", "  ws-1  "),
      ok(P(parse_trimmed_text), "\u00A0\u3000id\u2029", "id"),
      ok(P(parse_trimmed_text), "a b", "a b"),
      bad(P(parse_trimmed_text), "", "must not be empty"),
      bad(P(parse_trimmed_text), " \t\u00A0", "must not be empty"),
      bad(P(parse_nonempty_text), "", "must not be empty"),
      bad(P(parse_nonempty_text), "\t \n", "must not be empty"),
      ok(P(parse_nonempty_text), "\u200B", "\u200B"),  // zero-width space is not whitespace

      // Limits are on characters of the untrimmed text.
      ok(P(parse_bounded_text_n<255>), repeat(cjk, 255), repeat(cjk, 255)),
      bad(P(parse_bounded_text_n<255>), repeat(cjk, 256),
          "must be at most 255 characters, got 256"),
      bad(P(parse_bounded_text_n<255>), " " + repeat("a", 255),
          "must be at most 255 characters, got 256"),
      ok(P(parse_bounded_text_n<500>), repeat("a", 500), repeat("a", 500)),
      bad(P(parse_bounded_text_n<500>), repeat("a", 501),
          "must be at most 500 characters, got 501"),
      bad(P(parse_bounded_text_n<500>), "   ", "must not be empty"),
      // A letter with a combining mark is two characters.
      bad(P(parse_bounded_text_n<1>), "e\u0301", "must be at most 1 characters, got 2"),

      ok(P(parse_bounded_text_n<255>), " b ", " b "),
      ok(P(parse_bounded_text_n<255>), repeat("a", 255), repeat("a", 255)),
      bad(P(parse_bounded_text_n<255>), repeat("a", 256),
          "must be at most 255 characters, got 256"),
      bad(P(parse_bounded_text_n<255>), " ", "must not be empty"),

      // Display names have no blank test, only a character range.
      ok(P(parse_display_name), "   ", "   "),
      ok(P(parse_display_name), repeat(cjk, 255), repeat(cjk, 255)),
      bad(P(parse_display_name), "", "must be 1 to 255 characters, got 0"),
      bad(P(parse_display_name), repeat("x", 256), "must be 1 to 255 characters, got 256"),

      ok(P(parse_description_text), "", ""),
      ok(P(parse_description_text), repeat("d", 2000), repeat("d", 2000)),
      bad(P(parse_description_text), repeat("d", 2001),
          "must be at most 2000 characters, got 2001"),

      // Custom ids: blank, then length without a count, then the reserved prefix.
      ok(P(parse_custom_id), " _sys_x", " _sys_x"),
      ok(P(parse_custom_id), "_SYS_x", "_SYS_x"),
      ok(P(parse_custom_id), "_sys", "_sys"),
      bad(P(parse_custom_id), "_sys_", "the `_sys_` prefix is reserved"),
      bad(P(parse_custom_id), "_sys_orders", "the `_sys_` prefix is reserved"),
      bad(P(parse_custom_id), "  ", "must not be empty"),
      ok(P(parse_custom_id), repeat("c", 255), repeat("c", 255)),
      bad(P(parse_custom_id), repeat("c", 256), "must be at most 255 characters"),
      bad(P(parse_custom_id), "_sys_" + repeat("c", 251), "must be at most 255 characters"),

      // Reasons are limited in bytes.
      ok(P(parse_reason_text), repeat("r", 255), repeat("r", 255)),
      bad(P(parse_reason_text), repeat("r", 256), "must be at most 255 bytes, got 256"),
      bad(P(parse_reason_text), repeat(cjk, 100), "must be at most 255 bytes, got 300"),
      ok(P(parse_reason_text), repeat(cjk, 85), repeat(cjk, 85)),
      bad(P(parse_reason_text), "", "must not be empty"),
      ok(P(parse_reason_text), " why ", " why "),

      ok(P(parse_nonblank_text), " q ", " q "),
      bad(P(parse_nonblank_text), "\u3000", "must not be blank"),

      ok(P(parse_clearable_id), " actor-1 ", "actor-1"),
      bad(P(parse_clearable_id), " ",
          "must not be empty; use the matching --clear-* flag to remove it"),

      ok(P(parse_confirm_name), " My WS ", " My WS "),
      bad(P(parse_confirm_name), "", "must repeat the workspace's name"),

      ok(P(parse_keep_fact_id), "\tfact-9 ", "fact-9"),
      bad(P(parse_keep_fact_id), "  ", "must not be blank"),
  };
  for (const auto& c : cases) {
    auto got = c.parser(c.input);
    // Only the first 40 bytes of the input go into the trace, so the long repeat() rows stay
    // readable; the cut may fall inside a multi-byte character.
    SCOPED_TRACE(std::string(c.parser_name) + " <" + c.input.substr(0, 40) + ">");
    if (c.refused) {
      // The streamed *got is evaluated only when the assertion fails, that is, when a value is
      // present, so the dereference never touches an error result.
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error(), c.want);
    } else {
      // Likewise, got.error() is read only when no value came back.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, c.want);
    }
  }
}

}  // namespace
