#pragma once

#include <memory>
#include <string_view>

#include "engine/async/observable.h"
#include "shell/save/save_record.h"

namespace zembrel::shell {

// The player's local record: `Provided<GameConfigDao>()`. Change its fields, then call Save.
class GameConfigDao : public SaveRecord, public std::enable_shared_from_this<GameConfigDao> {
 public:
  static constexpr auto kFile = "gameData.json";

  // The save file, else the older build's state (scrambled with `olderSaveKey`), else a new record; normalised.
  // Of a damaged file a copy is kept aside and what can still be read of it is kept; what can never be read as either
  // file (a folder, a pipe) is set aside. Throws when either file is there and the system refuses to read it, or the
  // copy cannot be written, since going on would overwrite it.
  static std::shared_ptr<GameConfigDao> Load(std::string_view olderSaveKey);

  explicit GameConfigDao(DateTime now) : SaveRecord(now) {}

  // Turns the day-by-day data to the local year if it has changed since the last save, as it does when the game runs
  // over New Year's midnight or the clock is set to another year. Call it before using that data.
  void TurnYearIfDue();
  // Replaces the file atomically, off the main thread. A save that the disk refuses keeps the last good file, and is
  // written again until the disk takes it or the next save, which writes the whole record again.
  void Save();
  // The same, and waits for the disk: false when it refused. For what must not leave the device before the save does.
  bool SaveAndWait();
  // Waits for the saves asked for: false when the disk refused the last.
  bool WaitForSaves();
  // Saves without the unfinished game's board, so that the play screen next starts a new game.
  void SaveWithoutBoard();
  // For a record that does not know when the player began: as if those days had followed one another up to today. A
  // first day already set is kept where it is earlier, so that no day of the calendar that was open closes.
  void EstimateStartDate(int loginDays);

  // None of these is saved.
  int FocusADCoin = 0;  // Follows the cloud value.
  Property<int> winningStreak;

  // True from a save that the disk refused until one that it took, a frame or so after each.
  const Property<bool>& IsSaveFailing() const { return saveFailing; }

 private:
  Property<bool> saveFailing;
};

}  // namespace zembrel::shell
