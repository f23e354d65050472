#pragma once
// Secret values a run has read (a database password, say), kept out of every text the program
// shows. Redaction by member name cannot catch a service that repeats a secret inside a free
// text such as an error message, or a secret the user also typed as another value; replacing
// the value itself can.
//
// A value is found where it stands as it is, where a JSON text carries it escaped (`"` written
// as `\"`, a control character as `\n` or `\u0001`, non-ASCII as `\u00e9`, either letter case,
// surrogate pairs included, `/` as `\/`), and where a URL or a form carries it encoded (a byte
// written as `%40` or `%2f`, either letter case, a blank as `+`), in any mix: encoders differ in
// the characters they leave as they are, so every character is taken in each of its forms.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessavorin {

// Whether `text` holds `secret`, as it is, JSON-escaped or URL-encoded. An empty secret is never
// found.
bool contains_secret(std::string_view text, std::string_view secret);

// `text` with every occurrence of `secret`, as it is, JSON-escaped or URL-encoded, replaced by
// `replacement`, scanning from the left without overlaps. An empty secret changes nothing.
std::string replace_secret(std::string_view text, std::string_view secret,
                           std::string_view replacement);

// Secrets shorter than this are not searched for in free text: one or three bytes stand in
// ordinary words ("x" in "exactly"), so replacing them there would mangle every message and, by
// the pattern of the replacements, give the value away. Where such a secret sits in a known
// place (a secret member of a body, the authorization header) it is masked there all the same.
inline constexpr std::size_t kMinSearchedSecretBytes = 4;

// Whether `secret` is long enough to be searched for in free text (see kMinSearchedSecretBytes).
constexpr bool is_searched_secret(std::string_view secret) {
  return secret.size() >= kMinSearchedSecretBytes;
}

// Adds a value that this run must never show. From then on `redact_secret_values` replaces it,
// and so every log event and every HTTP error detail. A value shorter than
// kMinSearchedSecretBytes is ignored (see there).
void register_secret_value(std::string value);

// `text` with every registered value replaced by "REDACTED" (unchanged when none is registered).
std::string redact_secret_values(std::string_view text);

}  // namespace tessavorin
