/*
 * Checks form-urlencoding of query pairs and joining them onto URLs that may already hold a query.
 */
#include <gtest/gtest.h>

#include "client/query.hpp"

namespace {

using tessavorin::QueryPairs;

// Space becomes '+', and only letters, digits and "*-._" stay literal, so '~' becomes %7E.
// Repeated keys keep their order, and an empty value still writes "key=".
TEST(Query, FormUrlencodesKeysAndValues) {
  struct Case {
    QueryPairs pairs;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{{"q", "a b&c"}}, "q=a+b%26c"},
      {{{"page_size", "50"}, {"continuation_token", "abc"}}, "page_size=50&continuation_token=abc"},
      {{{"status", "paid"}, {"status", "open"}}, "status=paid&status=open"},
      {{{"t", ""}}, "t="},
      {{{"k y", "*-._~+/=?"}}, "k+y=*-._%7E%2B%2F%3D%3F"},
      {{{"u", "ü"}}, "u=%C3%BC"},
      {{{"nl", "a\nb"}}, "nl=a%0Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::encode_query(c.pairs), c.want) << c.want;
}

// Pairs join with '&' after an existing query; a bare trailing '?' is reused, and empty pairs
// leave the URL unchanged.
TEST(Query, AppendsAfterAnyQueryThePathHeld) {
  struct Case {
    std::string url;
    QueryPairs pairs;
    std::string want;
  } cases[] = {
      {"https://h/a", {}, "https://h/a"},
      {"https://h/a", {{"x", "1"}}, "https://h/a?x=1"},
      {"https://h/a?by_custom_id=true", {{"x", "1"}}, "https://h/a?by_custom_id=true&x=1"},
      {"https://h/a?", {{"x", "1"}}, "https://h/a?x=1"},
      {"https://h/a?y=2", {}, "https://h/a?y=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::append_query(c.url, c.pairs), c.want);
}

}  // namespace
