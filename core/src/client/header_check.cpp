/*
 * Checks each byte of a header value against the control-character rule of its declaration.
 */
#include "client/header_check.hpp"

namespace tessavorin {

bool is_valid_header_value(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

}  // namespace tessavorin
