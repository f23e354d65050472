/*
 * Form-urlencodes query keys and values through one shared byte loop, `append_encoded`, which
 * `form_urlencode`, `encode_query` and `append_query` all use. `append_query` picks its separator
 * by looking for a "?" already in the URL.
 */
#include "client/query.hpp"

#include <fmt/format.h>

namespace tessavorin {

namespace {

constexpr char kQueryHexDigits[] = "0123456789ABCDEF";

bool is_kept(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' ||
         b == '-' || b == '.' || b == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (is_kept(b)) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second, so "/" (0x2F) becomes
      // "%2F" and byte 0xC3 becomes "%C3".
      out += kQueryHexDigits[b >> 4];
      out += kQueryHexDigits[b & 0x0F];
    }
  }
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_encoded(out, text);
  return out;
}

std::string encode_query(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    // "&" only goes between pairs, so one pair gives "k=v" with no leading separator.
    if (!out.empty()) out += '&';
    append_encoded(out, key);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

std::string append_query(std::string url, const QueryPairs& pairs) {
  if (pairs.empty()) return url;
  std::size_t question = url.find('?');
  if (question == std::string::npos) {
    url += '?';
  } else if (question + 1 < url.size()) {
    url += '&';
  }
  url += encode_query(pairs);
  return url;
}

std::string format_i64(std::int64_t value) { return fmt::format("{}", value); }

}  // namespace tessavorin
