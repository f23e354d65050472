/*
 * Validates and decodes UTF-8, trims Unicode blanks, and reads calendar dates. utf8_char_length is
 * the one validator. decode_at builds on it, trim and is_valid_utf8 build on decode_at, and
 * utf8_lossy uses its invalid length to step over bad bytes. char_count and truncate_utf8 look
 * only at continuation bytes. parse_calendar_date checks the exact YYYY-MM-DD shape, then turns
 * the date into days from 1970-01-01.
 */
#include "support/text.hpp"

namespace tessavorin::text {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the character that starts at `i`; returns its length in bytes (0 if malformed).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
  std::size_t len = utf8_char_length(s, i);
  if (len == 0) return 0;
  // Indexed by the character's length. Entry 0 is never used because a length of 0 has already
  // returned.
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(s[i]) & kLeadMask[len];
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  out = c;
  return len;
}

}  // namespace

std::size_t utf8_char_length(std::string_view s, std::size_t i, std::size_t* invalid_length) {
  std::size_t bad = 1;
  auto report = [&](std::size_t n) {
    if (invalid_length != nullptr) *invalid_length = n;
    return std::size_t{0};
  };
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  std::size_t len;
  // The second byte's range also excludes overlong forms, surrogates and values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return report(bad);
  }
  for (std::size_t k = 1; k < len; ++k) {
    // A cut-off character reports the k bytes seen so far. For example, E2 82 at the end of the
    // text becomes one U+FFFD covering 2 bytes.
    if (i + k >= s.size()) return report(k);
    auto b = static_cast<unsigned char>(s[i + k]);
    // The offending byte is not counted in k, so the next scan starts on it and may find a valid
    // character there.
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return report(k);
  }
  return len;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t bad = 1;
    std::size_t len = utf8_char_length(s, i, &bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    char32_t c;
    std::size_t len = decode_at(s, begin, c);
    if (len == 0 || !is_whitespace(c)) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(s[start]))) --start;
    char32_t c;
    std::size_t len = decode_at(s, start, c);
    // The character must end exactly at `end`. Stray continuation bytes, or a malformed sequence,
    // stop the trim and stay in the result.
    if (len == 0 || start + len != end || !is_whitespace(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    std::size_t len = decode_at(s, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char b : s) n += is_continuation(b) ? 0 : 1;
  return n;
}

std::string_view truncate_utf8(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(s[end]))) --end;
  return s.substr(0, end);
}

bool is_printable_ascii(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace tessavorin::text

namespace tessavorin {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

int read_digits(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::optional<std::int64_t> parse_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_ascii_digit(text[i])) return std::nullopt;
  }
  const std::int64_t year = read_digits(text.substr(0, 4));
  const std::int64_t month = read_digits(text.substr(5, 2));
  const std::int64_t day = read_digits(text.substr(8, 2));
  if (month < 1 || month > 12) return std::nullopt;
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int64_t month_days =
      month == 2 && is_leap_year(year) ? 29 : kDaysInMonth[month - 1];
  if (day < 1 || day > month_days) return std::nullopt;

  // Days from the civil date: years start in March so that the leap day ends the year.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Floor division for negative years. y is -1 only for January or February of year 0: then era is
  // -1 and yoe is 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month <= 2 ? month + 9 : month - 3;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 Gregorian years (400 × 365 + 97). Trace of 1970-01-01:
  // y=1969, era=4, yoe=369, mp=10, doy=306, doe=135080. Then 4 × 146097 + 135080 = 719468, and
  // subtracting 719468 gives day 0.
  return era * 146097 + doe - 719468;
}

}  // namespace tessavorin
