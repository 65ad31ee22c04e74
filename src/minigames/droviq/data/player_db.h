#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/async/subscription.h"
#include "engine/async/task.h"
#include "realtime/client/reference.h"

// The player's progress under droviq/users/<uid>, beside the coins, currency and lives that `social::IProgress` owns
// for every game. A missing node reads as 0; an end time of 0 has passed.
namespace zembrel::social {
class IProgress;
}

namespace zembrel::minigames::droviq {

using realtime::DbRef;

// The one owner of the coins (`GameCoins`), the currency and the lives: every change of them goes through it.
social::IProgress& Progress();

namespace PlayerDB_Droviq {

// droviq/users/<uid>/<key>. Throws `InvalidOperation` when nobody is signed in.
DbRef GetReference(std::string_view key);
// users/<uid>/coins, to read; it changes through Progress() only.
DbRef GetCoins();

inline DbRef level() { return GetReference("level"); }
inline DbRef magnetInv() { return GetReference("magnetInv"); }
inline DbRef undoInv() { return GetReference("undoInv"); }
inline DbRef shuffleInv() { return GetReference("shuffleInv"); }
inline DbRef freezeTimeInv() { return GetReference("freezeTimeInv"); }
inline DbRef extraTimeInv() { return GetReference("extraTimeInv"); }
inline DbRef lightningInv() { return GetReference("lightningInv"); }
inline DbRef winningStreak() { return GetReference("winningStreak"); }
// Wins in a row from the 17th level on, 0 to 3.
inline DbRef winStreak() { return GetReference("winStreak"); }
inline DbRef diff_WinStreak() { return GetReference("diff_WinStreak"); }
inline DbRef diff_FailStreak() { return GetReference("diff_FailStreak"); }
inline DbRef diff_BattlePosition() { return GetReference("diff_BattlePosition"); }
inline DbRef passesNum() { return GetReference("passesNum"); }
// Unix milliseconds.
inline DbRef lastLifeRecoveryTime() { return GetReference("lastLifeRecoveryTime"); }
inline DbRef unlimitedLivesEndingTime() { return GetReference("unlimitedLivesEndingTime"); }
inline DbRef unlimitedLightningEndingTime() { return GetReference("unlimitedLightningEndingTime"); }
inline DbRef unlimitedExtraTimeEndingTime() { return GetReference("unlimitedExtraTimeEndingTime"); }
inline DbRef doubleWeeklyEndingTime() { return GetReference("doubleWeeklyEndingTime"); }
// Unix milliseconds of the last ad that gave a life, written with that life.
inline DbRef lastLifeAdTime() { return GetReference("lastLifeAdTime"); }
// The lives owed back for won levels: a key per stamp under lifeTaken whose level was won, set to 1 in a write of its
// own ahead of the win's and taken down once the give-back has gone. Earlier builds held one stamp's key as text here.
inline DbRef lifeToGiveBack() { return GetReference("lifeToGiveBack"); }
inline DbRef coins() { return GetCoins(); }

// Reads every record that a level and its panels read (the booster stocks, the win streak, the unlimited periods and
// the lives), so that this device holds each of them from then on, also out of the service's reach. False, with a
// logged warning, when one cannot be read now: out of the service's reach, a record never read on this device.
Task<bool> ReadLevelRecords();

}  // namespace PlayerDB_Droviq

// Live copies of the values that the game reads at once. One per visit, in the visit's locator: made at entry, filled
// and subscribed by `InitCache`, unsubscribed by `Clear` and let go at exit.
class PlayerDBCache_Droviq {
 public:
  // The visit's; throws `InvalidOperation` outside a visit.
  static PlayerDBCache_Droviq& Get();

  // Reads the ten values, then follows them. A failed read is logged and reads as 0, so that the game still opens.
  // The fill does not keep the cache: one whose visit has ended by the time its reads are in stops there.
  static Task<> InitCache(std::weak_ptr<PlayerDBCache_Droviq> cache);
  void Clear();

  bool initCompleted = false;
  int level = 0;
  int coin = 0;
  int magnet = 0;
  int undo = 0;
  int shuffle = 0;
  int freeze = 0;
  int Diff_BattlePosition = 0;
  int passesNum = 0;
  int winningStreak = 0;
  // The bonus streak from the seventeenth level on. Followed, so that a win reads it on this device at once and queues
  // its addition with the rest of the win, also on a link that hangs.
  int winStreak = 0;
  // Whether the service adds to the streak as stored, a number or nothing. A text that reads as a number (a record
  // written by hand or by another build) counts as 0 to the service's addition, so the next win writes the streak.
  bool winningStreakAdds = true;
  // The same for the bonus streak.
  bool winStreakAdds = true;

 private:
  void Fill(int PlayerDBCache_Droviq::* field, const realtime::Snapshot& node);

  Subscriptions watches;
};

}  // namespace zembrel::minigames::droviq
