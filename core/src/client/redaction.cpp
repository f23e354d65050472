/*
 * Masks secrets in text bound for messages and logs. Pre-signed parameters are found in an
 * ASCII-lower-cased copy while the output is copied from the original text; positions match
 * because lower-casing keeps every byte in place. JSON secrets are redacted by a recursive walk
 * over the parsed value, which is reached only after a quick search for quoted secret names.
 * `redact_shown_text` adds the registered secret values after the pre-signed pass.
 */
#include "client/redaction.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "support/secret_values.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// Pre-signed URL parameters; at one position the earlier name wins.
constexpr std::array<std::string_view, 5> kPresignedParams = {
    "x-amz-signature", "x-amz-credential", "x-amz-security-token", "awsaccesskeyid",
    "signature"};

// `redact_secret_body` searches for these names between double quotes to decide whether to parse,
// and `redact_secret_fields` compares them with whole member names in any ASCII case.
constexpr std::array<std::string_view, 6> kSecretMembers = {
    "password", "credentials", "appsecret", "secret", "bottoken", "apptoken"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (ascii_lower(a[k]) != ascii_lower(b[k])) return false;
  }
  return true;
}

// Length of the character at `i` when it is white space (Unicode White_Space), else 0.
std::size_t whitespace_len(std::string_view text, std::size_t i) {
  auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return text::is_whitespace(b0) ? 1 : 0;
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text counts as not white space.
  if (i + len > text.size()) return 0;
  std::string_view ch = text.substr(i, len);
  if (!text::is_valid_utf8(ch)) return 0;
  // The lead byte's payload bits are masked, then six bits are added per continuation byte: C2 A0
  // gives (0x02 << 6) | 0x20 = U+00A0.
  char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
  return text::is_whitespace(c) ? len : 0;
}

bool ends_value(std::string_view text, std::size_t i) {
  char c = text[i];
  return c == '&' || c == '"' || c == '\'' || whitespace_len(text, i) > 0;
}

}  // namespace

std::string redact_presigned_params(std::string_view text) {
  const std::string lower = ascii_lowercase(text);
  bool any = false;
  for (auto name : kPresignedParams) {
    // A quick check so that text without any of the names is copied once and returned.
    if (lower.find(name) != std::string::npos) {
      any = true;
      break;
    }
  }
  if (!any) return std::string(text);

  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t best = std::string::npos;
    std::size_t best_len = 0;
    for (auto name : kPresignedParams) {
      std::size_t found = lower.find(name, pos);
      // The strict "<" makes the earliest match win. In "X-Amz-Signature=…", "x-amz-signature"
      // starts six bytes before "signature" and wins.
      if (found < best) {
        best = found;
        best_len = name.size();
      }
    }
    if (best == std::string::npos) break;
    std::size_t after = best + best_len;
    // The name is copied from the original text, so its case is kept.
    out.append(text.substr(pos, after - pos));
    pos = after;
    // A name not followed by "=" is left as it is, and the search resumes right after it.
    if (pos < text.size() && text[pos] == '=') {
      out += '=';
      out += kRedacted;
      ++pos;
      while (pos < text.size() && !ends_value(text, pos)) ++pos;
    }
  }
  out.append(text.substr(pos));
  return out;
}

std::string redact_secret_body(std::string_view text, SecretMembers extra) {
  const std::string lower = ascii_lowercase(text);
  auto quoted_in_text = [&](std::string_view name) {
    // This search only gates parsing; a quoted name that appears as a value also triggers it.
    return lower.find("\"" + ascii_lowercase(name) + "\"") != std::string::npos;
  };
  bool names_secret = std::any_of(kSecretMembers.begin(), kSecretMembers.end(), quoted_in_text) ||
                      std::any_of(extra.begin(), extra.end(), quoted_in_text);
  if (!names_secret) return std::string(text);

  auto value = record::parse_json(text);
  // A body that names a secret but does not parse is replaced as a whole.
  if (!value) return std::string(kWithheldBody);
  redact_secret_fields(*value, extra);
  // parse_json holds every object's members sorted by key, so the compact text is too.
  return value->dump(-1, ' ', false, record::Json::error_handler_t::replace);
}

void redact_secret_fields(record::Json& value, SecretMembers extra) {
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      auto named = [&key](std::string_view name) { return iequals_ascii(key, name); };
      if (std::any_of(kSecretMembers.begin(), kSecretMembers.end(), named) ||
          std::any_of(extra.begin(), extra.end(), named)) {
        // The whole member, of any type, is replaced and not descended into.
        member = std::string(kRedacted);
      } else {
        redact_secret_fields(member, extra);
      }
    }
  } else if (value.is_array()) {
    for (auto& element : value) redact_secret_fields(element, extra);
  }
}

HeaderList mask_request_headers(const HeaderList& headers) {
  HeaderList out;
  out.reserve(headers.size());
  for (const auto& [name, raw] : headers) {
    bool printable = true;
    for (char c : raw) {
      auto b = static_cast<unsigned char>(c);
      // One byte outside visible ASCII and TAB makes the whole value "<non-utf8>", and the
      // Authorization mask below is then applied to that text.
      if (!((b >= 0x20 && b <= 0x7E) || b == '\t')) {
        printable = false;
        break;
      }
    }
    std::string value = printable ? raw : std::string(kNonUtf8Header);
    if (iequals_ascii(name, "authorization")) {
      std::string scheme;
      std::string rest = value;
      // The scheme ends at the first space and keeps it. "Bearer abcdefgh" becomes "Bearer
      // ******efgh", "Bearer abc" becomes "Bearer ***", and a value with no space is masked whole.
      if (auto blank = value.find(' '); blank != std::string::npos) {
        scheme = value.substr(0, blank + 1);
        rest = value.substr(blank + 1);
      }
      if (rest.size() >= 5) {
        value = scheme + "******" + rest.substr(rest.size() - 4);
      } else {
        value = scheme + std::string(rest.size(), '*');
      }
    }
    out.emplace_back(name, std::move(value));
  }
  return out;
}

std::string redact_shown_text(std::string_view text) {
  return redact_secret_values(redact_presigned_params(text));
}

}  // namespace tessavorin
