#pragma once

#include <cstdint>
#include <memory>

#include "engine/async/observable.h"
#include "engine/core/date_time.h"

namespace zembrel::social {

struct NetworkTime {
  bool isInternetTime = false;
  DateTime utc;
};

// The clock of weeks, months, allowances and timers, which the player cannot set.
class INetworkTimestamp {
 public:
  virtual ~INetworkTimestamp() = default;

  // Answers at once, and starts a check in the background. To read the time every frame, use `SystemDate`.
  virtual NetworkTime GetTime() = 0;
  // The network's date, after every successful check.
  virtual Observable<DateTime> OnInternetCheck() = 0;
  // Starts checking, somewhat more often than every `timeInterval` seconds. Later calls do nothing.
  virtual void Init(int timeInterval) = 0;
  // In UTC.
  virtual DateTime SystemDate() const = 0;
  std::int64_t UnixUTCTimestamp() const { return SystemDate().UnixMillis(); }
};

// A date that runs on from the moment it was set, whatever happens to the device's calendar.
class GameDurationTracker {
 public:
  void SetStartPoint(const DateTime& date);
  // The start point plus the time since, in UTC.
  DateTime GetDuration() const;

 private:
  DateTime start = DateTime::MinValue();
  double offset = 0;
};

// The service's time. Until a check has succeeded, and after a failed one on a change of focus, it is the device's.
// Make it with `std::make_shared`.
class NetworkTimestamp final : public INetworkTimestamp, public std::enable_shared_from_this<NetworkTimestamp> {
 public:
  NetworkTimestamp();

  NetworkTime GetTime() override;
  Observable<DateTime> OnInternetCheck() override { return onInternetCheck; }
  void Init(int timeInterval) override;
  DateTime SystemDate() const override { return tracker.GetDuration(); }

 private:
  Task<bool> CheckNetworkUtcTime();
  Task<> ForceRefreshTime();
  Task<> KeepChecking(int seconds);
  void UseDeviceTime();

  GameDurationTracker tracker;
  bool isInit = false;
  bool isInternetTime = false;
  Subject<DateTime> onInternetCheck;
  Subscription focusWatch;
};

}  // namespace zembrel::social
