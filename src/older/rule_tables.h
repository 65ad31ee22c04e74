#pragma once

#include <array>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "older/level_info.h"

namespace zembrel {
class Random;
}

// The older build's rules as data: the game-rule switches, three keyed tables and four folders of level files.
namespace zembrel::older {

inline constexpr int kTraySlots = 3;

// Members that a text leaves out keep these defaults.
struct GameConfig {
  bool randomPutable = true;  // Random pieces only from shapes that fit.
  int difficultyConfigType = 0;
  int power = 6;
  int maxPower = -1;
  int calcShapeType = 1;
  bool alwaysEmpty = false;  // New classic games start on an empty board.
  bool baseOnEliminate = true;

  // Takes the members that the text has; throws nlohmann::json::exception for one of the wrong type, and
  // `InvalidArgument` for a number that its field cannot hold.
  void FromJson(const nlohmann::ordered_json& json);

  friend bool operator==(const GameConfig&, const GameConfig&) = default;
};

// The defaults for a missing or damaged text.
GameConfig ParseGameConfig(const std::optional<std::string>& text);

// Once start-up has finished outside self-only mode, remote configuration decides `randomPutable`.
void WhenConfigLoaded(GameConfig& config, bool useSelfOnly, float totalInitProgress, int randomUsePutable);

// 10, 11 and 12 force a table of every piece optimal, random or hard; otherwise the remote switch names it.
std::string ClassicDifficultyTableName(const GameConfig& config, int remoteClassicDifficultyConfig);

struct DifficultyRow {
  int threshold = 0;  // The least score for which the row holds.
  std::array<int, kTraySlots> OptLen{};
  std::array<float, kTraySlots> OptProb{};
  std::array<float, kTraySlots> RandProb{};
};
using DifficultyTable = std::vector<DifficultyRow>;  // File order.

// The last row, in file order, whose threshold is not above the score; null when there is none.
const DifficultyRow* RowForScore(const DifficultyTable& table, int useScore);

struct AdventureLevelRow {
  std::string TargetType;
  int GemKind = 0;

  bool IsGem() const { return TargetType == "Gem"; }
};

struct PawnGemRow {
  int threshold = 0;  // Gems still to collect.
  std::array<float, kTraySlots> GemProb{};
};

// The threshold that a row's id names. Throws std::runtime_error naming `what` for an id that is not a number.
int RowThreshold(const std::string& id, std::string_view what);

// None for a text that does not parse.
std::optional<LevelInfo> ParseLevelInfo(std::string_view text);

enum class LevelKind { Classic, Gem, Score, Tutorial };

// One folder of level files, each read anew when asked for.
class LevelFolder {
 public:
  using Reader = std::function<std::optional<std::string>(const std::string& name)>;

  LevelFolder() = default;
  LevelFolder(LevelKind kind, std::vector<std::string> names, Reader read);

  int GetLevelsCount() const { return static_cast<int>(names.size()); }
  const std::vector<std::string>& GetAllLevelNames() const { return names; }
  // Throws std::out_of_range for an index outside the folder.
  const std::string& GetLevelNameByIdx(int idx) const { return names.at(idx); }
  std::optional<LevelInfo> GetLevelInfoByName(const std::string& levelName) const;
  // A file at random; an empty folder gives an empty level with its kind's default target.
  LevelInfo GetRandomLevel(Random& random) const;

 private:
  LevelKind kind = LevelKind::Classic;
  std::vector<std::string> names;
  Reader read;
};

LevelInfo GetEmptyClassicLevel();

// The level named at `idx` of `names`, or, when that file cannot be read or its level fails `usable`, the next one
// round the list that serves; none when no file of the list does. Sound files give the level at `idx`.
std::optional<std::pair<std::string, LevelInfo>> UsableLevelFrom(const LevelFolder& folder,
                                                                 const std::vector<std::string>& names, int idx,
                                                                 const std::function<bool(const LevelInfo&)>& usable);

// The older build's rules for a game, as `ReadRuleTables` (older_tables.h) reads them.
struct RuleTables {
  AdventureLevelRow AdventureRow(int id) const;
  std::vector<std::string> GemLevelNamesOfKind(int gemKind) const;
  // Null when the chosen table is missing.
  const DifficultyTable* ClassicDifficulty() const;
  const PawnGemRow* GemChancesFor(int gemsLeft) const;

  GameConfig config;
  std::string classicDifficultyName;
  std::map<std::string, DifficultyTable, std::less<>> difficultyTables;
  std::vector<std::pair<std::string, AdventureLevelRow>> adventure;
  std::vector<PawnGemRow> pawnGemProb;
  LevelFolder classicLevels;
  LevelFolder gemLevels;
  LevelFolder scoreLevels;
  LevelFolder tutorialLevels;
};

// The second "_"-separated part of a gem level's name, which is its number of gem colours; -1 when there is none.
int GemKindInName(std::string_view levelName);

}  // namespace zembrel::older
