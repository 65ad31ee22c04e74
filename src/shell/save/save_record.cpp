/*
 * Turns a SaveRecord into JSON text and back, keeping what it can of damaged text, and brings a
 * record into the sizes and ranges that a game can go on with. One list of members serves both
 * directions; members that are saved only at times are handled beside it in ToJson and ReadJson.
 * Reading leaves sizes and ranges to FixSizes, so SomeDataInit should follow it: it settles which
 * year the days belong to, then calls FixSizes. TurnYear reads that year from timeStampSave, which
 * must therefore change together with the days.
 */
#include "shell/save/save_record.h"

#include <algorithm>
#include <utility>

#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/unicode.h"
#include "puzzle/rules/block_type.h"
#include "puzzle/rules/game.h"
#include "shell/save/member_reader.h"

namespace zembrel::shell {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kJsonIndent = 2;
constexpr auto kNeedsCloudDefaults = "needsCloudDefaults";
constexpr auto kMergedUserId = "mergedUserId";
constexpr auto kOtherYear = "otherYear";
constexpr auto kOtherYearCompletes = "otherYearCompletes";
constexpr auto kDailyWinsToSend = "dailyWinsToSend";
// Where a file of an earlier version kept its one win.
constexpr auto kDailyWinToSend = "dailyWinToSend";

// Beyond any real play, and far enough below the integer limits for the game to go on adding and multiplying.
constexpr int kLargestCount = 1'000'000'000;
constexpr std::int64_t kLargestTotalScore = 1'000'000'000'000'000;
constexpr int kLargestTarget = 5'000;
constexpr int kLongestCombo = 10'000;
constexpr int kMostRevives = 100;

// Every saved member, in the order of the file.
template <class Record, class Visitor>
void VisitMembers(Record& record, Visitor&& visit) {
  // ToJson and ReadJson both walk this list, so a member added here is written and read under one
  // name. Changing a name loses that member from files already saved.
  visit("firstPlay", record.firstPlay);
  visit("bgm", record.bgm);
  visit("sfx", record.sfx);
  visit("language", record.language);
  visit("otherGamesClicked", record.otherGamesClicked);
  visit("interADInterval", record.interADInterval);
  visit("nativeADSwitch", record.nativeADSwitch);
  visit("classicDifficultyConfig", record.classicDifficultyConfig);
  visit("firstGameWithEmptyBoard", record.firstGameWithEmptyBoard);
  visit("randomUsePutable", record.randomUsePutable);
  visit("enterGameAnimation", record.enterGameAnimation);
  visit("customizeVFX", record.customizeVFX);
  visit("pixelArtBoard", record.pixelArtBoard);
  visit("showBgInter", record.showBgInter);
  visit("classicPlayCount", record.classicPlayCount);
  visit("classicBestScore", record.classicBestScore);
  visit("totalScore", record.totalScore);
  visit("adventureLevel", record.adventureLevel);
  visit("gemCollectCount", record.gemCollectCount);
  visit("completes", record.completes);
  visit("findSaveInLastYear", record.findSaveInLastYear);
  visit("hasNewRecordExcludeFirstTime", record.hasNewRecordExcludeFirstTime);
  visit("timeStampStartGame", record.timeStampStartGame);
  visit("timeStampForResetGamesClicked", record.timeStampForResetGamesClicked);
  visit("timeStampLastAppearRateUs", record.timeStampLastAppearRateUs);
  visit("timeStampSave", record.timeStampSave);
  visit("isIntoAdventure", record.isIntoAdventure);
  visit("isIntoGemMode", record.isIntoGemMode);
  visit("adventureLevelId", record.adventureLevelId);
  visit("adventureLevelInfo", record.adventureLevelInfo);
  visit("mainMatrixData", record.mainMatrixData);
  visit("bottomMatrixDatas", record.bottomMatrixDatas);
  visit("tutorialIdx", record.tutorialIdx);
  visit("gameData", record.gameData);
  visit("btnHomeClicked", record.btnHomeClicked);
  visit("classicData", record.classicData);
  visit("gemModeData", record.gemModeData);
  visit("scoreModeData", record.scoreModeData);
  visit("btnAdventureClicked", record.btnAdventureClicked);
  visit("timeStampForLastPlayClassic", record.timeStampForLastPlayClassic);
  visit("lastWeeklyRank", record.lastWeeklyRank);
  visit("isFirstPlay", record.isFirstPlay);
}

// Overload resolution picks the form for each member: this one converts a value as it stands,
// while the ones below turn an absent or empty value into null, so the member still appears in the
// file.
template <class T>
Json Saved(const T& value) {
  return value;
}

template <class T>
Json Saved(const std::optional<T>& record) {
  return record ? Json(*record) : Json();
}

Json Saved(const std::string& text) { return text.empty() ? Json() : Json(text); }

Json Saved(const std::vector<puzzle::BottomMatrixData>& tray) { return tray.empty() ? Json() : Json(tray); }

// The library would write a map with int keys as a list of pairs. Here the days become text keys,
// so day 1 with one started level is {"1": [true]}.
Json Saved(const std::map<int, std::vector<bool>>& days) {
  Json::object_t members;
  members.reserve(days.size());
  for (const auto& [day, flags] : days) members.emplace_back(std::to_string(day), flags);
  return members;
}

// The top-level members that are whole before the point at which the text stops being JSON.
Json MembersBeforeDamage(std::string_view text) {
  using Event = Json::parse_event_t;
  // Depth 1 is the outer object's own members. In {"a": 1, "b": [2, 3], "c": 4 with the end
  // missing, "a" is stored when key "b" arrives and "b" when its list ends, but "c" stays in
  // `number` and is lost, since it may have had more digits.
  Json members = Json::object();
  std::optional<std::string> name;
  // A number that was cut short would still parse: it counts once the next member starts or the object ends. Any other
  // value is whole when it is read, as a list or an object is at its end.
  Json number;
  const auto keepNumber = [&] {
    if (name && !number.is_null()) members[*name] = std::exchange(number, Json());
  };
  const auto collect = [&](int depth, Event event, const Json& parsed) {
    const bool isValue = event == Event::value || event == Event::object_end || event == Event::array_end;
    if (depth == 1 && event == Event::key) {
      // Comes before `name` changes, or the number held back would be stored under the next
      // member's name.
      keepNumber();
      name = parsed.get<std::string>();
    } else if (depth == 1 && isValue && name) {
      parsed.is_number() ? void(number = parsed) : void(members[*name] = parsed);
    } else if (depth == 0 && event == Event::object_end) {
      keepNumber();
    }
    // False would take the element out of the tree being parsed, and a list handed over at its end
    // would lack it.
    return true;
  };
  // Without exceptions, broken text just ends the parse. Its result is ignored, because `members`
  // already holds what was gathered up to there.
  std::ignore = Json::parse(text, collect, false);
  return members;
}

bool IsPlayable(const puzzle::MainMatrixData& board) {
  return board.matrix.Size() == puzzle::kBoardSize &&
         (!board.prevMatrix || board.prevMatrix->Size() == puzzle::kBoardSize);
}

// A used slot may have an empty shape; one still to be played needs cells, and its gem, if it has
// one, must lie on one of them.
bool IsPlayable(const puzzle::BottomMatrixData& slot) {
  const auto isInGrid = [&](puzzle::Cell cell) { return slot.matrix.Contains(cell); };
  const bool isGemOnPiece = slot.gemType.empty() || std::ranges::count(slot.shape, slot.gemPos) > 0;
  return slot.matrix.Size() == puzzle::kPieceGridSize && std::ranges::all_of(slot.shape, isInGrid) &&
         (slot.used || (!slot.shape.empty() && isGemOnPiece));
}

bool IsPlayable(const std::vector<puzzle::BottomMatrixData>& tray) {
  return tray.size() == puzzle::kTraySlots && std::ranges::all_of(tray, [](auto& slot) { return IsPlayable(slot); });
}

// The left and needed counts run parallel to the target types, one entry for each.
bool IsPlayable(const puzzle::GemModeData& gems) {
  const size_t targets = gems.targetGemTypes.size();
  return targets <= puzzle::kGemTypes.size() && gems.targetGemLeft.size() == targets &&
         gems.targetGemNeed.size() == targets;
}

// Without a board, the tray may be empty or complete. With one, the tray must be complete and
// gameData present.
bool IsUnfinishedGameSound(const SaveRecord& record) {
  if (record.gemModeData && !IsPlayable(*record.gemModeData)) return false;
  if (record.gameData && record.gameData->fixedIdx < 0) return false;
  if (!record.mainMatrixData) return record.bottomMatrixDatas.empty() || IsPlayable(record.bottomMatrixDatas);
  return record.gameData && IsPlayable(*record.mainMatrixData) && IsPlayable(record.bottomMatrixDatas);
}

// The two lists are only of use together, so a fault in either clears both. The game itself stays
// playable without them.
void DropUnsoundHint(puzzle::ClassicData& classic) {
  const auto isStep = [](int step) { return step < puzzle::kTraySlots; };
  if (classic.bottomPutPoses.size() == puzzle::kTraySlots && classic.bottomOrder.size() == puzzle::kTraySlots &&
      std::ranges::all_of(classic.bottomOrder, isStep)) {
    return;
  }
  classic.bottomPutPoses.clear();
  classic.bottomOrder.clear();
}

// `number` and `largest` must have the same type for Number to be deduced, which is why
// kLargestTotalScore is 64 bits wide like totalScore.
template <class Number>
void Limit(Number& number, Number largest, Number least = 0) {
  number = std::clamp(number, least, largest);
}

void LimitUnfinishedGame(SaveRecord& record) {
  if (record.gameData) LimitGameRecord(*record.gameData);
  if (record.classicData) LimitGameRecord(*record.classicData);
  if (record.scoreModeData) LimitGameRecord(*record.scoreModeData);
  if (record.gemModeData) LimitGameRecord(*record.gemModeData);
}

}  // namespace

