#include "shell/save/migrate.h"

#include "boot/utils/scrambler.h"
#include "engine/core/json_depth.h"
#include "shell/save/member_reader.h"

namespace zembrel::shell::Migrate {
namespace {

void SetDefaultData(SaveRecord& record) {
  record.btnHomeClicked = true;
  record.hasNewRecordExcludeFirstTime = true;
  record.tutorialIdx = puzzle::kNoTutorial;
}

void CopyOlderState(MemberReader read, SaveRecord& record) {
  read("btnHomeClicked", record.btnHomeClicked);
  read("btnAdventureClicked", record.btnAdventureClicked);
  read("classicPlayCount", record.classicPlayCount);
  read("classicBestScore", record.classicBestScore);
  read("hasNewRecordExcludeFirstTime", record.hasNewRecordExcludeFirstTime);
  read("gemCollectCount", record.gemCollectCount);
  read("completes", record.completes);
  read("tutorialIdx", record.tutorialIdx);
  read("language", record.language);
  read("bgmON", record.bgm);
  read("soundON", record.sfx);

  read("mainMatrixData", record.mainMatrixData);
  read("bottomMatrixDatas", record.bottomMatrixDatas);
  read("gameData", record.gameData);
  read("classicData", record.classicData);
  read("gemModeData", record.gemModeData);
  read("scoreModeData", record.scoreModeData);

  read("timestampSave", record.timeStampSave);
  read("timestampAppearRateUs", record.timeStampLastAppearRateUs);
  read("timestampStartGame", record.timeStampStartGame);
  read("timestampForResetGamesClicked", record.timeStampForResetGamesClicked);
  read("timestampForLastPlayClassic", record.timeStampForLastPlayClassic);

  std::vector<int> clicked;
  read("otherGamesClicked", clicked);
  record.otherGamesClicked.assign(clicked.begin(), clicked.end());
}

// The older state, written last on a clock set to another year, holds this year's wins beside that year's, as
// "otherYear" and "otherYearCompletes"; its own reader takes them for this year's, and so do we.
void TakeThisYearsWinsFromBeside(MemberReader read, SaveRecord& record, DateTime now) {
  int otherYear = 0;
  read("otherYear", otherYear);
  if (otherYear != now.ToLocalTime().Year() || IsSameLocalYear(record.timeStampSave, now)) return;
  std::vector<int> wins;
  read("otherYearCompletes", wins);
  record.completes = std::move(wins);
  record.timeStampSave = now.UnixMillis();
}

}  // namespace

Outcome DataMigrate(std::string_view scrambledText, std::string_view saveKey, SaveRecord& record, DateTime now) {
  if (scrambledText.empty() || saveKey.empty()) return Outcome::NothingToRead;

  record.firstPlay = false;
  const std::string text = boot::scrambler::ScrambleText(scrambledText, saveKey);
  const auto older =
      NestsTooDeeply(text) ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(text, nullptr, false);
  if (!older.is_object()) {
    SetDefaultData(record);
    return Outcome::Unreadable;
  }
  // An older state that never stamped its reset of the flags had its flags from long ago, as its own reader takes them.
  record.timeStampForResetGamesClicked = 0;
  CopyOlderState(MemberReader(older), record);
  TakeThisYearsWinsFromBeside(MemberReader(older), record, now);
  // The older state ages by the same rules as our own: by its save time and its last reset.
  SomeDataInit(record, now);
  record.timeStampSave = now.UnixMillis();
  return Outcome::Migrated;
}

}  // namespace zembrel::shell::Migrate
