#pragma once

#include <array>
#include <optional>
#include <string>

#include "puzzle/rules/level_info.h"
#include "puzzle/rules/records.h"

namespace zembrel {
class Random;
}

namespace zembrel::puzzle {

struct GameJsonDataManager;

inline constexpr int kTutorialSlot = 1;
inline constexpr int kLastTutorialStep = 2;

// A slot that holds no piece.
BottomMatrixData EmptySlot();
// A slot that holds `shape`, in tray form, with the gem (if any) on `gemPos`.
BottomMatrixData FilledSlot(CellList shape, std::string blockType, std::string gemType = {}, Cell gemPos = {});

// Everything that a game in progress consists of. The board holds placed blocks only: previews and fill animations
// belong to whoever shows it. At most one of the three mode records is set.
struct Game {
  GameData gameData;
  BlockGrid board = BlockGrid::ForBoard();
  std::array<BottomMatrixData, kTraySlots> tray = {EmptySlot(), EmptySlot(), EmptySlot()};
  std::optional<ClassicData> classicData;  // In the tutorial too.
  std::optional<GemModeData> gemModeData;
  std::optional<ScoreModeData> scoreModeData;
  int tutorialIdx = kNoTutorial;

  bool InTutorial() const { return tutorialIdx >= 0; }
  // The first two tutorial steps accept one drop only, and score nothing.
  bool InGuidedStep() const { return InTutorial() && tutorialIdx < kLastTutorialStep; }
  int UsedSlots() const;
  bool IsTrayEmpty() const { return UsedSlots() == kTraySlots; }

  friend bool operator==(const Game&, const Game&) = default;
};

// Each lays the level's board and leaves the tray empty, for the dealer.
Game NewClassicGame(const LevelInfo& level, Random& random);
Game NewGemLevel(const LevelInfo& level, int levelId, Random& random);
Game NewScoreLevel(const LevelInfo& level, int levelId, Random& random);

// Adds the step's cells to the board as the step before left it, and offers the step's one piece.
void BeginTutorialStep(Game& game, int step, const GameJsonDataManager& tables);

// Whether the tray holds pieces and none of them fits.
bool CheckDead(const Game& game);

// Whether a daily level's targets are reached.
bool IsWon(const Game& game);

// Whether a lost game may go on. `classicPlayCount` does not include this game.
bool OffersRevive(const Game& game, int classicPlayCount, int classicBestScore);
// Whether a lost classic game scored enough to be offered a revive; the older build asks the same.
bool ClassicScoreEarnsRevive(int score, int classicPlayCount, int classicBestScore);

}  // namespace zembrel::puzzle
