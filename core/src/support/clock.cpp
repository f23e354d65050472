/*
 * Supplies the real Clock, one function-local static that reads steady_clock and sleeps the
 * calling thread. Also supplies the whole-second elapsed count that polling waits compare with
 * their limits.
 */
#include "support/clock.hpp"

#include <thread>

namespace tessavorin {

namespace {

class RealClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  // std::this_thread::sleep_for resumes after a signal for the time left.
  void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& real_clock() {
  static RealClock clock;
  return clock;
}

std::uint64_t elapsed_whole_seconds(Clock& clock, Clock::TimePoint start) {
  const auto elapsed = clock.now() - start;
  // A start later than now yields 0, and duration_cast truncates, so 1.9 s counts as 1.
  if (elapsed <= Clock::Duration::zero()) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

}  // namespace tessavorin
