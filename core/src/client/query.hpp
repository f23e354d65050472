#pragma once
// Query strings in application/x-www-form-urlencoded form.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessavorin {

// An ordered list of query pairs (key, value); keys may repeat.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Form-urlencodes one key or value: ASCII letters, digits and * - . _ are kept, a space becomes
// "+", every other byte "%" and two upper-case hex digits.
std::string form_urlencode(std::string_view text);

// "key=value" for every pair, in order, joined by "&"; empty for no pairs.
std::string encode_query(const QueryPairs& pairs);

// Appends the pairs to the query of `url`: after "?" when it has no query yet, after "&" when
// it already has one. A URL is returned unchanged when there are no pairs.
std::string append_query(std::string url, const QueryPairs& pairs);

// Decimal text of a signed 64-bit number ("-" before a negative one, nothing else), as query
// values carry times and ids.
std::string format_i64(std::int64_t value);

}  // namespace tessavorin
