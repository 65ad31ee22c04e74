#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "older/level_info.h"
#include "puzzle/rules/block_type.h"
#include "puzzle/rules/shape_catalogue.h"

namespace zembrel {
class Random;
}

// The older build's shapes, names and daily levels. Shapes are in tray form (a 5 by 5 grid), anchor first.
namespace zembrel::older {

using Cell = puzzle::Cell;
using Shape = puzzle::CellList;
using puzzle::ClassChances;

struct RuleTables;

// A name and its shape, in catalogue order. The shapes are the catalogue's own.
using ShapeDict = std::vector<std::pair<std::string, const Shape*>>;

// Only shapes of 4, 5, 6 and 9 cells.
inline constexpr ClassChances kEmptyBoardChances = {0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f};
inline constexpr ClassChances kRandomPieceChances = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.1f};

inline constexpr int kShapeCount = 41;

// The same vocabulary as this build's, in the same declaration order.
using puzzle::BlockType;
using puzzle::IsGem;

// Keys of the values that the screens hand each other through the global pool.
struct GlobalKeys {
  static constexpr std::string_view ToGameOver = "ToGameOver";
  static constexpr std::string_view NormalScore = "NormalScore";
  static constexpr std::string_view ToGemModeOver = "ToGemModeOver";
  static constexpr std::string_view GemModeData = "GemModeData";
  static constexpr std::string_view ScoreModeData = "ScoreModeData";
  static constexpr std::string_view IsAdventure = "IsAdventure";
  static constexpr std::string_view IsGemMode = "IsGemMode";
  static constexpr std::string_view AdventureLevelId = "AdventureLevelId";
  static constexpr std::string_view AdventureLevelInfo = "AdventureLevelInfo";
  static constexpr std::string_view AdventureDayInfo = "AdventureDayInfo";
  static constexpr std::string_view CurrYearMonthDay = "CurrYearMonthDay";
  static constexpr std::string_view DaysFromCurrYear = "DaysFromCurrYear";
  static constexpr std::string_view DebugSaveTime = "DebugSaveTime";
  static constexpr std::string_view FromPanelStart = "FromPanelStart";
  static constexpr std::string_view PanelLoading = "PanelLoading";
  // Stored files and peers know the key by this spelling.
  static constexpr std::string_view FirstBackToHomePanel = "FirstTBackToHomePanel";
  static constexpr std::string_view BackStartPanel = "BackStartPanel";
};

struct UiGroups {
  static constexpr std::string_view PanelStart = "PanelStart";
  static constexpr std::string_view PanelGame = "PanelGame";
  static constexpr std::string_view PanelClassicOver = "PanelClassicOver";
  static constexpr std::string_view PanelAdventureOver = "PanelAdventureOver";
  static constexpr std::string_view GroupSettings = "GroupSettings";
  static constexpr std::string_view GroupRateUs = "GroupRateUs";
  static constexpr std::string_view PanelCalendar = "PanelCalendar";
};

struct StuffType {
  static constexpr std::string_view AnimIcon = "AnimIcon";
};

// Built once, on first use, and shared: callers get the catalogue's own shapes and must not change them.
const ShapeDict& GetAllShapeDict();
std::vector<const Shape*> GetAllShapes();
// Null for a name that is not in the catalogue.
const Shape* GetShapeByName(std::string_view shapeName);

// A weighted draw by size class (1, 2, 3, 4, 5, 6, 9); uniform over `shapeDict` when the class has no member or the
// draw lands past the weights. `shapeDict` must not be empty.
const Shape* GetRandomShape(const ShapeDict& shapeDict, const ClassChances& chances, Random& random);

// The shape as offsets from its anchor, the form in which the shared search and fit tests take it.
puzzle::CellList AnchorForm(const Shape& shape);

struct AdventureLevel {
  bool isGem = false;
  int levelId = 0;  // Also the seed from which the level follows.
  LevelInfo level;
};

// Level `which` of a calendar day whose picture has `total` cells. The same date and `which` always give the same
// level. Leaves `random` seeded. Without a gem level of the row's kind the level is a score level.
AdventureLevel GetAdventureLevel(const RuleTables& tables, Random& random, int year, int month, int day, int which,
                                 int total);

// The targets that a level of ratio `which / total` asks for, as the older build rounds them.
int GemTargetCount(float variation, int which, int total, int gemKind);
int ScoreTarget(float variation, int which, int total);

}  // namespace zembrel::older
