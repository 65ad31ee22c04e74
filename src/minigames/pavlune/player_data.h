#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/subscription.h"
#include "engine/async/task.h"
#include "minigames/pavlune/scope.h"
#include "social/backend/values.h"

// The player's city progress, under pavlune/users/<uid>/<key>, and the host's coins that it spends. Only the signed-in
// player may write there.
namespace zembrel::pavlune::PlayerDB_Pavlune {

// pavlune/users/<uid>/<dataName> for whoever is signed in now.
social::DbRef GetReference(std::string_view dataName);
// users/<uid>/coins: the mini-games' balance, to read; it changes through Progress() only.
social::DbRef GetCoins();

// Levels won; the level shown is this plus 1. To read; it changes through Progress() only.
inline social::DbRef Qzv_Level() { return GetReference("Qzv_Level"); }
// The position in the level list of the next level to play. The same.
inline social::DbRef Qzv_RealLevel() { return GetReference("Qzv_RealLevel"); }
inline social::DbRef magnetInv() { return GetReference("magnetInv"); }
inline social::DbRef undoInv() { return GetReference("undoInv"); }
inline social::DbRef compassInv() { return GetReference("compassInv"); }
inline social::DbRef freezeTimeInv() { return GetReference("freezeTimeInv"); }
inline social::DbRef lightningInv() { return GetReference("lightningInv"); }
inline social::DbRef extraTimeInv() { return GetReference("extraTimeInv"); }
inline social::DbRef winningStreak() { return GetReference("winningStreak"); }
// True once the first-login gift has been given.
inline social::DbRef isFirstLogin() { return GetReference("isFirstLogin"); }
inline social::DbRef coins() { return GetCoins(); }

}  // namespace zembrel::pavlune::PlayerDB_Pavlune

namespace zembrel::social {
class IProgress;
}

namespace zembrel::pavlune {

// The one owner of the coins (`GameCoins`), the currency and the lives of every game, and of the city's levels won and
// place in its level list.
social::IProgress& Progress();

// The number of the level to play after `won` levels won: one more, 1 for none or fewer. It is worked out past the int
// range, as a damaged or foreign write may have left the count at its top.
std::int64_t LevelShown(int won);

// The boosters that a new account is given, ten of each.
inline constexpr int kFirstLoginGift = 10;

// What the screens read without waiting, one for each visit: the entry registers it in the visit's locator and fills
// it, and it follows every key until the visit ends. Until a fill has read a value it holds 0 (or false).
class PlayerDBCache_Pavlune {
 public:
  // Reads every value, keeping each as it comes and following its key from then on; gives the first-login gift once per
  // account. A read that fails ends it there: the values read so far are kept and followed, `initCompleted` stays
  // false and no gift is given.
  // The fill does not keep the cache: one whose cache has been let go by the time its reads are in (its visit has
  // ended) stops there, and gives nothing.
  static Task<> InitCache(std::weak_ptr<PlayerDBCache_Pavlune> cache);

  bool initCompleted = false;
  int level = 0;
  int coin = 0;
  int magnet = 0;
  int undo = 0;
  int compass = 0;
  int freeze = 0;
  int lightning = 0;
  int extraTime = 0;
  int winningStreak = 0;
  bool isFirstLogin = false;

 private:
  void GiveFirstLoginGift();

  Subscriptions observers;
  // Counts fills, so that an older fill that wakes after a newer one has begun neither subscribes nor gives.
  int fills = 0;
};

}  // namespace zembrel::pavlune
