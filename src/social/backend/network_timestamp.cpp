/*
 * Keeps a UTC clock that takes its start from the service and is then carried on by the engine's
 * clock. Init begins with the device's time and starts the repeated checks; each success sets a
 * new start point. A failed periodic check leaves the last start point running, while a failed
 * check at the start or on a focus change goes back to the device's time.
 */
#include "social/backend/network_timestamp.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "platform/database.h"
#include "realtime/model/keys.h"
#include "social/backend/device_time.h"

namespace zembrel::social {
namespace {

constexpr float kFetchTimeout = 5;
constexpr double kCheckShareOfInterval = 0.8;

Task<std::optional<DateTime>> FetchNetworkTime() {
  const auto fetch =
      platform::ToTask<std::int64_t>([](auto done) { platform::RealtimeClient().FetchServerTime(done); });
  try {
    const std::int64_t millis = co_await Timeout(fetch, kFetchTimeout);
    // A time that no calendar shows, which would stop the clock at its end or take it back before 1970, is none.
    if (millis >= 0 && millis <= realtime::kLatestMillis) co_return DateTime::FromUnixMillis(millis);
    LogError("Error fetching network time: the service's clock shows {}", millis);
  } catch (const Error& error) {
    // A failed fetch ends as an empty result, so callers test for a missing date and need no
    // handler for these errors.
    LogError("Error fetching network time: {}", error.what());
  }
  co_return std::nullopt;
}

}  // namespace

void GameDurationTracker::SetStartPoint(const DateTime& date) {
  start = date.ToUniversalTime();
  offset = Time::GetClock().Seconds();
}

// With a start of 12:00:00 set at clock second 100, second 160 gives 12:01:00.
DateTime GameDurationTracker::GetDuration() const { return start.AddSeconds(Time::GetClock().Seconds() - offset); }

NetworkTimestamp::NetworkTimestamp() { UseDeviceTime(); }

NetworkTime NetworkTimestamp::GetTime() {
  CheckNetworkUtcTime().Forget();
  return {isInternetTime, SystemDate()};
}

void NetworkTimestamp::Init(int timeInterval) {
  // The flag is set in the same step as it is tested, so a second call adds neither a subscription
  // nor another loop.
  if (std::exchange(isInit, true)) return;
  focusWatch = World::Current().OnFocus().Subscribe([this] { return ForceRefreshTime(); });
  UseDeviceTime();
  // An interval of 60 gives a check after every 48 seconds of waiting.
  KeepChecking(static_cast<int>(timeInterval * kCheckShareOfInterval)).Forget();
}

Task<bool> NetworkTimestamp::CheckNetworkUtcTime() {
  const auto date = co_await FetchNetworkTime();
  if (!date) co_return false;
  isInternetTime = true;
  onInternetCheck.Emit(*date);
  tracker.SetStartPoint(*date);
  co_return true;
}

Task<> NetworkTimestamp::ForceRefreshTime() {
  if (!co_await CheckNetworkUtcTime()) UseDeviceTime();
}

Task<> NetworkTimestamp::KeepChecking(int seconds) {
  co_await ForceRefreshTime();
  while (true) {
    co_await Delay(static_cast<float>(seconds));
    co_await CheckNetworkUtcTime();
  }
}

void NetworkTimestamp::UseDeviceTime() {
  isInternetTime = false;
  tracker.SetStartPoint(DeviceNow());
}

}  // namespace zembrel::social
