/*
 * Deals the three tray pieces. A score selects a difficulty row, and rolls against that row decide
 * how many pieces come from the search, how many are random ones that fit and how many do not fit.
 * Fixed pieces, while they last, take their places first. The names then become coloured tray
 * pieces, a classic game also gets a put hint, and the end of the game is checked against the new
 * tray.
 */
#include "puzzle/rules/dealer.h"

#include <algorithm>
#include <numeric>

#include "engine/core/random.h"
#include "puzzle/rules/board.h"
#include "puzzle/rules/colors.h"
#include "puzzle/rules/search.h"
#include "puzzle/rules/shape_catalogue.h"

namespace zembrel::puzzle {
namespace {

// Chances per shape class, summing to 1 in both lists. An empty board never draws from the first
// two classes.
constexpr ClassChances kStandardChances = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.1f};
constexpr ClassChances kEmptyBoardChances = {0, 0, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};

constexpr int kDailyDealScore = 100;
constexpr int kDailyExtraOptLen = 4;
constexpr int kScorePerRevive = 1000;
constexpr int kScoreOfAllRevives = 2 * kScorePerRevive;

// Stands in for a missing row: every piece is a random one that fits.
constexpr SlotDifficulty kRandomSlot = {.OptLen = 1, .OptProb = 0, .RandProb = 1};

// Advances the game's own index, so a later deal continues where this one stopped. A negative
// index or a used-up list yields nothing.
std::vector<std::string> TakeFixedPieces(GameData& data) {
  std::vector<std::string> names;
  while (names.size() < kTraySlots && data.fixedIdx >= 0 && data.fixedIdx < std::ssize(data.fixedShapeNames)) {
    names.push_back(data.fixedShapeNames[data.fixedIdx++]);
  }
  return names;
}

// The two lists run in parallel; `at` throws if the counts are shorter than the types.
std::vector<std::string> GemsStillNeeded(const GemModeData& gems) {
  std::vector<std::string> types;
  for (size_t i = 0; i < gems.targetGemTypes.size(); ++i) {
    if (gems.targetGemLeft.at(i) > 0) types.push_back(gems.targetGemTypes[i]);
  }
  return types;
}

}  // namespace

int DifficultyScore(const Game& game) {
  if (!game.classicData) return kDailyDealScore;
  // With two revives left the score counts as it is. Each one fewer takes off 1000, so one left
  // and a score of 1500 gives 500, an easier or harder row as the table has it.
  return std::max(0, game.gameData.leftReviveTimes * kScorePerRevive + game.gameData.normalScore - kScoreOfAllRevives);
}

Dealer::Dealer(const GameJsonDataManager& tables, const BottleMatrixManager& catalogue, int classicDifficultyConfig,
               Random& random, Random& shuffleRandom)
    : tables(tables),
      catalogue(catalogue),
      classicDifficultyConfig(classicDifficultyConfig),
      random(random),
      shuffleRandom(shuffleRandom) {}

void Dealer::RefreshBottomShapes(Game& game, int useScore) {
  if (game.gameData.isEnd) return;
  // A negative score asks for the game's own.
  if (useScore < 0) useScore = DifficultyScore(game);
  const BoardMask board = MaskOf(game.board);
  const auto names = UseClassic(game.gameData, board, useScore, game.classicData ? 0 : kDailyExtraOptLen);

  std::array<CellList, kTraySlots> boardForms;
  for (int slot = 0; slot < kTraySlots; ++slot) {
    // Both lookups are dereferenced unchecked and rely on UseClassic having dropped names that
    // lack either form.
    game.tray[slot] = Dress(game, slot, *catalogue.GetShapePosByName(names[slot]));
    boardForms[slot] = *catalogue.GetShapeByName(names[slot]);
  }
  if (game.classicData) {
    // Computed from the names after their shuffle, so the hint refers to the slots as dealt.
    BestPut hint = GetBestPut(boardForms, board);
    game.classicData->bottomPutPoses = std::move(hint.positions);
    game.classicData->bottomOrder = std::move(hint.steps);
  }
  game.gameData.isEnd = CheckDead(game);
}

std::vector<std::string> Dealer::UseClassic(GameData& data, BoardMask board, int useScore, int extraOptLen) {
  const Fit fit = Classify(board);
  std::vector<std::string> names = TakeFixedPieces(data);
  // An empty board needs no search and no difficulty row. This path also leaves the shuffle
  // generator untouched.
  if (board == 0) {
    while (names.size() < kTraySlots) {
      names.push_back(GetRandomShape(catalogue.GetAllShapesName(), kEmptyBoardChances, random));
    }
    ReplaceUnknownPieces(names, fit);
    return names;
  }

  AddRolledPieces(names, board, fit, DifficultyFor(useScore), extraOptLen);
  ReplaceUnknownPieces(names, fit);
  // If none of the three fits, the first gives way to one that does, even when it is a fixed
  // piece. On a board where nothing fits, `fitting` holds the shapes that do not fit, and the deal
  // may stay as it is.
  if (std::ranges::find_first_of(names, fit.fitting) == names.end()) {
    names.erase(names.begin());
    names.push_back(fit.fitting.front());
  }
  // Until here the names stand in the order in which they were gathered, so without the shuffle a
  // slot would hint at the kind of its piece. A separate generator keeps these draws out of the
  // main sequence.
  shuffleRandom.Shuffle(names);
  return names;
}

