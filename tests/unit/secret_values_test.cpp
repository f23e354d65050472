// Secret values: found as they are and JSON-escaped, replaced everywhere, and kept out of log
// lines and HTTP error details once registered.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/error_detail.hpp"
#include "support/log.hpp"
#include "support/secret_values.hpp"

namespace {

using namespace tessavorin;

struct Case {
  std::string name;
  std::string secret;
  std::string text;
  std::string want;
};

TEST(SecretValues, ReplacesPlainAndEscapedOccurrences) {
  const std::vector<Case> cases = {
      {"plain, every occurrence", "hunter2", "bad hunter2 (hunter2)", "bad X (X)"},
      {"not found", "hunter2", "bad hunter", "bad hunter"},
      {"quote and backslash escaped", R"(p"a\ss)", R"({"message":"p\"a\\ss"})",
       R"({"message":"X"})"},
      {"quote and backslash as they are", R"(p"a\ss)", R"(msg p"a\ss end)", "msg X end"},
      {"non-ASCII as it is", "pässwörd", "x pässwörd y", "x X y"},
      {"non-ASCII escaped, lower-case hex", "pässwörd", R"("p\u00e4ssw\u00f6rd")", R"("X")"},
      {"non-ASCII escaped, upper-case hex, mixed", "pässwörd", R"("p\u00E4sswörd")", R"("X")"},
      {"astral character as a surrogate pair", "a😀b", R"("a\ud83d\ude00b")", R"("X")"},
      {"control characters escaped", "a\tb\nc", R"("a\tb\u000ac")", R"("X")"},
      {"slash escaped", "a/b", R"("a\/b")", R"("X")"},
      {"ASCII escaped needlessly", "ab", R"("\u0061b")", R"("X")"},
      {"an escaped backslash is replaced whole", R"(\)", R"("\\")", R"("X")"},
      {"no overlaps, from the left", "aa", "aaa", "Xa"},
      {"an escape that stands for something else is kept", "a\"", R"(a\u0022 a\n)",
       R"(X a\n)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replace_secret(c.text, c.secret, "X"), c.want);
    EXPECT_EQ(contains_secret(c.text, c.secret), c.want != c.text);
  }
  EXPECT_EQ(replace_secret("abc", "", "X"), "abc");
  EXPECT_FALSE(contains_secret("abc", ""));
}

TEST(SecretValues, RegisteredValuesLeaveNoLogLineOrDetail) {
  register_secret_value("s3cr\"et-logged");
  const std::string body = R"({"message":"login failed for s3cr\"et-logged"})";
  const log::Field fields[] = {log::raw("body", body), log::text("quoted", "s3cr\"et-logged")};
  const std::string line = log::format_line("T", log::Level::Trace, "HTTP s3cr\"et-logged",
                                            fields, false);
  EXPECT_EQ(line,
            "T TRACE HTTP REDACTED body={\"message\":\"login failed for REDACTED\"} "
            "quoted=\"REDACTED\"\n");

  // Replaced before the body is cut, so no part of it survives at the cut.
  const std::string long_body(2045, 'x');
  const std::string detail = http_error_detail(500, long_body + "s3cr\"et-logged");
  EXPECT_EQ(detail, "HTTP 500 Internal Server Error\n" + long_body + "RED…");
  EXPECT_EQ(redact_secret_values("none here"), "none here");
}

}  // namespace
