#pragma once
// File names for downloads. The server is a peer, not trusted: whatever its Content-Disposition
// says, a name returned here is one path component that is not empty, "." or "..", and holds
// no "/", "\" or control character.

#include <optional>
#include <string>
#include <string_view>

namespace tessavorin {

// The file name a Content-Disposition value suggests. The value is split at every ";" (quotes
// are not special), each piece trimmed; keys are matched without regard to ASCII case and
// values lose their surrounding double quotes. A usable `filename*` (RFC 5987: the text after
// its second apostrophe, percent-decoded, read as UTF-8 with invalid bytes replaced by U+FFFD)
// wins at once; otherwise the last `filename` piece decides, also when it is unusable.
std::optional<std::string> download_file_name(std::string_view content_disposition);

// The same, under the name the transport code uses.
inline std::optional<std::string> content_disposition_file_name(std::string_view header) {
  return download_file_name(header);
}

// Makes a suggested name safe: trimmed, cut to the text after its last "/" or "\" and trimmed
// again; absent when that is empty, "." or "..", or holds a control character (U+0000 to
// U+001F, U+007F to U+009F). Invalid UTF-8 is replaced by U+FFFD first.
std::optional<std::string> sanitize_download_name(std::string_view candidate);

// A file-name-safe copy of any text, used for default and temporary names: ASCII letters,
// ASCII digits and "-" are kept, every other character (Unicode scalar value; an invalid UTF-8
// sequence counts as one) becomes one "_".
std::string safe_file_name(std::string_view text);

// `bytes` read as UTF-8, every maximal invalid sequence replaced by U+FFFD.


}  // namespace tessavorin
