#include "shell/save/migrate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "boot/utils/scrambler.h"
#include "engine/core/json_depth.h"
#include "shell/save/member_reader.h"

namespace zembrel::shell::Migrate {
namespace {

using Json = nlohmann::ordered_json;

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

// The latest year whose wins the older record holds beside its own, and the most that one of its counts holds.
constexpr int kLastYearOfWins = 9999;
constexpr int kLargestCount = 1'000'000'000;

int LocalYearOf(std::int64_t unixMillis) { return DateTime::FromUnixMillis(unixMillis).ToLocalTime().Year(); }

// A whole number of a record, none where it is missing or of another kind.
std::int64_t WholeIn(const Json& value) {
  if (value.is_number_unsigned()) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
  }
  return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

std::int64_t WholeAt(const Json& record, const char* key) {
  const auto member = record.find(key);
  return member == record.end() ? 0 : WholeIn(*member);
}

int CountAt(const Json& record, const char* key) {
  return static_cast<int>(std::clamp<std::int64_t>(WholeAt(record, key), 0, kLargestCount));
}

std::vector<int> DaysAt(const Json& record, const char* key) {
  std::vector<int> days;
  const auto member = record.find(key);
  if (member == record.end() || !member->is_array()) return days;
  for (const Json& day : *member)
    days.push_back(static_cast<int>(std::clamp<std::int64_t>(WholeIn(day), 0, kLargestCount)));
  return days;
}

std::vector<int> HigherOfEach(std::vector<int> days, const std::vector<int>& others) {
  days.resize(std::max(days.size(), others.size()), 0);
  for (size_t day = 0; day < others.size(); ++day) days[day] = std::max(days[day], others[day]);
  return days;
}

// A game that a launch goes on with, and not the tutorial's.
bool HoldsAGameToGoOn(const Json& record) {
  const auto board = record.find("mainMatrixData");
  const auto data = record.find("gameData");
  if (board == record.end() || board->is_null() || data == record.end() || !data->is_object()) return false;
  const auto isEnd = data->find("isEnd");
  const auto step = record.find("tutorialIdx");
  return !(isEnd != data->end() && isEnd->is_boolean() && isEnd->get<bool>()) &&
         (step == record.end() || WholeIn(*step) == puzzle::kNoTutorial);
}

// See WithTheRunsGains.
Json Merged(Json record, const Json& run) {
  for (const char* count : {"classicBestScore", "classicPlayCount", "gemCollectCount"}) {
    const int higher = std::max(CountAt(record, count), CountAt(run, count));
    if (higher != CountAt(record, count)) record[count] = higher;
  }
  const std::vector<int> wins = DaysAt(run, "completes");
  const int year = LocalYearOf(WholeAt(run, "timestampSave"));
  const int otherYear = static_cast<int>(std::clamp<std::int64_t>(WholeAt(record, "otherYear"), 0, kLastYearOfWins));
  const bool anyWin = std::ranges::any_of(wins, [](int n) { return n > 0; });
  if (year == LocalYearOf(WholeAt(record, "timestampSave"))) {
    record["completes"] = HigherOfEach(DaysAt(record, "completes"), wins);
  } else if (anyWin && year == otherYear) {
    record["otherYearCompletes"] = HigherOfEach(DaysAt(record, "otherYearCompletes"), wins);
  } else if (anyWin && year > otherYear) {
    // The later of the two other years, as the file itself holds it.
    record["otherYear"] = year;
    record["otherYearCompletes"] = wins;
  }
  if (!HoldsAGameToGoOn(record) && HoldsAGameToGoOn(run)) {
    for (const char* member : {"mainMatrixData", "bottomMatrixDatas", "gameData", "classicData", "gemModeData",
                               "scoreModeData", "tutorialIdx"}) {
      record[member] = run.contains(member) ? run[member] : Json();
    }
  }
  return record;
}

// The older state, written last on a clock set to another year, holds the latest other year that has wins beside the
// year of its time of writing, as "otherYear" and "otherYearCompletes", as our own record does. The year turn that
// follows brings them back when they are this year's, as the older build's own reader takes them, and keeps them
// aside otherwise.
void TakeOtherYearsWins(MemberReader read, SaveRecord& record) {
  read("otherYear", record.otherYear);
  read("otherYearCompletes", record.otherYearCompletes);
  if (record.otherYear == DateTime::FromUnixMillis(record.timeStampSave).ToLocalTime().Year()) {
    record.otherYear = 0;
    record.otherYearCompletes.clear();
  }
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
  TakeOtherYearsWins(MemberReader(older), record);
  // The older state ages by the same rules as our own: by its save time and its last reset.
  SomeDataInit(record, now);
  record.timeStampSave = now.UnixMillis();
  return Outcome::Migrated;
}

std::optional<std::string> WithTheRunsGains(std::string_view waiting, std::string_view since) {
  const auto parse = [](std::string_view text) {
    return NestsTooDeeply(text) ? Json() : Json::parse(text, nullptr, false);
  };
  const Json record = parse(waiting);
  const Json run = parse(since);
  if (!record.is_object() || !run.is_object()) return std::nullopt;
  Json merged = Merged(record, run);
  if (merged == record) return std::nullopt;
  return merged.dump();
}

std::string TextToMigrate(std::string olderFile, std::string_view waiting, std::string_view saveKey) {
  if (waiting.empty() || saveKey.empty()) return olderFile;
  const std::string record = boot::scrambler::ScrambleText(waiting, saveKey);
  if (NestsTooDeeply(record) || !Json::parse(record, nullptr, false).is_object()) return olderFile;
  const std::optional<std::string> merged = WithTheRunsGains(record, boot::scrambler::ScrambleText(olderFile, saveKey));
  return merged ? boot::scrambler::ScrambleText(*merged, saveKey) : std::string(waiting);
}

}  // namespace zembrel::shell::Migrate
