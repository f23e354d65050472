/*
 * Checks a pair of second-valued bounds before a windowed list runs. It refuses a reversed window
 * and one wider than the day limit.
 */
#include "tree/time_window.hpp"

namespace tessavorin {

Result<void> check_time_window(std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                               std::string_view items) {
  if (!start || !end) return {};
  // Equal bounds also fail, so a zero-length window is refused.
  if (*end <= *start) {
    return failf("--start-time ({}) must be before --end-time ({})", *start, *end);
  }
  // end > start, so the unsigned difference is exact whatever the signs.
  const std::uint64_t span = static_cast<std::uint64_t>(*end) - static_cast<std::uint64_t>(*start);
  // 92 days is 7 948 800 seconds. A span of exactly that passes, and one second more fails.
  if (span > static_cast<std::uint64_t>(kMaxTimeWindowDays) * 24 * 60 * 60) {
    return failf(
        "--start-time and --end-time are more than {} days apart; list the {} in several windows",
        kMaxTimeWindowDays, items);
  }
  return {};
}

}  // namespace tessavorin
