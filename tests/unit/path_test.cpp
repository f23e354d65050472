/*
 * Checks how single path segments are percent-encoded, which request paths may be joined onto a
 * base URL, and which header values are refused. An id encoded with `encode_path_segment` and
 * placed in a path must never turn into an empty, "." or ".." segment that `validate_request_path`
 * would accept.
 */
#include <gtest/gtest.h>

#include "client/header_check.hpp"
#include "client/path.hpp"

namespace {

using tessavorin::core_error::InvalidPathSegment;

// Only unreserved characters, sub-delimiters, ':' and '@' pass unchanged; every other byte becomes
// '%' plus two uppercase hex digits, including '/', '?', '#' and '%' itself. Because '%' is
// encoded, "%2e" becomes "%252e" and cannot later read as a dot. Lone "." and ".." are left as
// they are.
TEST(EncodePathSegment, EncodesOneSegment) {
  struct Case {
    std::string id, want;
  } cases[] = {
      {"a/b", "a%2Fb"},
      {"x y", "x%20y"},
      {"ü", "%C3%BC"},
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"%2e", "%252e"},
      {"a?b#c", "a%3Fb%23c"},
      {"\"<>[\\]^`{|}", "%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
      {std::string("\x00\x1f\x7f", 3), "%00%1F%7F"},
      {"AZaz09!$&'()*+,-.:;=_~@", "AZaz09!$&'()*+,-.:;=_~@"},
      {"\xff", "%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::encode_path_segment(c.id), c.want) << c.id;
}

// A relative path gains a leading '/' before being joined to the base. Trailing slashes, empty
// segments, and "." or ".." segments are refused, even when percent-encoded in either case. A
// segment is refused only when it equals a dot segment exactly, so "%2e%2e%2e" and "..x" pass.
// Text after '?' is not checked, but the segment just before it is.
TEST(ValidateRequestPath, JoinsOrRefuses) {
  struct Case {
    std::string path;
    // An empty path and "/" are both refused and reported as "/".
    std::string want_url;      // empty when refused
    std::string refused_path;  // the path named by the refusal
  } cases[] = {
      {"api/v3/workspaces", "https://h/base/api/v3/workspaces", ""},
      {"/api/v3/workspaces", "https://h/base/api/v3/workspaces", ""},
      {"/api/v3/workspaces/", "", "/api/v3/workspaces/"},
      {"/api/v3/workspaces//projects", "", "/api/v3/workspaces//projects"},
      {"/a/%2E%2e/b", "", "/a/%2E%2e/b"},
      {"/a/.%2E/b", "", "/a/.%2E/b"},
      {"/a/%2e/b", "", "/a/%2e/b"},
      {"/a/./b", "", "/a/./b"},
      {"/a/..", "", "/a/.."},
      {"/a/%2e%2e%2e/b", "https://h/base/a/%2e%2e%2e/b", ""},
      {"/a/..x/b", "https://h/base/a/..x/b", ""},
      {"/a/%252e/b", "https://h/base/a/%252e/b", ""},
      {"/a?next=/../x", "https://h/base/a?next=/../x", ""},
      {"/a/..?q=1", "", "/a/..?q=1"},
      {"a/../b?x", "", "/a/../b?x"},
      {"", "", "/"},
      {"/", "", "/"},
      {"?q=1", "", "/?q=1"},
  };
  for (const auto& c : cases) {
    auto got = tessavorin::validate_request_path("https://h/base", c.path);
    if (c.want_url.empty()) {
      ASSERT_FALSE(got.has_value()) << c.path;
      // The refusal must be the `InvalidPathSegment` kind, and it carries the normalized path.
      const auto* refused = got.error().get<InvalidPathSegment>();
      ASSERT_NE(refused, nullptr) << c.path;
      EXPECT_EQ(refused->path, c.refused_path);
    } else {
      ASSERT_TRUE(got.has_value()) << c.path;
      EXPECT_EQ(*got, c.want_url);
    }
  }
}

// Encoding does not protect "", "." or "..": the first leaves "//" in the path and the others stay
// dot segments. Only ids starting with '%' become "%25…" and pass.
TEST(ValidateRequestPath, RefusesEveryEncodedBadId) {
  for (std::string id : {"", ".", "..", "%2e", "%2E%2E"}) {
    std::string path = "/api/v3/workspaces/" + tessavorin::encode_path_segment(id) + "/projects";
    // "%2e" as an id is encoded to "%252e" and therefore harmless; the rest must be refused.
    EXPECT_EQ(tessavorin::validate_request_path("https://h", path).has_value(),
              id.starts_with('%'))
        << id;
  }
}

// Tab and non-ASCII bytes are allowed, as is the empty string. CR, LF, NUL, DEL and other control
// bytes below space are refused, which is what blocks the header injection in the last case.
TEST(HeaderCheck, RefusesControlCharacters) {
  struct Case {
    std::string value;
    bool valid;
  } cases[] = {
      {"Bearer abc", true},
      {"a\tb", true},
      {"é", true},
      {"", true},
      {"~ !", true},
      {"a\nb", false},
      {"a\rb", false},
      {std::string("a\0b", 3), false},
      {"a\x7f", false},
      {"\x01", false},
      {"\x1f", false},
      {"v\r\nX-Injected: 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::is_valid_header_value(c.value), c.valid);
}

}  // namespace
