#pragma once

#include <atomic>
#include <chrono>

namespace zembrel {

using TimePoint = std::chrono::system_clock::time_point;

// The one source of frame time and calendar time. Both may be read from any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds from an arbitrary start. Never runs backwards.
  virtual double Seconds() const = 0;
  // The device's calendar time.
  virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  double Seconds() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// Moves only when told to.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(TimePoint now = {}) : start(now) {}

  double Seconds() const override { return seconds; }
  TimePoint Now() const override { return start.load() + Elapsed(); }

  void Advance(double by) { seconds = seconds + by; }
  // Sets the calendar, as a user sets a device's clock. Frame time does not jump.
  void SetNow(TimePoint now) { start = now - Elapsed(); }

 private:
  TimePoint::duration Elapsed() const {
    return std::chrono::round<TimePoint::duration>(std::chrono::duration<double>(seconds.load()));
  }

  std::atomic<TimePoint> start;
  std::atomic<double> seconds = 0;
};

}  // namespace zembrel