// Found by the JSON library in this file alone. Every member but "stepsStreak" is needed: a note that lacks one is
// damage, and is dropped.
static void to_json(Json& json, const DailyWinToSend& win) {
  json = {{"userId", win.userId}, {"page", win.page}, {"tile", win.tile}, {"day", win.day}, {"firstTry", win.firstTry}};
  // Left out when true: from_json then keeps the struct's default, which is true.
  if (!win.stepsStreak) json["stepsStreak"] = false;
}

static void from_json(const Json& json, DailyWinToSend& win) {
  json.at("userId").get_to(win.userId);
  json.at("page").get_to(win.page);
  json.at("tile").get_to(win.tile);
  json.at("day").get_to(win.day);
  json.at("firstTry").get_to(win.firstTry);
  if (json.contains("stepsStreak")) json.at("stepsStreak").get_to(win.stepsStreak);
}

void LimitGameRecord(puzzle::GameData& game) {
  Limit(game.normalScore, kLargestCount);
  Limit(game.noCombo, kLargestCount);
  // The least value is kNoCombo, so that the mark for no combo passes unchanged.
  Limit(game.combo, kLongestCombo, puzzle::kNoCombo);
  Limit(game.leftReviveTimes, kMostRevives);
}

void LimitGameRecord(puzzle::ClassicData& classic) {
  Limit(classic.clearCount, kLargestCount);
  Limit(classic.scoreCounted, kLargestCount);
}

