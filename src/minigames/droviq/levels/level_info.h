#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "minigames/droviq/data/local_records.h"

// Level records and the rules that turn a level file into what is played: item groups, the easier board and dynamic
// difficulty. Pure: the catalogue (level_manager.h) feeds them the tables.
namespace zembrel::minigames::droviq {

enum class Badge_Droviq { none = 0, hard = 1, extreme = 2 };

struct ItemInfo_Droviq {
  std::string id;
  int count = 0;

  bool operator==(const ItemInfo_Droviq&) const = default;
};
using ItemList = std::vector<ItemInfo_Droviq>;

// Special ids: never drawn from a group, never added by difficulty.
inline constexpr std::string_view kLightningId = "lightning";
inline constexpr std::string_view kLightBallId = "lightBall";
inline constexpr std::string_view kExtraTimeId = "extraTime";
inline constexpr std::string_view kEventItemId = "bp_cookie";
bool IsSpecialId(std::string_view id);
// "?" stands for any item, chosen when the level is laid out.
inline constexpr std::string_view kAnyItemId = "?";
// "movingAnimal_1" to "movingAnimal_3" stand for the day's walking animals.
bool IsMovingAnimalId(std::string_view id);
// An id with "!" names a group; the key is the id without them.
bool IsGroupId(std::string_view id);

// The item attribute table: which groups each item belongs to.
class ItemAttribute_Droviq {
 public:
  struct Info {
    int rank = 0;
    std::string id;
    std::string type;
    std::string tags;
  };

  // Throws `InvalidArgument` on a damaged table or an id twice.
  static ItemAttribute_Droviq Parse(const std::string& json);

  const std::vector<Info>& Infos() const { return infos; }
  // Members of each group, in table order.
  const std::map<std::string, std::vector<std::string>>& GroupToItems() const { return groups; }
  const std::map<std::string, std::vector<std::string>>& ItemToGroups() const { return itemGroups; }
  // One line a group: "key: a, b, \n".
  std::string ToString() const;

 private:
  std::vector<Info> infos;
  std::map<std::string, std::vector<std::string>> groups;
  std::map<std::string, std::vector<std::string>> itemGroups;
};

// One level file, and the boards made from it.
class LevelInfo_Droviq {
 public:
  // Throws `InvalidArgument` naming what is wrong.
  static LevelInfo_Droviq Parse(const std::string& json);

  std::string levelName;
  float duration = 0;
  Badge_Droviq badge = Badge_Droviq::none;
  int assist = 0;
  // After this many plays of the level, the easier board is played; 0 never.
  int ease = 0;
  ItemList add_1, add_2, add_3, add_4;
  ItemList movingAnimalGoals;
  ItemList goals;
  ItemList board;
  std::optional<ItemList> board_easy;

  const ItemList& Goals() const { return goals; }
  // Draws the members of each group entry, once. Without groups in the table the boards stay as written.
  void RandomGroup(const ItemAttribute_Droviq& attributes, Random& random);
  bool GroupsResolved() const { return setGroup; }
  // The board to play after that many plays: the easier one once `ease` is reached and the file has one; else the
  // resolved board (with difficulty applied).
  ItemList DeserializedBoard(int playedCount) const;
  ItemList GetDifficultyBoard() const { return resolvedBoard; }
  const std::optional<ItemList>& ResolvedEasyBoard() const { return resolvedEasyBoard; }
  ItemList AddMovingAnimalGoals(const ItemList* extra) const;
  // Adds the battle position's changes to the resolved board and the duration. `candidates` are the normal items in
  // catalogue order; throws `KeyNotFound` for a position the table lacks, `InvalidOperation` when items are to be
  // added and no candidate is left. Seeds `random` with the level index first.
  void ImplementDynamicDifficultyBoard(int levelIndex, int battlePosition, const DynamicDifficultyConfig& table,
                                       const std::vector<std::string>& candidates, Random& random);
  void ImplementDynamicDifficultyDuration(int levelIndex, float factor, bool dynamicDifficulty);
  std::string ToString() const;

  // Every piece of the level: goals and the played board.
  int TotalCount(int playedCount) const;

 private:
  ItemList resolvedBoard;
  std::optional<ItemList> resolvedEasyBoard;
  bool setGroup = false;
};

// Keys and values are level indexes: where an index past the authored levels plays.
using LoopTable = std::map<int, int>;
inline constexpr int kAuthoredLevels = 2010;
inline constexpr int kLoopStart = 99;
inline constexpr int kLoopLength = 1911;
// The key of the loop table for an index of 2010 or more.
int LoopKey(int index);
// For each `ease` (in decimal), level numbers counted from 1.
struct FinalLoopLevelConfig {
  std::map<std::string, std::vector<int>> Configs;

  static FinalLoopLevelConfig Parse(const std::string& json);
};
LoopTable ParseLoopTable(const std::string& json);

}  // namespace zembrel::minigames::droviq
