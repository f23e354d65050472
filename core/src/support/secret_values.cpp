#include "support/secret_values.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::size_t kNoMatch = std::string_view::npos;

// One character of a secret: its bytes, and its code point when the bytes are valid UTF-8
// (only then can an escape stand for it).
struct Unit {
  std::string_view bytes;
  std::optional<char32_t> code_point;
};

char32_t decode_utf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t c = lead & (0x7F >> bytes.size());
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  }
  return c;
}

std::vector<Unit> units_of(std::string_view secret) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < secret.size();) {
    std::size_t length = text::utf8_char_length(secret, i);
    if (length == 0) {
      units.push_back({secret.substr(i, 1), std::nullopt});
      ++i;
    } else {
      units.push_back({secret.substr(i, length), decode_utf8(secret.substr(i, length))});
      i += length;
    }
  }
  return units;
}

// The value of the `digits` hex digits (either letter case) at `at`, if there are so many.
std::optional<char32_t> hex_at(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  char32_t value = 0;
  for (std::size_t k = at; k < at + digits; ++k) {
    const char c = text[k];
    char32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::optional<char32_t> hex4(std::string_view text, std::size_t at) { return hex_at(text, at, 4); }

struct Escape {
  char32_t code_point;
  std::size_t length;
};

// The JSON escape that starts at `at` (a backslash), if one does.
std::optional<Escape> escape_at(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '\\') return std::nullopt;
  switch (text[at + 1]) {
    case '"': return Escape{U'"', 2};
    case '\\': return Escape{U'\\', 2};
    case '/': return Escape{U'/', 2};
    case 'b': return Escape{U'\b', 2};
    case 'f': return Escape{U'\f', 2};
    case 'n': return Escape{U'\n', 2};
    case 'r': return Escape{U'\r', 2};
    case 't': return Escape{U'\t', 2};
    case 'u': break;
    default: return std::nullopt;
  }
  const auto first = hex4(text, at + 2);
  if (!first) return std::nullopt;
  if (*first >= 0xD800 && *first <= 0xDBFF && text.substr(at + 6, 2) == "\\u") {
    const auto second = hex4(text, at + 8);
    if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
      return Escape{0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00), 12};
    }
  }
  return Escape{*first, 6};
}

// Where the byte `byte` of a secret ends when it is written at `at`: as it is, URL-encoded as
// "%XX" (either letter case), or, for a blank, form-encoded as "+". Encoders differ in the bytes
// they leave as they are, so each byte is taken in every form.
void byte_ends(std::string_view text, std::size_t at, char byte, std::vector<std::size_t>& out) {
  if (at >= text.size()) return;
  if (text[at] == byte || (byte == ' ' && text[at] == '+')) out.push_back(at + 1);
  if (text[at] == '%') {
    if (const auto value = hex_at(text, at + 1, 2);
        value && *value == static_cast<unsigned char>(byte)) {
      out.push_back(at + 3);
    }
  }
}

// The end of the longest occurrence of the secret that starts at `start`, or kNoMatch. Each
// character may stand as it is, JSON-escaped, or byte by byte URL- or form-encoded, so several
// ends can be open at once.
std::size_t match_end(std::string_view text, std::size_t start, const std::vector<Unit>& units) {
  // Most positions cannot start any form of the secret: leave them without building the sets.
  const char first = units.front().bytes.front();
  const char here = text[start];
  if (here != first && here != '%' && here != '\\' && !(first == ' ' && here == '+')) {
    return kNoMatch;
  }
  std::vector<std::size_t> ends{start};
  std::vector<std::size_t> next;
  std::vector<std::size_t> within;  // the ends inside one character, byte by byte
  std::vector<std::size_t> after_byte;
  for (const Unit& unit : units) {
    next.clear();
    for (std::size_t at : ends) {
      within.assign(1, at);
      for (const char byte : unit.bytes) {
        after_byte.clear();
        for (std::size_t from : within) byte_ends(text, from, byte, after_byte);
        within.swap(after_byte);
        if (within.empty()) break;
      }
      next.insert(next.end(), within.begin(), within.end());
      if (unit.code_point) {
        if (auto escape = escape_at(text, at); escape && escape->code_point == *unit.code_point) {
          next.push_back(at + escape->length);
        }
      }
    }
    if (next.empty()) return kNoMatch;
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    ends.swap(next);
  }
  return ends.back();
}

struct Registry {
  std::mutex mutex;
  std::vector<std::string> values;
};

Registry& registry() {
  // Never destroyed: a log event may still be written while the process exits.
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

bool contains_secret(std::string_view text, std::string_view secret) {
  if (secret.empty()) return false;
  const auto units = units_of(secret);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (match_end(text, i, units) != kNoMatch) return true;
  }
  return false;
}

std::string replace_secret(std::string_view text, std::string_view secret,
                           std::string_view replacement) {
  if (secret.empty()) return std::string(text);
  const auto units = units_of(secret);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = match_end(text, i, units);
    if (end == kNoMatch) {
      out += text[i];
      ++i;
    } else {
      out += replacement;
      i = end;
    }
  }
  return out;
}

void register_secret_value(std::string value) {
  if (!is_searched_secret(value)) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (std::find(r.values.begin(), r.values.end(), value) == r.values.end()) {
    r.values.push_back(std::move(value));
  }
}

std::string redact_secret_values(std::string_view text) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::string out(text);
  for (const auto& value : r.values) out = replace_secret(out, value, "REDACTED");
  return out;
}

}  // namespace tessavorin
