#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/date_time.h"
#include "puzzle/rules/level_info.h"
#include "puzzle/rules/records.h"

namespace zembrel::shell {

// Leap year or not.
inline constexpr int kDaysInCompletes = 366;
inline constexpr int kOtherGamesCount = 3;

// A daily win whose save has taken its level out, kept until the service has been sent it. Saved only while one is
// kept, as "dailyWinsToSend".
struct DailyWinToSend {
  std::string userId;  // who won it
  int page = 0;        // the place in the pictures that it was won from
  int tile = 0;
  std::string day;  // the level's, yyyy-MM-dd
  bool firstTry = false;
  // False once a level lost after it has ended the streak: sent later than the loss's reset, it must not step the
  // cloud's streak again. Saved only when false, as "stepsStreak".
  bool stepsStreak = true;

  friend bool operator==(const DailyWinToSend&, const DailyWinToSend&) = default;
};

// What the save file holds, under the same names. Time stamps are Unix milliseconds.
struct SaveRecord {
  SaveRecord() = default;
  // A new player's record, before normalisation.
  explicit SaveRecord(DateTime now) : timeStampLastAppearRateUs(now.UnixMillis()), timeStampSave(now.UnixMillis()) {}

  bool firstPlay = true;  // The tutorial has not been finished.
  bool bgm = false;
  bool sfx = true;
  std::string language;  // "EN"; empty until one is chosen.
  std::vector<bool> otherGamesClicked;

  // Copies of the remote switches.
  int interADInterval = 0;
  int nativeADSwitch = 1;
  int classicDifficultyConfig = 0;
  int firstGameWithEmptyBoard = 1;
  int randomUsePutable = 1;
  int enterGameAnimation = 1;
  int customizeVFX = 1;
  int pixelArtBoard = 1;
  int showBgInter = 0;

  int classicPlayCount = 0;
  int classicBestScore = 0;
  std::int64_t totalScore = 0;
  int adventureLevel = 0;  // Daily levels won.
  int gemCollectCount = 0;
  std::vector<int> completes;       // Wins by day of this year, from 0.
  bool findSaveInLastYear = false;  // This run began with a record of another year.
  bool hasNewRecordExcludeFirstTime = false;
  std::int64_t timeStampStartGame = 0;
  std::int64_t timeStampForResetGamesClicked = 0;
  std::int64_t timeStampLastAppearRateUs = 0;
  std::int64_t timeStampSave = 0;

  bool isIntoAdventure = false;
  bool isIntoGemMode = false;
  int adventureLevelId = 0;
  std::optional<puzzle::LevelInfo> adventureLevelInfo;
  std::optional<puzzle::MainMatrixData> mainMatrixData;     // The unfinished game's board.
  std::vector<puzzle::BottomMatrixData> bottomMatrixDatas;  // Its three tray slots, or none.
  int tutorialIdx = 0;
  std::optional<puzzle::GameData> gameData;
  bool btnHomeClicked = false;
  std::optional<puzzle::ClassicData> classicData;
  std::optional<puzzle::GemModeData> gemModeData;
  std::optional<puzzle::ScoreModeData> scoreModeData;
  bool btnAdventureClicked = false;
  std::int64_t timeStampForLastPlayClassic = 0;
  int lastWeeklyRank = 0;
  // By day of the year, from 1: which of that day's levels have been started before.
  std::map<int, std::vector<bool>> isFirstPlay;
  // What the device held is lost (no save, a damaged one, or the older build's state that made no sense): what the
  // cloud knows of it is taken once it answers.
  bool needsCloudDefaults = false;
  // The account whose cloud the record was last merged with, so that a start after the sign-in of another one knows it
  // even when the game died before it could save that. Saved only once known, as "mergedUserId".
  std::string mergedUserId;
  // The wins of the last other year that had any, kept for a clock that goes back to it (one set a year ahead and put
  // right, or set back over New Year). Saved only while a year is kept, as "otherYear" and "otherYearCompletes".
  int otherYear = 0;
  std::vector<int> otherYearCompletes;
  // The wins of the levels that saves took out, until their writes to the service are queued: a run killed in between
  // leaves them on the disk for the next start to send. While the disk refuses the saves they wait here, in the order
  // won, for one that it takes.
  std::vector<DailyWinToSend> dailyWinsToSend;

  bool HasUnfinishedGame() const;
  void ClearUnfinishedGame();
  // Leaves every day of `completes` and `isFirstPlay` unplayed.
  void ClearDays();
  // Starts the days of `now`'s local year: the wins of the year saved last are kept aside, and the year's own that were
  // kept aside come back. Stamps `timeStampSave`, since it says which year the days belong to. True when wins came
  // back.
  bool TurnYear(DateTime now);

  friend bool operator==(const SaveRecord&, const SaveRecord&) = default;
};

std::string ToJson(const SaveRecord& record);

// Copies every usable member of the text over `record`, so that damage costs only the members that it touches.
// Answers what was wrong, or an empty text.
std::string ReadJson(std::string_view text, SaveRecord& record);

// Starts the day-by-day data afresh in a new local year and the other-games flags after a day, then calls FixSizes.
void SomeDataInit(SaveRecord& record, DateTime now);

// Gives every list the size that its users index it by, brings the counts into a range that is safe to compute with,
// and drops an unfinished game that cannot be played on.
void FixSizes(SaveRecord& record);
// Brings the counters into that range alone, for values that came from elsewhere, such as the cloud.
void LimitProgress(SaveRecord& record);
// A count in that range.
int LimitCount(std::int64_t count);
// The numbers of a game in progress, in the range that the rules compute with.
void LimitGameRecord(puzzle::GameData& game);
void LimitGameRecord(puzzle::ClassicData& classic);
void LimitGameRecord(puzzle::ScoreModeData& score);
void LimitGameRecord(puzzle::GemModeData& gems);

bool IsSameLocalYear(std::int64_t unixMillis, DateTime now);

}  // namespace zembrel::shell