Dealer::Fit Dealer::Classify(BoardMask board) const {
  Fit fit;
  const std::vector<CellList>& shapes = catalogue.GetAllShapes();
  // Shapes and names are matched by index, so both catalogue lists must keep the same order.
  for (size_t i = 0; i < shapes.size(); ++i) {
    const std::string& name = catalogue.GetAllShapesName()[i];
    // A shape that the tray cannot show is not dealt, nor does it stand in for one.
    if (!catalogue.GetShapePosByName(name)) continue;
    auto& list = CheckShapePaintableInMatrix(shapes[i], board) ? fit.fitting : fit.notFitting;
    list.push_back(name);
  }
  // With nothing that fits, any piece will do: the game is over whatever is dealt.
  if (fit.fitting.empty()) fit.fitting = fit.notFitting;
  return fit;
}

DifficultyRow Dealer::DifficultyFor(int score) const {
  const ClassicDifficultyConfig* table = tables.GetDifficultyConfig(classicDifficultyConfig);
  const DifficultyRow* row = table ? RowFor(*table, score) : nullptr;
  return row ? *row : DifficultyRow{kRandomSlot, kRandomSlot, kRandomSlot};
}

void Dealer::AddRolledPieces(std::vector<std::string>& names, BoardMask board, const Fit& fit, const DifficultyRow& row,
                             int extraOptLen) {
  int optimal = 0;
  int fitting = 0;
  // Counts only the slots that fixed pieces left open, but reads the row from its start: with two
  // fixed pieces, the one roll uses row[0].
  for (size_t k = 0; k < kTraySlots - names.size(); ++k) {
    const float roll = random.Value();
    // One roll is split in three: with OptProb 0.5 and RandProb 0.3, a roll of 0.6 gives a fitting
    // piece and 0.9 neither kind.
    if (roll < row[k].OptProb) {
      ++optimal;
    } else if (roll < row[k].OptProb + row[k].RandProb) {
      ++fitting;
    }
  }

  const std::vector<std::string>& all = catalogue.GetAllShapesName();
  std::array<int, kTraySlots> offsets;
  std::ranges::transform(row, offsets.begin(), [&](const SlotDifficulty& slot) { return slot.OptLen + extraOptLen; });
  std::ranges::move(GetSmartShapes(optimal, catalogue.GetAllShapes(), all, board, offsets, random),
                    std::back_inserter(names));
  for (int i = 0; i < fitting; ++i) names.push_back(GetRandomShape(fit.fitting, kStandardChances, random));
  // Fills the slots whose roll chose neither kind, and also those for which the search returned
  // too few shapes. If everything fits, a random shape is taken instead.
  while (names.size() < kTraySlots) {
    names.push_back(fit.notFitting.empty() ? GetRandomShape(all, kStandardChances, random)
                                           : random.Pick(fit.notFitting));
  }
}

// Needs a non-empty `fitting`, which Classify provides by falling back to the shapes that do not
// fit.
void Dealer::ReplaceUnknownPieces(std::vector<std::string>& names, const Fit& fit) {
  std::erase_if(names, [&](const std::string& name) {
    return !catalogue.GetShapePosByName(name) || !catalogue.GetShapeByName(name);
  });
  while (names.size() < kTraySlots) names.push_back(random.Pick(fit.fitting));
}

BottomMatrixData Dealer::Dress(const Game& game, int slot, const CellList& shape) {
  if (game.classicData) return FilledSlot(shape, GetRandomBlockType(random, false, game.gameData.bottomUseColor));
  if (!game.gemModeData) return FilledSlot(shape, GetRandomBlockType(random, false));

  const std::vector<int>& left = game.gemModeData->targetGemLeft;
  // The row follows from the total of gems still to collect, while each slot has its own chance in
  // it. Without a row no roll is drawn.
  const auto* chances = RowFor(tables.gemChances, std::reduce(left.begin(), left.end()));
  const bool getsGem = chances && random.Value() < (*chances)[slot];
  if (!getsGem) return FilledSlot(shape, GetRandomBlockType(random, false));

  const std::vector<std::string> needed = GemsStillNeeded(*game.gemModeData);
  if (needed.empty()) return game.tray[slot];
  // Named one by one to fix the order of the draws.
  std::string color = GetRandomBlockType(random, false);
  std::string gem = random.Pick(needed);
  const Cell gemCell = random.Pick(shape);
  return FilledSlot(shape, std::move(color), std::move(gem), gemCell);
}

}  // namespace zembrel::puzzle
