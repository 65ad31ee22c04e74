#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/async/observable.h"
#include "frame/attr_host.h"
#include "older/rule_tables.h"

namespace zembrel::older {

// One entry per day of the year, 31 December of a leap year included.
inline constexpr int kDaysInCompletes = 366;

class MainMatrix;
struct BottomMatrixData;
struct GameData;
struct ClassicData;
struct GemModeData;
struct ScoreModeData;

// A value of the state, read and written as the value that its element holds: `state.classicPlayCount++` raises the
// element's value in place. The element itself is `Elm()`, the one that the host's table holds under the field's name.
template <class T>
class StateValue {
 public:
  using Value = frame::Held<T>;

  StateValue() : element(std::make_shared<frame::Elm_<T>>()) {}
  StateValue(const StateValue&) = delete;
  StateValue& operator=(const StateValue&) = delete;

  frame::Elm_<T>& Elm() const { return *element; }
  std::shared_ptr<frame::Elm_<T>>& Field() { return element; }

  Value& Val() { return element->ValRef(); }
  Value Val() const { return element->Val(); }
  operator Value&() { return Val(); }
  operator Value() const { return Val(); }
  // A null of a nullable value releases the element.
  StateValue& operator=(const Value& value) {
    element->SetVal(value);
    return *this;
  }
  template <class U>
    requires std::is_constructible_v<Value, U&&> && (!std::is_same_v<std::decay_t<U>, StateValue>)
  StateValue& operator=(U&& value) {
    element->SetVal(Value(std::forward<U>(value)));
    return *this;
  }

  // Counters.
  Value& operator++()
    requires std::is_arithmetic_v<T>
  {
    return ++Val();
  }
  Value operator++(int)
    requires std::is_arithmetic_v<T>
  {
    return Val()++;
  }
  Value& operator+=(const Value& by)
    requires std::is_arithmetic_v<T>
  {
    return Val() += by;
  }
  Value& operator-=(const Value& by)
    requires std::is_arithmetic_v<T>
  {
    return Val() -= by;
  }

  template <class U>
    requires(!std::is_same_v<std::decay_t<U>, StateValue>)
  friend bool operator==(const StateValue& value, const U& other) {
    return value.Val() == other;
  }

  // Lists and records, held through a pointer.
  auto& operator*() const
    requires frame::IsShared<T>::value
  {
    return *element->Val();
  }
  auto* operator->() const
    requires frame::IsShared<T>::value
  {
    return element->Val().get();
  }
  decltype(auto) operator[](std::size_t index) const
    requires frame::IsShared<T>::value
  {
    return (*element->Val())[index];
  }

 private:
  std::shared_ptr<frame::Elm_<T>> element;
};

// A text of the state, empty where its element holds none.
inline std::string TextIn(const StateValue<std::string>& value) { return value.Val().value_or(""); }

template <class T>
using ListOf = std::shared_ptr<std::vector<T>>;

// The older build's global state, one host for the whole run: settings, records and counters, time stamps, the
// running game's records, the daily wins of this year and the operator's switches. Its first use reads
// "Temp/Save.txt" (saved_state.h); `Save` writes it.
class AttrGameGlobal : public frame::AttrHostSingleton<AttrGameGlobal> {
 public:
  AttrGameGlobal();
  ~AttrGameGlobal() override;

  // A host of its own beside the shared one, initialised: read from the file when `fromFile`, else as on a first play.
  static std::shared_ptr<AttrGameGlobal> Standalone(bool fromFile);

  // Builds the saved record from the fields and writes it, when more than its time of writing has changed.
  void Save();
  // What each `Save` calls first, with the state being saved, also where the file is not written: a host that plays
  // the older screens keeps their records beside the file there, where they outlast damage to it. None alone. One that
  // throws is logged, and the file is saved as it would be without one.
  using SaveWatcher = std::function<void(const AttrGameGlobal&)>;
  static SaveWatcher& OnSave();
  // True from a write of the file that the disk refused until one that it took, a frame or so after each.
  static const Property<bool>& IsSaveFailing();

