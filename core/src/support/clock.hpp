#pragma once
// The time source and the sleep of a polling wait, behind one small interface, so that a wait
// of minutes can be shown in a test without waiting: the program passes `real_clock()`, a test
// a fake whose sleeps move its own time forward.
//
//   const auto start = clock.now();
//   auto delay = kFirstPollDelay;
//   for (;;) {
//     ...poll; done: return...
//     if (elapsed_whole_seconds(clock, start) >= timeout_secs) return ...;  // gave up
//     clock.sleep_for(delay);
//     delay = next_poll_delay(delay);
//   }
//
// A limit in seconds is compared with whole elapsed seconds, never added to the start: a
// timeout as large as 2^64-1 seconds cannot overflow a time point.

#include <chrono>
#include <cstdint>

namespace tessavorin {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  // The current reading of a monotonic clock.
  virtual TimePoint now() = 0;
  // Blocks the calling thread for the whole duration; an interrupted sleep goes on for the time
  // that remains.
  virtual void sleep_for(Duration duration) = 0;
};

// The system's monotonic clock and a real sleep of the calling thread.
Clock& real_clock();

// Whole seconds from `start` to the clock's current reading; 0 when the clock reads earlier.
std::uint64_t elapsed_whole_seconds(Clock& clock, Clock::TimePoint start);

// The pacing of the waits that back off (documents, conversations): sleeps of 1, 2, 4 and
// 8 seconds, then 15 seconds from there on.
inline constexpr std::chrono::seconds kFirstPollDelay{1};
inline constexpr std::chrono::seconds kLongestPollDelay{15};
// The delay after `delay`: twice as long, and `kLongestPollDelay` once that reaches it.
constexpr std::chrono::seconds next_poll_delay(std::chrono::seconds delay) {
  return delay * 2 >= kLongestPollDelay ? kLongestPollDelay : delay * 2;
}

}  // namespace tessavorin
