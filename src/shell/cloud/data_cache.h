#pragma once

#include <string>

#include "engine/async/subscription.h"

namespace zembrel::shell {

// Four cloud values for screens that cannot wait for a read: `Provided<DataCache>()`. Empty until they arrive.
class DataCache {
 public:
  // Follows the signed-in player's values from now on, and no earlier player's.
  void InitAsync();

  std::string usedMatchVFX;
  int focusADCoin = 0;
  int loginDays = 0;
  int adventureLevel = 0;

 private:
  Subscriptions watches;
};

}  // namespace zembrel::shell
