// The engine's built-in value parsers: text, booleans and plain decimal integers.

#include <limits>

#include <fmt/format.h>

#include "args/model.hpp"

namespace tessavorin::args::detail {

// Never fails: the whole text is kept as given, with no trimming.
std::expected<std::any, std::string> parse_text(std::string_view text, const ValueParser&) {
  return std::any(std::string(text));
}

std::expected<std::any, std::string> parse_bool(std::string_view text, const ValueParser&) {
  // Only the exact text "true" yields true; any other text, "TRUE" and "1" included, yields false
  // rather than an error.
  return std::any(text == "true");
}

namespace {

std::string signed_text(std::int64_t v) { return fmt::format("{}", v); }

// "from 1 to 100" or "of at least 1", as the range of the parser reads in messages.
std::string describe_range(const ValueParser& p, bool is_signed) {
  const std::string low = is_signed ? signed_text(p.min) : fmt::format("{}", p.min);
  if (p.unbounded_above) return fmt::format("of at least {}", low);
  const std::string high =
      is_signed ? signed_text(static_cast<std::int64_t>(p.max)) : fmt::format("{}", p.max);
  return fmt::format("from {} to {}", low, high);
}

}  // namespace

std::expected<IntegerValue, std::string> parse_integer_value(std::string_view text,
                                                             const ValueParser& p,
                                                             bool is_signed) {
  // The message names the accepted range, e.g. "expected a whole number from 1 to 100".
  const auto malformed = [&] {
    return std::unexpected(fmt::format("expected a whole number {}", describe_range(p, is_signed)));
  };
  const auto out_of_range = [&] {
    if (p.unbounded_above) {
      return std::unexpected(fmt::format("must be at least {}",
                                         is_signed ? signed_text(p.min) : fmt::format("{}", p.min)));
    }
    return std::unexpected(fmt::format("must be {}", describe_range(p, is_signed)));
  };

  IntegerValue v;
  std::string_view digits = text;
  // A '-' is taken only by signed parsers. A '+' is taken by unsigned parsers, and by signed ones
  // only with plus_sign. A lone sign leaves no digits and is malformed.
  if (is_signed && !digits.empty() && digits.front() == '-') {
    v.negative = true;
    digits.remove_prefix(1);
  } else if ((!is_signed || p.plus_sign) && !digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) return malformed();
  bool overflow = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return malformed();
    const auto d = static_cast<std::uint64_t>(c - '0');
    // magnitude * 10 + d fits exactly when magnitude <= (max - d) / 10. After an overflow the loop
    // keeps scanning, so a later non-digit still reports malformed rather than out of range.
    if (v.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
    if (!overflow) v.magnitude = v.magnitude * 10 + d;
  }
  if (overflow) return out_of_range();
  // "-0" becomes plain zero, so a negative flag always means a nonzero value.
  if (v.magnitude == 0) v.negative = false;

  if (is_signed) {
    // Compare as signed values; magnitudes beyond the 64-bit signed range are out of range.
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    if (v.negative) {
      // A magnitude of 2^63 is allowed only when negative: it is the int64 minimum, which negation
      // cannot produce, hence the special case.
      if (v.magnitude > kMaxPositive + 1) return out_of_range();
      const std::int64_t value =
          v.magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(v.magnitude);
      if (value < p.min || value > static_cast<std::int64_t>(p.max)) return out_of_range();
    } else {
      if (v.magnitude > kMaxPositive) return out_of_range();
      const auto value = static_cast<std::int64_t>(v.magnitude);
      if (value < p.min || value > static_cast<std::int64_t>(p.max)) return out_of_range();
    }
  } else {
    // Unsigned parsers compare in uint64, with the lower bound converted.
    if (v.magnitude < static_cast<std::uint64_t>(p.min) || v.magnitude > p.max) {
      return out_of_range();
    }
  }
  // The sign and magnitude are returned separately; the caller combines them.
  return v;
}

}  // namespace tessavorin::args::detail
