#pragma once

#include <optional>
#include <string>

#include "puzzle/rules/level_info.h"
#include "puzzle/rules/records.h"

namespace zembrel::puzzle {

// One day of the month calendar.
struct DayInfo {
  LevelInfo clssicLevelInfo;  // The picture shown for the day.
  std::string classicLevelName;
  bool isFuture = false;
  bool isPast = false;
  bool beforeStartGame = false;  // Before the date of the player's first game.
  int yearDayIdx = 0;            // Day of the year, from 0.
  bool completed = false;        // `completeCount` has reached the picture's cell count.
  int completeCount = 0;
};

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;

  friend bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

// Progress on the current pixel-picture page.
struct AdventurePixelInfo {
  int index = 0;
  int totle = 0;
  int page = 0;
};

// What one screen tells the next about a game: `Shared<TempRuntimeDate>()`. Never saved and never reset.
struct TempRuntimeDate {
  std::optional<DayInfo> adventureDayInfo;
  int daysFromCurrYear = 0;  // Day of the year of the chosen date, from 1.
  YearMonthDay currYearMonthDay;
  bool isGemMode = false;
  int adventureLevelId = 0;
  LevelInfo adventureLevelInfo;
  bool toGemModeOver = false;
  std::optional<GemModeData> gemModeData;
  bool toGameOver = false;  // The classic game ended without a new best score.
  int normalScore = 0;
  std::optional<ScoreModeData> scoreModeData;
  bool isAdventure = false;  // The play screen starts a daily level, not a classic game.
  bool backStartPanel = false;
  bool isFirstPlayThisLevel = false;
  AdventurePixelInfo adventurePixelInfo;
  // The account has been taken back from another device, or another player has signed in, since the place above was
  // last read: it may be another player's, or behind what another device has won since. Set until a read succeeds. A
  // read while a daily win sent with its tiles onto the place that the service holds is unanswered, in this run or an
  // earlier one, shows those tiles before the service has taken them: the place stays stale, as a win from it must not
  // write that place as it stands.
  bool pictureProgressStale = false;
  // The player whose place `adventurePixelInfo` holds, as last read by this run; empty before the first read.
  std::string pictureProgressOf;
};

}  // namespace zembrel::puzzle
