#pragma once

#include <memory>

#include "social/backend/network_timestamp.h"

namespace zembrel::social {

// Forwards to a clock that can be exchanged while the game runs. A subscription stays with the clock that took it.
class NetworkTimestampInstanceProxy final : public INetworkTimestamp {
 public:
  explicit NetworkTimestampInstanceProxy(
      std::shared_ptr<INetworkTimestamp> clock = std::make_shared<NetworkTimestamp>())
      : instance(std::move(clock)) {}

  const std::shared_ptr<INetworkTimestamp>& Instance() const { return instance; }
  void SetInstance(std::shared_ptr<INetworkTimestamp> clock) { instance = std::move(clock); }

  NetworkTime GetTime() override { return instance->GetTime(); }
  Observable<DateTime> OnInternetCheck() override { return instance->OnInternetCheck(); }
  void Init(int timeInterval) override { instance->Init(timeInterval); }
  DateTime SystemDate() const override { return instance->SystemDate(); }

 private:
  std::shared_ptr<INetworkTimestamp> instance;
};

// A tester's clock: it runs on from the time that it was set to, and never checks the network.
class FakeNetworkTimestamp final : public INetworkTimestamp {
 public:
  DateTime FakeTime() const { return tracker.GetDuration(); }
  void SetFakeTime(const DateTime& time) { tracker.SetStartPoint(time); }
  void SetIsInternet(bool value) { isInternet = value; }

  NetworkTime GetTime() override { return {isInternet, FakeTime()}; }
  Observable<DateTime> OnInternetCheck() override { throw InvalidOperation("A fake clock makes no checks"); }
  void Init(int) override { throw InvalidOperation("A fake clock makes no checks"); }
  DateTime SystemDate() const override { return FakeTime(); }

 private:
  GameDurationTracker tracker;
  bool isInternet = false;
};

}  // namespace zembrel::social
