/*
 * Sets up games and tray slots, and judges whether a game is dead, won or may be revived. The
 * three public builders share NewGame and differ in the mode record that they add; which record is
 * present later decides how IsWon and OffersRevive judge the game. The tray starts with empty
 * slots, which count as used, until a deal or BeginTutorialStep fills it.
 */
#include "puzzle/rules/game.h"

#include <algorithm>
#include <stdexcept>

#include "puzzle/rules/block_type.h"
#include "puzzle/rules/board.h"
#include "puzzle/rules/colors.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::puzzle {
namespace {

constexpr int kClassicRevives = 2;
constexpr int kDailyRevives = 5;

// A newcomer is offered a revive, and so an ad, only for a game that is clearly worth saving.
constexpr int kNewcomerGames = 5;
// Serves twice: as the best score that proves a newcomer, and as the score that an unproven one
// must reach.
constexpr int kNewcomerReviveScore = 2000;
constexpr int kProvenNewcomerReviveScore = 300;
constexpr int kReviveScore = 200;

// Blocks and targets name a gem in this same form, so that CollectGems can match them by plain
// comparison.
std::string GemType(const std::string& color) { return std::string(kGemPrefix) + color; }

// Paints over what is there and clears nothing, which lets tutorial steps build on each other.
void LayBoard(BlockGrid& board, const LevelInfo& level) {
  for (const auto& cell : level.board) board.Paint(cell.pos, cell.color.empty() ? GemType(cell.gem) : cell.color);
}

Game NewGame(const LevelInfo& level, int levelId, int revives, Random& random) {
  Game game;
  game.gameData.adventureLevelId = levelId;
  // The default of 0 would mean that a streak has already had its first clear.
  game.gameData.combo = kNoCombo;
  game.gameData.leftReviveTimes = revives;
  game.gameData.fixedShapeNames = level.pawn;
  game.gameData.bottomUseColor = GetUseColorString(random);
  LayBoard(game.board, level);
  return game;
}

}  // namespace

BottomMatrixData EmptySlot() {
  BottomMatrixData slot;
  // Makes LandingCells refuse the slot and CheckDead pass over it.
  slot.used = true;
  slot.matrix = BlockGrid::ForTraySlot();
  return slot;
}

BottomMatrixData FilledSlot(CellList shape, std::string blockType, std::string gemType, Cell gemPos) {
  // The values follow the member order of BottomMatrixData. The parameters are moved from here, so
  // the lines below read them from `slot`.
  BottomMatrixData slot = {std::move(blockType),     false,           std::move(gemType), gemPos,
                           BlockGrid::ForTraySlot(), std::move(shape)};
  for (Cell cell : slot.shape) slot.matrix.Paint(cell, slot.blockType);
  if (!slot.gemType.empty()) slot.matrix.Paint(gemPos, slot.gemType);
  return slot;
}

int Game::UsedSlots() const { return static_cast<int>(std::ranges::count(tray, true, &BottomMatrixData::used)); }

Game NewClassicGame(const LevelInfo& level, Random& random) {
  Game game = NewGame(level, 0, kClassicRevives, random);
  game.classicData = ClassicData{};
  return game;
}

Game NewGemLevel(const LevelInfo& level, int levelId, Random& random) {
  Game game = NewGame(level, levelId, kDailyRevives, random);
  GemModeData gems;
  // The lists are filled together to stay parallel. What is left starts equal to what is needed.
  for (const auto& [color, count] : level.target) {
    if (color == kScoreTarget) continue;
    gems.targetGemTypes.push_back(GemType(color));
    gems.targetGemLeft.push_back(count);
    gems.targetGemNeed.push_back(count);
  }
  game.gemModeData = std::move(gems);
  return game;
}

Game NewScoreLevel(const LevelInfo& level, int levelId, Random& random) {
  const auto target = std::ranges::find(level.target, kScoreTarget, &std::pair<std::string, int>::first);
  // Thrown before NewGame, so `random` has not been drawn from.
  if (target == level.target.end()) throw std::invalid_argument("a score level needs the target \"score\"");
  Game game = NewGame(level, levelId, kDailyRevives, random);
  game.scoreModeData = ScoreModeData{target->second};
  return game;
}

void BeginTutorialStep(Game& game, int step, const GameJsonDataManager& tables) {
  const LevelInfo& level = tables.TutorialLevelConfigs.at(step).value;
  // Must come before the colour is chosen, since InGuidedStep reads it.
  game.tutorialIdx = step;
  LayBoard(game.board, level);
  const std::string color(game.InGuidedStep() ? BlockType::orange : BlockType::blue);
  game.tray.fill(EmptySlot());
  // The level names its piece without the "S_" that the lookup by name expects.
  game.tray[kTutorialSlot] = FilledSlot(tables.GetShapePosByName("S_" + level.pawn.at(0)), color);
}

// An empty tray is not dead, as a new deal is due. Without that test none_of would hold for it and
// end the game after every third piece.
bool CheckDead(const Game& game) {
  const BoardMask board = MaskOf(game.board);
  const auto canBePlayed = [&](const BottomMatrixData& slot) {
    return !slot.used && CheckShapePaintableInMatrix(slot.shape, board);
  };
  return !game.IsTrayEmpty() && std::ranges::none_of(game.tray, canBePlayed);
}

// A gem game is judged by its gems alone. A classic game has neither record and is never won.
bool IsWon(const Game& game) {
  if (game.gemModeData) return std::ranges::all_of(game.gemModeData->targetGemLeft, [](int left) { return left < 1; });
  return game.scoreModeData && game.gameData.normalScore >= game.scoreModeData->targetScore;
}

// A daily level needs only a revive in hand; a classic game must also have the score for it.
bool OffersRevive(const Game& game, int classicPlayCount, int classicBestScore) {
  if (game.gameData.leftReviveTimes < 1) return false;
  return !game.classicData || ClassicScoreEarnsRevive(game.gameData.normalScore, classicPlayCount, classicBestScore);
}

// After 3 games, a best of 2500 lowers the bar to 300, while a best of 1500 leaves it at 2000.
// From the sixth earlier game on, 200 is enough whatever the best.
bool ClassicScoreEarnsRevive(int score, int classicPlayCount, int classicBestScore) {
  if (classicPlayCount > kNewcomerGames) return score >= kReviveScore;
  return score >= (classicBestScore >= kNewcomerReviveScore ? kProvenNewcomerReviveScore : kNewcomerReviveScore);
}

}  // namespace zembrel::puzzle
