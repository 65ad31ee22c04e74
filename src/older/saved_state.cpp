#include "older/saved_state.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "boot/utils/aot_registry.h"
#include "engine/async/subscription.h"
#include "engine/async/wait.h"
#include "engine/core/date_time.h"
#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/settings_file.h"
#include "engine/scene/world.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "older/game_const.h"
#include "older/refused_save_notice.h"
#include "puzzle/rules/block_type.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/records_json.h"
#include "shell/save/migrate.h"
#include "shell/save/save_record.h"

namespace zembrel::older {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDayMillis = 86'400'000;

// A count stays in the range that the current build's record holds its own in, which every game's end can add to.
constexpr int kLargestCount = 1'000'000'000;

// The years whose daily wins a file can hold beside its own.
constexpr int kFirstYearOfWins = 1970;
constexpr int kLastYearOfWins = 9999;

// A refused write is made again this long after the last refusal, unless a save comes sooner.
constexpr float kSaveAgainAfter = 2;

// Where the file that could not be read goes before a run begun as a first play writes its own: it may still hold the
// player's records, and each start reads it again until it can be read, when it takes its place back.
constexpr const char* kUnreadFile = "Temp/Save.txt.unread";

// What the file holds, but for the time of writing; and, while the disk refuses, the state that owes the file a write.
struct LastWritten {
  std::string content;
  bool refused = false;    // a failure has been reported since the last save that was written
  Property<bool> failing;  // the same, for whoever tells the player
  // The file holds what could not be read and could not be kept aside (its folder took no new name): a copy of it is
  // kept before anything is written over it.
  bool copyOwed = false;
  // The file was there but could not be read (a failing disk or network home, no right to read it): it may still hold
  // the player's records, so it stays in place while this run has nothing to save, for a later start to read, and
  // moves aside whole under another name before this run's first write, unless it can be read by then.
  bool unread = false;
  // The file that could not be read at the start reads by this run's first write, but holds no record: it is damaged,
  // and moves aside as one.
  bool readsAsDamaged = false;
  // The file that could not be read at the start could be by this run's first write: it holds the player's records,
  // and this run, begun as a first play, writes nothing over them.
  bool heldForTheNextStart = false;
  std::weak_ptr<AttrGameGlobal> owed;
  Subscriptions retries;  // the game's pause and quit, while a write is owed
};

// Whether the last read of the file found one that could never be restored, and set it aside.
struct LastRead {
  bool setAside = false;
};

struct SaveWatch {
  AttrGameGlobal::SaveWatcher watcher;
};

// Writes the state that owes the file, if it still does.
void SaveAgain() {
  const LastWritten& last = Shared<LastWritten>();
  if (const std::shared_ptr<AttrGameGlobal> state = last.owed.lock(); state && last.refused) state->Save();
}

// Not every screen saves, so a refused write is also made again a moment later, and when the game goes to the
// background or quits, whatever screen is up.
void OweWrite(LastWritten& last, std::weak_ptr<AttrGameGlobal> state) {
  last.owed = std::move(state);
  frame::MyAsync::Its().StartSchedule("SaveAgain", kSaveAgainAfter, 0, SaveAgain, 1).Forget();
  if (!last.retries.IsEmpty()) return;
  World& world = World::Current();
  last.retries.Add(world.OnPause().Subscribe([](bool paused) {
    if (paused) SaveAgain();
  }));
  last.retries.Add(world.OnQuit().Subscribe(SaveAgain));
}

// Keeps the file as it is under another name, by `keep` (`SetAside` or `KeepCopy`), before it is replaced; says where.
// Where the folder takes no new name, the file stays as it is, and the first save that can keep a copy of it does.
std::string KeptAside(std::string (DataFolder::*keep)(const std::string&)) {
  try {
    return "kept as " + (Shared<DataFolder>().*keep)(std::string(kSaveFile));
  } catch (const std::exception& error) {
    Shared<LastWritten>().copyOwed = true;
    return fmt::format("left in place, as it cannot be kept aside ({}), until a save can keep a copy", error.what());
  }
}

// Whether the file that could not be read at the start can be read now (a read that failed once, a network home
// back): its records are then the player's, which this run, begun as a first play, must not replace; the next start
// reads them. Where it still cannot be read, it is moved aside before the write.
bool HeldForTheNextStart() {
  LastWritten& last = Shared<LastWritten>();
  if (!last.unread || last.heldForTheNextStart) return last.heldForTheNextStart;
  std::optional<std::string> text;
  try {
    text = SaveAndLoad::Its().Load();
  } catch (const Error&) {
    return false;
  }
  // Missing now, or set aside as it cannot be restored: nothing is left to keep.
  if (!text) {
    last.unread = false;
    return false;
  }
  // A text that holds no record is damaged, and moves aside as a file that cannot be read does.
  if (NestsTooDeeply(*text) || !Json::parse(*text, nullptr, false).is_object()) {
    last.readsAsDamaged = true;
    return false;
  }
  last.heldForTheNextStart = true;
  LogError(
      "{} can be read again; this run, begun as a first play, writes nothing over it, so that the next start "
      "reads it",
      kSaveFile);
  return true;
}

// Whether anything stands at the name, a link that leads nowhere included.
bool StandsThere(const std::string& name) {
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  return std::filesystem::exists(std::filesystem::symlink_status(folder.PathOf(name)));
}

// Renames a file of the folder to a name that nothing holds, once the changes asked before are made; false, renaming
// nothing, where something stands there already.
bool MoveToFreeName(const std::string& from, const std::string& to) {
  if (StandsThere(to)) return false;
  DataFolder& folder = Shared<DataFolder>();
  std::filesystem::rename(folder.PathOf(from), folder.PathOf(to));
  return true;
}

// Keeps what the file held before it is written over, if that is owed: a file that could not be read is moved aside,
// as nothing can copy it, and one that could is copied; says why it cannot be kept yet. The file that could not be read
// goes where a later start reads it again, unless one kept so already waits there: that one was there first.
std::optional<std::string> KeepOwedCopy() {
  LastWritten& last = Shared<LastWritten>();
  DataFolder& folder = Shared<DataFolder>();
  if (last.unread) {
    try {
      if (folder.Exists(kSaveFile)) {
        const bool toReadAgain = !last.readsAsDamaged && MoveToFreeName(kSaveFile, kUnreadFile);
        LogInfo("{}, which could not be read, kept as {} before this run's progress is written", kSaveFile,
                toReadAgain ? std::string(kUnreadFile) : folder.SetAside(kSaveFile));
      }
      last.unread = false;
    } catch (const std::exception& error) {
      return fmt::format("{} could not be read and is not written over until it is kept aside: {}", kSaveFile,
                         error.what());
    }
  }
  if (!last.copyOwed) return std::nullopt;
  try {
    if (folder.Exists(kSaveFile))
      LogInfo("{} kept as {} before it is written over", kSaveFile, folder.KeepCopy(kSaveFile));
    last.copyOwed = false;
    return std::nullopt;
  } catch (const std::exception& error) {
    return fmt::format("{} is not written over until a copy of it is kept: {}", kSaveFile, error.what());
  }
}

// A write refused before it is made is told at the next frame, as the folder tells one that it refused.
Task<> RefuseAtTheNextFrame(DataFolder::Done done, std::string failure) {
  co_await NextFrame();
  done(failure);
}

std::string SaveKey() { return SettingsFile::Load("older_build").String("saveKey"); }

// The file goes through the boot utilities' routines by name, "es" out and "ds" in.
std::string Through(const std::string& routine, const std::string& text) {
  if (!boot::AOTUtils::GetData(routine).has_value()) boot::AOTUtils::Init();
  return std::any_cast<std::string>(boot::AOTUtils::Call(routine, {text, SaveKey()}));
}

int LocalYearOf(std::int64_t unixMillis) { return DateTime::FromUnixMillis(unixMillis).ToLocalTime().Year(); }

// Now, when the daily wins written are of this year; otherwise a moment of their own year, which is all that tells a
// launch whose they are: noon of its last day for an earlier year, of its first day for a later one, clear of a
// time-zone change. For a developer who asked for it, local midnight of the pool's chosen date a year back, so that
// the next launch takes the file for last year's.
std::int64_t SaveTime(int yearOfWins) {
  const frame::Global& pool = frame::Global::Its();
  const std::int64_t now = frame::GetTimestampForNow();
  if (!pool.BoolFromPool(GlobalKeys::DebugSaveTime, false)) {
    const int year = LocalYearOf(now);
    if (yearOfWins == year || yearOfWins <= 0) return now;
    return (yearOfWins < year ? DateTime::Local(yearOfWins, 12, 31, 12) : DateTime::Local(yearOfWins, 1, 1, 12))
        .UnixMillis();
  }
  const auto date = pool.FromPool<std::array<int, 3>>(GlobalKeys::CurrYearMonthDay, {0, 0, 0});
  if (date[0] < 1) return now;
  const bool leapDay = date[1] == 2 && date[2] == 29;
  return DateTime::Local(date[0] - 1, date[1], leapDay ? 28 : date[2]).UnixMillis();
}

puzzle::BlockGrid ToRecord(const MainMatrix& matrix) {
  puzzle::BlockGrid grid(matrix.LenX(), matrix.LenX() == kMainLen, matrix.LenX() != kMainLen);
  for (int x = 0; x < matrix.LenX(); ++x) {
    for (int y = 0; y < matrix.LenY(); ++y) {
      const MatrixBlock& cell = matrix[{x, y}];
      grid[{x, y}] = {.blockType = cell.blockType.value_or(""),
                      .hasBlockBg = cell.hasBlockBg,
                      .hasShadow = cell.hasShadow,
                      .highlight = cell.highlight,
                      .occupied = cell.occupied,
                      .x = x,
                      .y = y};
    }
  }
  return grid;
}

MainMatrix FromRecord(const puzzle::BlockGrid& grid) {
  MainMatrix matrix(kMainLen, kMainLen, true, false);
  if (grid.Size() != kMainLen) return matrix;
  for (const puzzle::MatrixBlock& cell : grid) {
    if (cell.occupied && !cell.blockType.empty())
      SetBlockForSpecifiedMatrix(matrix, true, cell.blockType, {cell.x, cell.y});
  }
  return matrix;
}

// The number type of a member: itself, or that of each of a list's items.
template <typename T>
struct NumberOf {
  using type = T;
};
template <typename T>
struct NumberOf<std::vector<T>> {
  using type = T;
};

// A member of the wrong type, or a number past its type's range, is read as missing: the rest of the record stays,
// and a copy of the file is kept. The JSON reader itself would wrap a whole number past an int's range (3000000000),
// or a stamp's (2^63), or leave a float past it undefined (1e300).
template <typename T>
T MemberOr(const Json& json, const char* key, T fallback) {
  const auto member = json.find(key);
  if (member == json.end()) return fallback;
  const auto missing = [&](std::string_view why) {
    const std::string kept = KeptAside(&DataFolder::KeepCopy);
    LogError("{} holds {} {}; {}, going on without it", kSaveFile, key, why, kept);
    return fallback;
  };
  try {
    if constexpr (std::is_same_v<typename NumberOf<T>::type, int>) {
      RejectNumbersOutsideInt(*member);
    } else {
      RejectHugeFloats(*member);
      // It holds a whole number of 2^63 or more unsigned, which a stamp would take wrapped round below zero.
      if constexpr (std::is_same_v<T, std::int64_t>) {
        if (member->is_number_unsigned() && !std::in_range<std::int64_t>(member->template get<std::uint64_t>())) {
          throw InvalidArgument(member->dump() + " is out of range");
        }
      }
    }
    return member->get<T>();
  } catch (const InvalidArgument& error) {
    return missing(fmt::format("past the range of its numbers ({})", error.what()));
  } catch (const Json::exception& error) {
    return missing(fmt::format("of the wrong type ({})", error.what()));
  }
}

// A count of games, points, gems or wins: none below zero, and room above it for what a game adds.
int CountIn(int count) { return std::clamp(count, 0, kLargestCount); }

int CountOr(const Json& json, const char* key) { return CountIn(MemberOr(json, key, 0)); }

std::vector<int> CountsOr(const Json& json, const char* key) {
  std::vector<int> counts = MemberOr(json, key, std::vector<int>{});
  for (int& count : counts) count = CountIn(count);
  return counts;
}

// A piece that the game dealt has a colour and at least one cell, all of them on its tray's grid, and a gem that it
// carries stands on one of its cells; any other is taken for none. A gem beside the cells would be placed beside the
// piece, over a block or off the board, where the piece's fit was never tried.
bool IsDealtPiece(const puzzle::BottomMatrixData& tray) {
  const Shape& shape = tray.shape;
  const auto onGrid = [](Cell cell) {
    return cell.x >= 0 && cell.x < kBottomLen && cell.y >= 0 && cell.y < kBottomLen;
  };
  return !shape.empty() && !tray.blockType.empty() && std::ranges::all_of(shape, onGrid) &&
         (tray.gemType.empty() || std::ranges::count(shape, tray.gemPos) > 0);
}

Json GameJson(const SavedGame& game) {
  puzzle::GameData data{.adventureLevelId = game.gameData.adventureLevelId,
                        .isEnd = game.gameData.isEnd,
                        .enableDrag = game.gameData.enableDrag,
                        .normalScore = game.gameData.normalScore,
                        .inFillAnim = game.gameData.inFillAnim,
                        .leftReviveTimes = game.gameData.leftReviveTimes,
                        .noCombo = game.gameData.noCombo,
                        .combo = game.gameData.combo,
                        .fixedShapeNames = game.gameData.fixedShapeNames,
                        .fixedIdx = game.gameData.fixedIdx};
  Json trays = Json::array();
  for (const BottomMatrixData& tray : game.trays) {
    trays.push_back(puzzle::BottomMatrixData{.blockType = tray.blockType.value_or(""),
                                             .used = tray.used,
                                             .gemType = tray.gemType,
                                             .gemPos = tray.gemPos,
                                             .matrix = puzzle::BlockGrid::ForTraySlot(),
                                             .shape = tray.shape});
  }
  Json json;
  json["mainMatrixData"] = puzzle::MainMatrixData{.matrix = ToRecord(game.board)};
  json["bottomMatrixDatas"] = std::move(trays);
  json["gameData"] = data;
  if (game.classicData) json["classicData"] = puzzle::ClassicData{.newRecord = game.classicData->newRecord};
  if (game.gemModeData) {
    json["gemModeData"] = puzzle::GemModeData{.targetGemTypes = game.gemModeData->targetGemTypes,
                                              .targetGemLeft = game.gemModeData->targetGemLeft,
                                              .targetGemNeed = game.gemModeData->targetGemNeed};
  }
  if (game.scoreModeData) json["scoreModeData"] = puzzle::ScoreModeData{.targetScore = game.scoreModeData->targetScore};
  return json;
}

SavedGame GameFrom(const Json& json) {
  // Every number of the game's records is read as an int or a small float.
  for (const char* record :
       {"mainMatrixData", "bottomMatrixDatas", "gameData", "classicData", "gemModeData", "scoreModeData"}) {
    if (json.contains(record)) RejectNumbersOutsideInt(json[record]);
  }
  SavedGame game;
  game.board = FromRecord(json.at("mainMatrixData").get<puzzle::MainMatrixData>().matrix);
  for (const Json& trayJson : json.at("bottomMatrixDatas")) {
    const auto tray = trayJson.get<puzzle::BottomMatrixData>();
    const bool fits = IsDealtPiece(tray);
    game.trays.push_back({.shape = fits ? tray.shape : Shape{},
                          .blockType = tray.blockType.empty() ? std::nullopt : std::optional(tray.blockType),
                          .used = tray.used || !fits,
                          .gemType = tray.gemType,
                          .gemPos = tray.gemPos});
  }
  game.trays.resize(kTraySlots, BottomMatrixData{.used = true});
  // A number past any play is held in the range that the rules compute with, as the current build holds its own.
  auto data = json.at("gameData").get<puzzle::GameData>();
  shell::LimitGameRecord(data);
  game.gameData = {.adventureLevelId = data.adventureLevelId,
                   .isEnd = data.isEnd,
                   .enableDrag = data.enableDrag,
                   .normalScore = data.normalScore,
                   .inFillAnim = data.inFillAnim,
                   .leftReviveTimes = data.leftReviveTimes,
                   .noCombo = data.noCombo,
                   .combo = data.combo,
                   .fixedShapeNames = data.fixedShapeNames,
                   .fixedIdx = data.fixedIdx};
  if (json.contains("classicData") && !json["classicData"].is_null()) {
    game.classicData = ClassicData{.newRecord = json["classicData"].get<puzzle::ClassicData>().newRecord};
  }
  if (json.contains("gemModeData") && !json["gemModeData"].is_null()) {
    auto gems = json["gemModeData"].get<puzzle::GemModeData>();
    // A level asks for each kind of gem once at most.
    if (gems.targetGemTypes.size() > puzzle::kGemTypes.size()) {
      throw InvalidArgument(fmt::format("{} gem targets, more than there are gems", gems.targetGemTypes.size()));
    }
    shell::LimitGameRecord(gems);
    // The three lists are parallel; a shorter one is padded as if that target asked for nothing.
    const size_t count = gems.targetGemTypes.size();
    gems.targetGemLeft.resize(count, 0);
    gems.targetGemNeed.resize(count, 0);
    game.gemModeData = GemModeData{gems.targetGemTypes, gems.targetGemLeft, gems.targetGemNeed};
  }
  if (json.contains("scoreModeData") && !json["scoreModeData"].is_null()) {
    auto score = json["scoreModeData"].get<puzzle::ScoreModeData>();
    shell::LimitGameRecord(score);
    game.scoreModeData = ScoreModeData{score.targetScore};
  }
  return game;
}

// The six records as the state holds them, finished or not.
std::optional<SavedGame> RecordsOf(const AttrGameGlobal& state) {
  const std::shared_ptr<MainMatrix> board = state.mainMatrixData.Val();
  if (!board) return std::nullopt;
  SavedGame game{.board = *board, .tutorialIdx = state.tutorialIdx};
  if (const ListOf<BottomMatrixData> trays = state.bottomMatrixDatas.Val()) game.trays = *trays;
  if (const std::shared_ptr<GameData> data = state.gameData.Val()) game.gameData = *data;
  if (const std::shared_ptr<ClassicData> classic = state.classicData.Val()) game.classicData = *classic;
  if (const std::shared_ptr<GemModeData> gems = state.gemModeData.Val()) game.gemModeData = *gems;
  if (const std::shared_ptr<ScoreModeData> score = state.scoreModeData.Val()) game.scoreModeData = *score;
  return game;
}

template <class T>
std::shared_ptr<T> Held(const std::optional<T>& value) {
  return value ? std::make_shared<T>(*value) : nullptr;
}

// The text of the record that the scrambled text holds, if it holds one that the state can load.
std::optional<std::string> RecordIn(const std::string& scrambled) {
  std::string text;
  try {
    text = Through("ds", scrambled);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (NestsTooDeeply(text) || !Json::parse(text, nullptr, false).is_object()) return std::nullopt;
  return text;
}

// The file that could not be read when a run began as a first play, and was moved aside before that run wrote, holds
// the player's records: once it reads as a record, it takes its place back, and what that run wrote is kept aside.
// One that still cannot be read waits for a later start; one that reads as no record is damaged, and is set aside.
void RestoreUnreadFile() {
  DataFolder& folder = Shared<DataFolder>();
  std::optional<std::string> scrambled;
  try {
    scrambled = folder.Read(kUnreadFile);
  } catch (const Error& unreadable) {
    LogWarning("{}; it stays for a later start to read", unreadable.what());
    return;
  }
  if (!scrambled) return;
  try {
    if (scrambled->empty()) {
      folder.Remove(kUnreadFile);
      return;
    }
    const std::optional<std::string> record = RecordIn(*scrambled);
    if (!record) {
      LogError("{} reads now, but holds no record; kept as {}", kUnreadFile, folder.SetAside(kUnreadFile));
      return;
    }
    const bool runWrote = StandsThere(kSaveFile);
    // What the run wrote joins the record before it is kept aside, so that the player loses neither. The merged record
    // takes the waiting file's place first, so that a start cut short merges the same again.
    std::optional<std::string> run;
    try {
      if (const std::optional<std::string> written = runWrote ? folder.Read(kSaveFile) : std::nullopt) {
        run = RecordIn(*written);
      }
    } catch (const Error& unreadable) {
      LogWarning("{}; what the run wrote is only kept aside", unreadable.what());
    }
    if (run) {
      if (const std::optional<std::string> merged = shell::Migrate::WithTheRunsGains(*record, *run)) {
        folder.Write(kUnreadFile, Through("es", *merged));
        if (!folder.Flush()) throw Error(fmt::format("{} could not take what the run wrote", kUnreadFile));
      }
    }
    const std::string since = runWrote ? ", what was written since kept as " + folder.SetAside(kSaveFile) : "";
    if (!MoveToFreeName(kUnreadFile, kSaveFile)) throw Error(fmt::format("{} stands in its place", kSaveFile));
    LogInfo("{}, which could not be read when a run began as a first play, reads now and takes its place back{}",
            kUnreadFile, since);
  } catch (const std::exception& error) {
    LogError("{} reads now, but cannot take the place of {} ({}); a later start tries again", kUnreadFile, kSaveFile,
             error.what());
  }
}

}  // namespace

std::optional<SavedGame> GameOf(const AttrGameGlobal& state) {
  std::optional<SavedGame> game = RecordsOf(state);
  if (game && game->gameData.isEnd) return std::nullopt;
  return game;
}

void SetGame(AttrGameGlobal& state, const SavedGame* game) {
  if (!game) {
    for (frame::Element* record : std::initializer_list<frame::Element*>{
             &state.mainMatrixData.Elm(), &state.bottomMatrixDatas.Elm(), &state.gameData.Elm(),
             &state.classicData.Elm(), &state.gemModeData.Elm(), &state.scoreModeData.Elm()}) {
      record->Release();
    }
    state.tutorialIdx = kNoTutorial;
    return;
  }
  state.mainMatrixData = std::make_shared<MainMatrix>(game->board);
  state.bottomMatrixDatas = std::make_shared<std::vector<BottomMatrixData>>(game->trays);
  state.gameData = std::make_shared<GameData>(game->gameData);
  state.classicData = Held(game->classicData);
  state.gemModeData = Held(game->gemModeData);
  state.scoreModeData = Held(game->scoreModeData);
  state.tutorialIdx = game->tutorialIdx;
}

void SaveState(AttrGameGlobal& state, const SavedGame* game) {
  SetGame(state, game);
  state.Save();
}

void SaveAndLoad::Save(const std::string& json, DataFolder::Done done) {
  Shared<DataFolder>().WriteUnlogged(kSaveFile, Through("es", json), std::move(done));
}

std::optional<std::string> SaveAndLoad::Load() {
  DataFolder& folder = Shared<DataFolder>();
  const std::optional<std::string> scrambled = folder.ReadOrSetAside(kSaveFile, "starting afresh");
  if (!scrambled || scrambled->empty()) return std::nullopt;
  try {
    return Through("ds", *scrambled);
  } catch (const std::exception& error) {
    // Kept, so that the next save does not write over what a player might still get back.
    const std::string kept = KeptAside(&DataFolder::SetAside);
    LogError("{} cannot be restored ({}); {}, starting afresh", kSaveFile, error.what(), kept);
    Shared<LastRead>().setAside = true;
    return std::nullopt;
  }
}

void SaveAndLoad::Delete() { Shared<DataFolder>().Write(kSaveFile, ""); }

AttrGameGlobal::SaveWatcher& AttrGameGlobal::OnSave() { return Shared<SaveWatch>().watcher; }

const Property<bool>& AttrGameGlobal::IsSaveFailing() { return Shared<LastWritten>().failing; }

// The members of the saved record in their order. The older build keeps no sister-game marks: those members hold what
// a new record of the older build would, as does the language until the player chooses one.
void AttrGameGlobal::Save() {
  // A watcher that fails costs the file nothing: it is saved as without one, and the caller's save goes on.
  if (const SaveWatcher& watcher = OnSave()) {
    try {
      watcher(*this);
    } catch (const std::exception& error) {
      LogError("the state's copy beside {} was not kept ({}); the file is saved as usual", kSaveFile, error.what());
    }
  }
  const std::optional<SavedGame> game = RecordsOf(*this);
  const Json records = game ? GameJson(*game) : Json::object();
  const auto record = [&](const char* name) { return records.contains(name) ? records[name] : Json(nullptr); };
  const std::string text = TextIn(language);
  Json json;
  json["version"] = kSaveVersion;
  json["classicBestScore"] = classicBestScore.Val();
  json["classicPlayCount"] = classicPlayCount.Val();
  json["btnHomeClicked"] = btnHomeClicked.Val();
  json["btnAdventureClicked"] = btnAdventureClicked.Val();
  json["timestampAppearRateUs"] = timestampLastAppearRateUs.Val();
  json["hasNewRecordExcludeFirstTime"] = hasNewRecordExcludeFirstTime.Val();
  json["gemCollectCount"] = gemCollectCount.Val();
  json["timestampStartGame"] = timestampStartGame.Val();
  // One year's wins go in the file: the clock's year's, or, until it has any, those of the latest year that has, so
  // that a clock that visits another year and comes back leaves this year's in place.
  int yearOfWins = completesYear;
  std::vector<int> wins = completes.Val() ? *completes.Val() : std::vector<int>(kDaysInCompletes, 0);
  const auto anyWin = [](const std::vector<int>& days) {
    return std::ranges::any_of(days, [](int n) { return n > 0; });
  };
  if (!anyWin(wins)) {
    for (const auto& [year, days] : completesOfOtherYears) {
      if (anyWin(days)) {
        yearOfWins = year;
        wins = days;
      }
    }
  }
  // Beside them, after the record's own members, the latest other year that has wins, so that a clock put right after
  // a day won in another year finds its own year's wins again.
  std::optional<std::pair<int, std::vector<int>>> beside;
  for (const auto& [year, days] : completesOfOtherYears) {
    if (year != yearOfWins && anyWin(days)) beside.emplace(year, days);
  }
  json["timestampSave"] = SaveTime(yearOfWins);
  json["completes"] = wins;
  for (const char* name :
       {"mainMatrixData", "bottomMatrixDatas", "gameData", "classicData", "gemModeData", "scoreModeData"}) {
    json[name] = record(name);
  }
  json["tutorialIdx"] = game ? game->tutorialIdx : kNoTutorial;
  json["language"] = text.empty() ? Json(nullptr) : Json(text);
  json["otherGamesClicked"] = otherGamesClicked.Val() ? *otherGamesClicked.Val() : std::vector<int>{0, 0, 0};
  json["timestampForResetGamesClicked"] = timestampForResetGamesClicked.Val();
  json["timestampForLastPlayClassic"] = timestampForLastPlayClassic.Val();
  json["bgmON"] = bgmON.Val();
  json["soundON"] = soundON.Val();
  // After the record's own members: a tutorial left before its last step begins again at its first.
  json["firstPlay"] = firstPlay.Val();
  if (beside) {
    json["otherYear"] = beside->first;
    json["otherYearCompletes"] = beside->second;
  }
  // Written again only when more than the time of writing has changed, or a developer has dated it back.
  Json content = json;
  content.erase("timestampSave");
  content["debugSaveTime"] = frame::Global::Its().BoolFromPool(GlobalKeys::DebugSaveTime, false);
  std::string& written = Shared<LastWritten>().content;
  std::string changed = content.dump();
  if (changed == written || HeldForTheNextStart()) return;
  // A write that fails (a full disk) is made again by the next save, whatever has changed by then, or by `OweWrite`;
  // the play screen saves twice a second, so the failure is reported once until a save is written.
  const std::weak_ptr<AttrGameGlobal> self = std::static_pointer_cast<AttrGameGlobal>(weak_from_this().lock());
  const auto done = [self](const std::optional<std::string>& failure) {
    LastWritten& last = Shared<LastWritten>();
    last.failing.Set(failure.has_value());
    if (!failure) {
      last.refused = false;
      last.retries.Clear();
      return;
    }
    last.content.clear();
    if (!std::exchange(last.refused, true)) {
      LogError("{}; each save tries again, and says no more until one is written", *failure);
      TellOfARefusedSave();
    }
    OweWrite(last, self);
  };
  if (std::optional<std::string> refused = KeepOwedCopy()) {
    written.clear();
    RefuseAtTheNextFrame(done, std::move(*refused)).Forget();
    return;
  }
  written = std::move(changed);
  SaveAndLoad::Its().Save(json.dump(), done);
}

void AttrGameGlobal::StartCounters() {
  const std::int64_t now = frame::GetTimestampForNow();
  timestampLastAppearRateUs = 0;
  timestampStartGame = now;
  completes = std::make_shared<std::vector<int>>(kDaysInCompletes, 0);
  completesYear = LocalYearOf(now);
  completesOfOtherYears.clear();
  dayAdWatched = std::make_shared<std::vector<bool>>(kDaysInCompletes, false);
  otherGamesClicked = std::make_shared<std::vector<int>>(3, 0);
  timestampForResetGamesClicked = now;
}

void AttrGameGlobal::TurnCompletesTo(int year) {
  if (year == completesYear || year <= 0) return;
  std::vector<int> days(kDaysInCompletes, 0);
  if (const auto met = completesOfOtherYears.find(year); met != completesOfOtherYears.end()) {
    days = std::move(met->second);
    completesOfOtherYears.erase(met);
  }
  completesOfOtherYears[completesYear] = completes.Val() ? *completes.Val() : std::vector<int>(kDaysInCompletes, 0);
  completes = std::make_shared<std::vector<int>>(std::move(days));
  completesYear = year;
}

void AttrGameGlobal::StartAfresh() {
  ReleaseAll();
  ResetAll();
  StartCounters();
  findSaveInLastYear = false;
  firstPlay = true;
}

void AttrGameGlobal::InitAttr() {
  StartCounters();
  const bool readsFile = !isCopy || standaloneReadsFile;
  if (!readsFile || !LoadSaved()) firstPlay = true;
}

bool AttrGameGlobal::LoadSaved() {
  RestoreUnreadFile();
  std::optional<std::string> text;
  Shared<LastRead>().setAside = false;
  try {
    text = SaveAndLoad::Its().Load();
  } catch (const Error& unreadable) {
    Shared<LastWritten>().unread = true;
    savedStateLost = true;
    LogError(
        "{}; the state starts as on a first play, and the file is kept aside under another name before this run "
        "writes its own, unless it can be read by then",
        unreadable.what());
    return false;
  }
  if (!text) {
    savedStateLost = Shared<LastRead>().setAside;
    if (!savedStateLost) LogInfo("{} holds no saved state: a first play", kSaveFile);
    return false;
  }
  const Json json = NestsTooDeeply(*text) ? Json() : Json::parse(*text, nullptr, false);
  try {
    if (!json.is_object()) throw std::runtime_error("not a record");
    // A record of an earlier version brings only the members that its version had.
    const int version = MemberOr(json, "version", 0);
    // A record without the mark belongs to a player who has played.
    firstPlay = MemberOr(json, "firstPlay", false);
    classicBestScore = CountOr(json, "classicBestScore");
    classicPlayCount = CountOr(json, "classicPlayCount");
    btnHomeClicked = MemberOr(json, "btnHomeClicked", false);
    btnAdventureClicked = MemberOr(json, "btnAdventureClicked", false);
    hasNewRecordExcludeFirstTime = MemberOr(json, "hasNewRecordExcludeFirstTime", false);
    // A step that the tutorial does not have is none: the game saved with it goes on as the classic game that it is.
    const int step = MemberOr(json, "tutorialIdx", kNoTutorial);
    tutorialIdx = step >= kNoTutorial && step <= puzzle::kLastTutorialStep ? step : kNoTutorial;
    bgmON = MemberOr(json, "bgmON", true);
    soundON = MemberOr(json, "soundON", true);
    timestampLastAppearRateUs = MemberOr(json, "timestampAppearRateUs", std::int64_t{0});
    if (frame::AudioSystem::Exists()) frame::AudioSystem::Its().RefreshVolumes();
    if (version < 2) return true;
    const std::int64_t now = frame::GetTimestampForNow();
    if (const auto started = MemberOr(json, "timestampStartGame", std::int64_t{0}); started != 0) {
      timestampStartGame = started;
    }
    // The daily wins belong to the local year in which they were saved; a save of an earlier year is dropped, and one
    // stamped in a later year by a clock set ahead keeps this year's wins. Those dropped are kept aside as their
    // year's, for the file to hold until this year has wins of its own, so that a launch on a clock set a year ahead,
    // and then one on the clock put right, finds them again.
    const std::int64_t saved = MemberOr(json, "timestampSave", std::int64_t{0});
    // The wins of another year written beside them are that year's, and this year's when the clock is back in it.
    const int savedYear = LocalYearOf(saved);
    const int year = LocalYearOf(now);
    findSaveInLastYear = savedYear < year;
    auto days = std::make_shared<std::vector<int>>(CountsOr(json, "completes"));
    days->resize(kDaysInCompletes, 0);
    const int otherYear = MemberOr(json, "otherYear", 0);
    std::vector<int> otherDays = CountsOr(json, "otherYearCompletes");
    otherDays.resize(kDaysInCompletes, 0);
    const bool otherIsThisYear = otherYear == year && savedYear != year;
    if (findSaveInLastYear || otherIsThisYear) {
      completesOfOtherYears[savedYear] = std::move(*days);
    } else {
      completes = days;
    }
    if (otherIsThisYear) {
      completes = std::make_shared<std::vector<int>>(std::move(otherDays));
      findSaveInLastYear = false;
    } else if (otherYear >= kFirstYearOfWins && otherYear <= kLastYearOfWins && otherYear != savedYear) {
      completesOfOtherYears[otherYear] = std::move(otherDays);
    }
    if (json.contains("mainMatrixData") && !json["mainMatrixData"].is_null()) {
      try {
        SavedGame game = GameFrom(json);
        game.tutorialIdx = tutorialIdx;
        SetGame(*this, &game);
      } catch (const std::exception& error) {
        // The game alone is lost; the best score and the counts stay. The copy keeps the game for whoever can mend it.
        const std::string kept = KeptAside(&DataFolder::KeepCopy);
        LogError("{} holds a game that cannot be read ({}); {}, going on without it", kSaveFile, error.what(), kept);
        SetGame(*this, nullptr);
      }
    }
    if (version < 3) return true;
    gemCollectCount = CountOr(json, "gemCollectCount");
    language = json.contains("language") && json["language"].is_string() ? json["language"].get<std::string>() : "";
    if (version < 5) return true;
    // The sister games' marks last a day.
    const std::int64_t reset = MemberOr(json, "timestampForResetGamesClicked", std::int64_t{0});
    if (reset < now - kDayMillis) {
      otherGamesClicked = std::make_shared<std::vector<int>>(3, 0);
      timestampForResetGamesClicked = now;
    } else {
      otherGamesClicked =
          std::make_shared<std::vector<int>>(MemberOr(json, "otherGamesClicked", std::vector<int>{0, 0, 0}));
      timestampForResetGamesClicked = reset;
    }
    if (version < 6) return true;
    timestampForLastPlayClassic = MemberOr(json, "timestampForLastPlayClassic", std::int64_t{0});
    return true;
  } catch (const std::exception& error) {
    const std::string kept = KeptAside(&DataFolder::SetAside);
    LogError("{} is damaged ({}); {}, starting afresh", kSaveFile, error.what(), kept);
    StartAfresh();
    savedStateLost = true;
    return false;
  }
}

}  // namespace zembrel::older
