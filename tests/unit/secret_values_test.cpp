// Secret values: found as they are, JSON-escaped and URL-encoded, replaced everywhere, and kept
// out of log lines, HTTP error details and quoted frames once registered.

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

// A URI or a form that carries the secret encodes it; encoders differ in what they leave as it
// is, so each byte may stand as it is or as %XX, and a blank also as "+".
TEST(SecretValues, ReplacesUrlAndFormEncodedOccurrences) {
  const std::string password = "p@ss w0rd/+:%!";
  const std::vector<Case> cases = {
      {"every byte that needs it encoded, upper-case hex", password,
       "postgresql://u:p%40ss%20w0rd%2F%2B%3A%25%21@db:5432/d", "postgresql://u:X@db:5432/d"},
      {"lower-case hex", password, "u:p%40ss%20w0rd%2f%2b%3a%25%21@db", "u:X@db"},
      {"form-encoded: a blank as a plus", password, "pw=p%40ss+w0rd%2F%2B%3A%25%21&x=1",
       "pw=X&x=1"},
      {"an encoder that leaves some characters as they are", password,
       "u:p%40ss%20w0rd/%2B:%25!@db", "u:X@db"},
      {"every byte encoded, letters too", "abcd", "%61%62%63%64", "X"},
      {"non-ASCII as its UTF-8 bytes", "pässwörd", "p%C3%A4ssw%c3%b6rd", "X"},
      {"JSON-escaped and URL-encoded in one text", "a/b c", R"("a\/b%20c" a%2Fb+c)", R"("X" X)"},
      {"a plus in the secret is not a blank", "a+bcd", "a bcd a%2Bbcd a+bcd", "a bcd X X"},
      {"a percent escape of another byte is kept", "ab@d", "ab%41d ab%4", "ab%41d ab%4"},
      {"a percent sign as it is", "50%off", "50%off 50%25off 50%2off", "X X 50%2off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replace_secret(c.text, c.secret, "X"), c.want);
    EXPECT_EQ(contains_secret(c.text, c.secret), c.want != c.text);
  }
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

// A quoted frame is redacted first and cut after, wherever the cut falls in a secret; a text
// without one is quoted as it is, blanks and all.
TEST(SecretValues, QuotedBodiesAreRedactedBeforeTheCut) {
  const std::string key = "tsk_live_quoted0123456789abcde";
  register_secret_value(key);
  struct QuoteCase {
    std::string name;
    std::string body;
    std::string want;
  };
  const std::string tail(100, 'y');
  std::vector<QuoteCase> cases = {
      {"no secret, within the limit", " a frame\t{not json ", " a frame\t{not json "},
      {"no secret, past the limit", std::string(3000, 'x'), std::string(2048, 'x') + "…"},
      {"a signature across the cut", std::string(2030, 'x') + "X-Amz-Signature=5ig7a7ure&a=1",
       std::string(2030, 'x') + "X-Amz-Signature=RE…"},
      {"a secret member in a frame that is not JSON", R"(data {"password":"pw")",
       "<body withheld: it names a secret field but is not JSON>"},
      {"a secret member in JSON", R"({"z":1,"password":"pw"})",
       R"({"password":"REDACTED","z":1})"},
      {"a registered value, URL-encoded", "key=tsk%5Flive%5Fquoted0123456789abcde&x=1",
       "key=REDACTED&x=1"},
  };
  // The key ends at the cut, straddles it by one to 29 characters, or starts at its last byte.
  for (const std::size_t at : {2018, 2019, 2030, 2040, 2047}) {
    const std::string pad(at, 'x');
    cases.push_back({"the key at byte " + std::to_string(at), pad + key + tail,
                     (pad + "REDACTED" + tail).substr(0, 2048) + "…"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoted_body(c.body), c.want);
  }
}

}  // namespace
