#pragma once
// A clock for tests of polling waits: its time moves only when the code under test sleeps (or
// the test advances it), and every sleep is recorded, so a wait of minutes runs at once.

#include <chrono>
#include <vector>

#include "support/clock.hpp"

namespace tessavorin::testing {

class FakeClock : public Clock {
 public:
  TimePoint now() override { return now_; }
  void sleep_for(Duration duration) override {
    sleeps_.push_back(duration);
    now_ += duration;
  }

  void advance(Duration duration) { now_ += duration; }
  // Every sleep asked for, in order.
  const std::vector<Duration>& sleeps() const { return sleeps_; }

 private:
  TimePoint now_ = TimePoint(std::chrono::hours(1));
  std::vector<Duration> sleeps_;
};

}  // namespace tessavorin::testing
