#pragma once
// Header values are checked before they are handed to the HTTP client, so that no value taken
// from the user, the configuration or a reply can end a header line early and inject another.

#include <string_view>

namespace tessavorin {

// True unless the value holds a byte 0x00 to 0x08, 0x0A to 0x1F or 0x7F (NUL, CR, LF and the
// other control characters except TAB). TAB, 0x20 to 0x7E and every byte from 0x80 pass.
bool is_valid_header_value(std::string_view value);

}  // namespace tessavorin