// A target of 0 becomes 1, and one of 9000 becomes 5000.
void LimitGameRecord(puzzle::ScoreModeData& score) { Limit(score.targetScore, kLargestTarget, 1); }

void LimitGameRecord(puzzle::GemModeData& gems) {
  for (int& left : gems.targetGemLeft) Limit(left, kLargestTarget);
  for (int& needed : gems.targetGemNeed) Limit(needed, kLargestTarget);
}

bool SaveRecord::HasUnfinishedGame() const {
  return mainMatrixData || !bottomMatrixDatas.empty() || gameData || classicData || gemModeData || scoreModeData;
}

// tutorialIdx, adventureLevelInfo and the isInto flags are not part of this and keep their values.
void SaveRecord::ClearUnfinishedGame() {
  mainMatrixData.reset();
  bottomMatrixDatas.clear();
  gameData.reset();
  classicData.reset();
  gemModeData.reset();
  scoreModeData.reset();
}

// The days keep their keys in isFirstPlay; only their flags go.
void SaveRecord::ClearDays() {
  completes.assign(kDaysInCompletes, 0);
  for (auto& [day, started] : isFirstPlay) started.clear();
}

// Example: the record was saved in 2025 with wins, keeps 2024 aside, and the clock now says 2024.
// The wins of 2024 move to `kept`, those of 2025 take their place aside, and `kept` becomes
// `completes`.
bool SaveRecord::TurnYear(DateTime now) {
  const int year = now.ToLocalTime().Year();
  std::vector<int> kept;
  // Taken out first, because the next step may overwrite both members.
  if (otherYear == year) {
    kept = std::exchange(otherYearCompletes, {});
    otherYear = 0;
  }
  // A year without a win leaves the one kept before in its place.
  if (std::ranges::any_of(completes, [](int wins) { return wins > 0; })) {
    // Needs the old timeStampSave, so it must run before the stamp is renewed below.
    otherYear = DateTime::FromUnixMillis(timeStampSave).ToLocalTime().Year();
    otherYearCompletes = completes;
  }
  ClearDays();
  timeStampSave = now.UnixMillis();
  if (kept.empty()) return false;
  // Wins kept aside are not covered by FixSizes while they wait, so their length and values are
  // put right here.
  kept.resize(kDaysInCompletes);
  completes = std::move(kept);
  LimitProgress(*this);
  return true;
}

std::string ToJson(const SaveRecord& record) {
  Json json = Json::object();
  VisitMembers(record, [&](const char* name, const auto& value) { json[name] = Saved(value); });
  // Only while it holds, so that the file has its usual members otherwise.
  if (record.needsCloudDefaults) json[kNeedsCloudDefaults] = true;
  if (!record.mergedUserId.empty()) json[kMergedUserId] = record.mergedUserId;
  if (record.otherYear != 0) {
    json[kOtherYear] = record.otherYear;
    json[kOtherYearCompletes] = record.otherYearCompletes;
  }
  if (!record.dailyWinsToSend.empty()) json[kDailyWinsToSend] = record.dailyWinsToSend;
  // With `replace`, invalid UTF-8 in a string becomes the replacement character; the default
  // handler would throw and nothing would be saved.
  return json.dump(kJsonIndent, ' ', false, Json::error_handler_t::replace);
}

