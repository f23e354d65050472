#pragma once
// The `--start-time` / `--end-time` window of the lists whose service answers at most 92 days
// at once (`usage records`, `audit-log list`), checked before anything is read or sent.

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/error.hpp"

namespace tessavorin {

// The longest window, in days of 86 400 seconds; exactly this long passes.
inline constexpr std::int64_t kMaxTimeWindowDays = 92;

// Only when both bounds are given (a single bound is the service's to complete): the start
// before the end ("--start-time ({}) must be before --end-time ({})"), and at most 92 days
// between them ("--start-time and --end-time are more than 92 days apart; list the {items} in
// several windows"). A plain message without context.
Result<void> check_time_window(std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                               std::string_view items);

}  // namespace tessavorin