  StateValue<std::string> version;
  StateValue<float> volumeFactor;
  StateValue<bool> volumeON;
  StateValue<bool> bgmON;
  StateValue<bool> soundON;
  StateValue<bool> firstPlay;  // Until the tutorial's last step begins, the play screen opens on its first.
  StateValue<int> classicBestScore;
  StateValue<int> classicPlayCount;
  StateValue<bool> btnHomeClicked;
  StateValue<bool> btnAdventureClicked;
  StateValue<std::int64_t> timestampLastAppearRateUs;
  StateValue<bool> hasNewRecordExcludeFirstTime;  // A record was beaten in a classic game other than the first.
  StateValue<int> gemCollectCount;                // Gems asked for by the gem levels won.
  StateValue<std::int64_t> timestampStartGame;    // The first launch, in Unix milliseconds.
  // Daily levels won, by day of this local year from 0.
  StateValue<ListOf<int>> completes;
  bool findSaveInLastYear = false;  // The file was saved in another year, so its daily wins were left.
  // The file was there but held no state that could be read (damaged, or failing to be read): the run began as on a
  // first play, though the player may well have played.
  bool savedStateLost = false;
  // The local year whose days `completes` counts, and the counts of the other years met in this run, as over New Year
  // in a game left running or on a clock set to another year; not saved. The file's time of writing is the year of its
  // list.
  int completesYear = 0;
  std::map<int, std::vector<int>> completesOfOtherYears;
  // Makes `completes` the count of that year's days: the list of the year that it was, and a new one for a year not
  // met.
  void TurnCompletesTo(int year);
  // The running game, if there is one: none of the six records otherwise.
  StateValue<std::shared_ptr<MainMatrix>> mainMatrixData;
  StateValue<ListOf<BottomMatrixData>> bottomMatrixDatas;
  StateValue<std::shared_ptr<GameData>> gameData;
  StateValue<std::shared_ptr<ClassicData>> classicData;
  StateValue<std::shared_ptr<GemModeData>> gemModeData;
  StateValue<std::shared_ptr<ScoreModeData>> scoreModeData;
  StateValue<int> tutorialIdx;       // The tutorial step that the running game is, if it is one.
  StateValue<std::string> language;  // The code chosen in the settings under the current build; empty until one is.
  StateValue<ListOf<bool>> dayAdWatched;      // By day of the year from 0; not saved.
  StateValue<ListOf<int>> otherGamesClicked;  // Marks for the three sister games, reset after a day.
  StateValue<std::int64_t> timestampForResetGamesClicked;
  StateValue<std::int64_t> timestampForLastPlayClassic;

  bool gameRunning = false;  // The play screen has a game to go on with.

  // The operator's switches. Under the boot the loading screen copies all nine from remote configuration once start-up
  // is done (`CopyRemoteSwitches`); alone, the older build keeps these values.
  int interADInterval = 0;          // An interstitial for one request in this many (every request at 1 or less).
  int FirstGameWithEmptyBoard = 1;  // Kept for the record; nothing in the older build reads it.
  int ClassicDifficultyConfig = 0;  // Names the classic difficulty table "ClassicDifficultyConfig_<n>".
  int RandomUsePutable = 1;         // Once start-up is done, 1 deals random pieces only from shapes that fit.
  int EnterGameAnimation = 1;       // 1 opens a classic game with a board intro, else with the board's fill.
  int CustomizeVFX = 1;             // 1 lets a signed-in player choose a clear-effect theme.
  int PixelArtBoard = 1;            // 1 lets a new classic game open on a pixel picture.
  int NativeADSwitch = 1;           // 1: a native ad has the result screens' room, and no rating is asked for.
  int ShowBgInter = 0;              // 1 offers a revive for ad coins beside the ad revive.
  std::string countryCode;          // Read and written by nothing.

 protected:
  void DescribeElements(frame::ElementFields& f) override;
  void SetMetadata() override;
  // The initial values, then the saved record as far as its version goes.
  void InitAttr() override;
  void AfterAttrInited() override {}
  std::vector<std::string> GetExcludedElementNamesForSave() const override { return {"firstPlay", "dayAdWatched"}; }

 private:
  // Every value as on a first play.
  void StartAfresh();
  // The clock stamps and day counters that a first play starts with, taken now.
  void StartCounters();
  // False when the file holds no record; a damaged one is set aside.
  bool LoadSaved();

  // A copy takes its values from the host that it copies; a standalone host reads the file when asked to.
  bool standaloneReadsFile = false;
};

// The run's one state host.
AttrGameGlobal& State();

// The year of the day that the calendar gave the play screen; 0 before it has given one.
int PlayedYear();

// Outside the older build alone and once start-up is done, the nine switches of remote configuration; while that is
// not ready, its fallbacks: 1 for `FirstGameWithEmptyBoard` and `RandomUsePutable`, 0 for the other seven.
void CopyRemoteSwitches(AttrGameGlobal& state);

// More than five classic games, or a best above 1999: the start screen is no longer skipped.
bool CanToHome();

// The tables and levels through the frame's data services (older_tables.h). Throws std::runtime_error for a damaged
// table.
RuleTables LoadRuleTables();
// The same, read once for the launch and again after `ClearRuleTableCaches` (older_tables.h).
const RuleTables& LoadedRuleTables();

}  // namespace zembrel::older
