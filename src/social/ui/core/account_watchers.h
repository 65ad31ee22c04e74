#pragma once

#include <functional>
#include <string>

#include "engine/async/subscription.h"

namespace zembrel::social {

// Watches the account that is signed in when it is made, for as long as it lives. It also keeps that account's own
// nodes on this device, so that counters and scores can be written while offline.
class AccountWatchers {
 public:
  struct Options {
    // Whether to count the helps received into the player's statistics. Each help made counts itself, as it is made.
    bool countHelps = true;
    std::function<void()> onOtherDevice;
    // The clan id is empty if this device never saw the player in one.
    std::function<void(const std::string& clanId)> onKickedOut;
    // The service holds the player in that clan, now or since: a kick from it, if any, is over.
    std::function<void(const std::string& clanId)> onInClan;
  };

  // Claims the account for this device.
  explicit AccountWatchers(Options options);
  AccountWatchers(const AccountWatchers&) = delete;

 private:
  void WatchDevice();
  void AddKickedOutListener();
  void AddInClanListener();
  void FollowClan(const std::string& clanId);

  const Options options;
  const std::string userId;
  std::string lastClanId;
  Subscriptions accountWatches;
  Subscriptions clanWatches;
};

}  // namespace zembrel::social
