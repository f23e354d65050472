/*
 * Turns a Content-Disposition header into a file name that is a single path component, and turns
 * any text into a plain file-name-safe string. download_file_name splits the header at semicolons,
 * matches keys without regard to ASCII case, and passes each `filename*` or `filename` value to
 * sanitize_download_name. That function repairs UTF-8, keeps only the last path component, and
 * refuses empty, dot and control-character names. The helpers in the anonymous namespace do the
 * percent-decoding, case folding, quote stripping and control-character test that these steps
 * need.
 */
#include "client/content_disposition.hpp"

#include "support/text.hpp"

namespace tessavorin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Returns -1 for a character that is not a hex digit, so callers test for a result of at least 0
// before using it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" and two hex digits become the byte they give; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // `i + 2 < size` requires both digits to be present: in "a%41", i=1 gives 3 < 4 and yields
    // "A", while a trailing "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Removes every leading and every trailing double quote, not one matched pair, so "\"\"a\""
// becomes "a".
std::string_view strip_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

// U+0000 to U+001F and U+007F to U+009F, in valid UTF-8.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // C0 controls and DEL are single bytes. C1 controls U+0080 to U+009F are encoded in UTF-8 as
    // 0xC2 followed by 0x80 to 0x9F, so that byte pair is checked.
    if (b == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace


std::optional<std::string> sanitize_download_name(std::string_view candidate) {
  // The text is repaired first, so that trimming and the control check work on valid UTF-8.
  std::string valid = text::utf8_lossy(candidate);
  std::string_view name = text::trim(valid);
  if (name.empty()) return std::nullopt;
  // find_last_of finds whichever of "/" or "\" comes last. For example, " a\\b/c.txt " is trimmed
  // and then cut to "c.txt".
  if (std::size_t sep = name.find_last_of("/\\"); sep != std::string_view::npos) {
    name = text::trim(name.substr(sep + 1));
  }
  // This is checked after the cut. "foo/.." leaves "..", and "dir/" leaves an empty name; both are
  // refused.
  if (name.empty() || name == "." || name == ".." || has_control_character(name)) {
    return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::string> download_file_name(std::string_view content_disposition) {
  std::optional<std::string> candidate;
  std::string_view rest = content_disposition;
  // Each pass takes the text up to the next ";". When no ";" is left, substr with npos takes the
  // rest of the text.
  while (true) {
    std::size_t semicolon = rest.find(';');
    std::string_view piece = text::trim(rest.substr(0, semicolon));
    if (std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      std::string key = ascii_lower(text::trim(piece.substr(0, eq)));
      std::string_view value = strip_quotes(text::trim(piece.substr(eq + 1)));
      // A usable `filename*` returns at once. An unusable one does not stop the loop, so a
      // `filename` piece may still decide the result.
      if (key == "filename*") {
        // charset'language'text: neither the charset nor the language is consulted.
        if (std::size_t first = value.find('\''); first != std::string_view::npos) {
          if (std::size_t second = value.find('\'', first + 1); second != std::string_view::npos) {
            // Drops the charset and language: "UTF-8''a%20b.txt" leaves "a%20b.txt", which decodes
            // to "a b.txt". With fewer than two apostrophes, the whole value is decoded.
            value.remove_prefix(second + 1);
          }
        }
        // Percent-decoded bytes may form invalid UTF-8, so they are repaired before the name is
        // sanitized.
        if (auto name = sanitize_download_name(text::utf8_lossy(percent_decode(value)))) return name;
      } else if (key == "filename") {
        // Overwrites any earlier `filename` result, even with nullopt, so the last `filename`
        // piece decides.
        candidate = sanitize_download_name(value);
      }
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return candidate;
}

std::string safe_file_name(std::string_view text) {
  std::string valid = text::utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-') {
      out += c;
    } else if ((b & 0xC0) != 0x80) {
      out += '_';  // one per character: continuation bytes add nothing
    }
  }
  return out;
}

}  // namespace tessavorin
