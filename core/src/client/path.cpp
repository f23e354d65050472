/*
 * Percent-encodes single path segments and checks a request path before joining it to the base
 * URL. validate_request_path walks each segment of the route before any "?". It refuses empty and
 * dot segments, including dots written as %2e, then returns the base URL followed by the path with
 * a leading "/".
 */
#include "client/path.hpp"

#include <array>

namespace tessavorin {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Built at compile time. It marks control bytes, DEL, every byte from 0x80 and the listed
// delimiters. "%" is in the set, so an id holding "%41" is sent literally as "%2541".
constexpr std::array<bool, 256> make_segment_encode_set() {
  std::array<bool, 256> set{};
  for (int b = 0; b < 0x20; ++b) set[b] = true;
  for (int b = 0x7F; b < 0x100; ++b) set[b] = true;
  for (unsigned char c : std::string_view(" \"#%/<>?[\\]^`{|}")) set[c] = true;
  return set;
}
constexpr auto kSegmentEncodeSet = make_segment_encode_set();

// A segment that would make the server's path resolution step out of or stay at its level.
bool is_refused_segment(std::string_view segment) {
  if (segment.empty()) return true;
  std::string lowered;
  lowered.reserve(segment.size());
  // Lowering first lets "%2E" match as well. For example, ".%2E" decodes to ".." and is refused.
  for (char c : segment) lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string decoded;
  decoded.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size();) {
    if (lowered.compare(i, 3, "%2e") == 0) {
      decoded += '.';
      i += 3;
    } else {
      decoded += lowered[i++];
    }
  }
  return decoded == "." || decoded == "..";
}

}  // namespace

std::string encode_path_segment(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  for (char c : id) {
    auto b = static_cast<unsigned char>(c);
    if (kSegmentEncodeSet[b]) {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

CoreResult<std::string> validate_request_path(std::string_view base_url, std::string_view path) {
  std::string full = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  std::string_view route = full;
  // The query is cut off before the segments are walked, so slashes and dots after "?" are not
  // checked.
  route = route.substr(0, route.find('?'));
  route.remove_prefix(1);  // the empty text before the leading "/"
  while (true) {
    std::size_t slash = route.find('/');
    // Empty segments are refused too, so "a//b" or a trailing "/" fails.
    if (is_refused_segment(route.substr(0, slash))) {
      return std::unexpected(CoreError(core_error::InvalidPathSegment{full}));
    }
    if (slash == std::string_view::npos) break;
    route.remove_prefix(slash + 1);
  }
  std::string url;
  url.reserve(base_url.size() + full.size());
  url += base_url;
  url += full;
  return url;
}

}  // namespace tessavorin