std::string ReadJson(std::string_view text, SaveRecord& record) {
  // Returns before anything is parsed, so `record` is unchanged.
  if (NestsTooDeeply(text)) return fmt::format("it nests deeper than {} levels", kMaxJsonDepth);
  Json json = Json::parse(text, nullptr, false);
  // Remembered before `json` is replaced, for the answer at the end. Valid JSON that is no object,
  // such as a list, also counts as not whole and yields no members.
  const bool isWhole = json.is_object();
  if (!isWhole) json = MembersBeforeDamage(text);
  MemberReader read(json);
  // The reader is passed by reference, so the unusable names it meets in there are still known
  // when the answer is put together.
  VisitMembers(record, read);
  read(kNeedsCloudDefaults, record.needsCloudDefaults);
  read(kMergedUserId, record.mergedUserId);
  read(kOtherYear, record.otherYear);
  read(kOtherYearCompletes, record.otherYearCompletes);
  read(kDailyWinsToSend, record.dailyWinsToSend);
  std::optional<DailyWinToSend> single;
  read(kDailyWinToSend, single);
  // Goes ahead of the listed wins. The next save writes it in the list alone, since ToJson has no
  // member of the earlier name.
  if (single) record.dailyWinsToSend.insert(record.dailyWinsToSend.begin(), *single);
  if (!isWhole) return "it is not a whole JSON object";
  return read.Unusable().empty() ? "" : "unusable " + Join(read.Unusable(), ", ");
}

// TurnYear runs only when the years differ, in either direction. Saved in 2024 and opened in 2025
// with no wins kept for 2025, the record gets findSaveInLastYear true.
void SomeDataInit(SaveRecord& record, DateTime now) {
  // A record whose year's wins came back holds this year's days, as one saved this year does.
  record.findSaveInLastYear = !IsSameLocalYear(record.timeStampSave, now) && !record.TurnYear(now);
  // A stamp of 0, as in a new record, is older than a day, so the flags are cleared and stamped at
  // once.
  if (record.timeStampForResetGamesClicked < now.AddDays(-1).UnixMillis()) {
    record.otherGamesClicked.clear();
    record.timeStampForResetGamesClicked = now.UnixMillis();
  }
  // Must come last: the flags may just have been emptied, and this gives them their size again.
  FixSizes(record);
}

void FixSizes(SaveRecord& record) {
  record.completes.resize(kDaysInCompletes);
  // Days already present keep their flags; only missing ones are added.
  for (int day = 1; day <= kDaysInCompletes; ++day) record.isFirstPlay.try_emplace(day);
  if (record.otherGamesClicked.size() < kOtherGamesCount) record.otherGamesClicked.resize(kOtherGamesCount);
  if (record.tutorialIdx < puzzle::kNoTutorial || record.tutorialIdx > puzzle::kLastTutorialStep) {
    record.tutorialIdx = puzzle::kNoTutorial;
  }
  if (record.classicData) DropUnsoundHint(*record.classicData);
  LimitProgress(record);
  // Runs before the check of the shape, so a number out of range is corrected and does not cost
  // the player the game.
  LimitUnfinishedGame(record);
  if (!IsUnfinishedGameSound(record)) {
    LogWarning("The saved game in progress has the wrong shape and cannot be continued; all other progress is kept");
    record.ClearUnfinishedGame();
  }
}

void LimitProgress(SaveRecord& record) {
  Limit(record.classicPlayCount, kLargestCount);
  Limit(record.classicBestScore, kLargestCount);
  Limit(record.totalScore, kLargestTotalScore);
  Limit(record.adventureLevel, kLargestCount);
  Limit(record.gemCollectCount, kLargestCount);
  for (int& wins : record.completes) Limit(wins, kLargestCount);
}

// Clamped while still 64 bits wide: 5,000,000,000 gives 1,000,000,000, where casting first would
// wrap to 705,032,704.
int LimitCount(std::int64_t count) { return static_cast<int>(std::clamp<std::int64_t>(count, 0, kLargestCount)); }

// Both years are local: 23:30 UTC on 31 December 2024 belongs to 2025 on a clock one hour ahead.
bool IsSameLocalYear(std::int64_t unixMillis, DateTime now) {
  return DateTime::FromUnixMillis(unixMillis).ToLocalTime().Year() == now.ToLocalTime().Year();
}

}  // namespace zembrel::shell
