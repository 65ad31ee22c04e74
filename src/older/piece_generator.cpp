/*
 * Chooses the pieces for a deal as a mix of fixed, searched, random and unfitting shapes.
 * UseClassic fills what it can from the level's list, then draws a kind for each remaining piece
 * and gathers the pieces kind by kind. The searched kind goes through
 * GetSmartShapesToFillMainMatrixNew, which translates board and catalogue for the shared search
 * and its answers back into shapes. A final shuffle hides the order of the kinds.
 */
#include "older/piece_generator.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "puzzle/rules/search.h"

namespace zembrel::older {

std::vector<const Shape*> PieceGenerator::UseClassic(GameData& data, const MainMatrix& board, int useScore,
                                                     int extraOptLen) const {
  std::vector<const Shape*> pieces;
  int free = kTraySlots;
  for (int i = 0; i < kTraySlots; ++i) {
    // fixedIdx lives in the game's data and moves on with each piece, so a list of seven names
    // gives 3, 3 and 1 over three deals, and the third deal draws its other two.
    if (data.fixedIdx < 0 || data.fixedIdx >= static_cast<int>(data.fixedShapeNames.size())) break;
    const std::string& name = data.fixedShapeNames[data.fixedIdx++];
    --free;
    if (const Shape* shape = GetShapeByName(name)) {
      pieces.push_back(shape);
    } else {
      LogError("the level deals a piece {} that no shape is called; a random one stands in", name);
      pieces.push_back(GetRandomShape(GetAllShapeDict(), kRandomPieceChances, random));
    }
  }

  if (CheckMainMatrixClear(board)) {
    for (int i = 0; i < free; ++i) pieces.push_back(GetRandomShape(GetAllShapeDict(), kEmptyBoardChances, random));
    return pieces;
  }

  const DifficultyTable* table = tables.ClassicDifficulty();
  const DifficultyRow* row = table ? RowForScore(*table, useScore) : nullptr;
  if (!row) LogError("no difficulty row holds for the score {}; every piece is random", useScore);
  int opt = 0;
  int rand = 0;
  // Here k counts the drawn pieces, not the trays. With OptProb 0.5 and RandProb 0.3, a value of
  // 0.4 asks for a searched piece, 0.6 for a random one and 0.9 for one that fits nowhere.
  for (int k = 0; k < free; ++k) {
    const float chanceOpt = row ? row->OptProb[k] : 0;
    const float chanceRand = row ? row->RandProb[k] : 1;
    const float v = random.Value();
    if (v < chanceOpt) {
      ++opt;
    } else if (v < chanceOpt + chanceRand) {
      ++rand;
    }
  }

  if (opt > 0) {
    std::array<int, kTraySlots> offsets{};
    for (int k = 0; k < kTraySlots; ++k) offsets[k] = extraOptLen + (row ? row->OptLen[k] : 0);
    for (const Shape* shape : GetSmartShapesToFillMainMatrixNew(board, opt, offsets)) pieces.push_back(shape);
  }
  if (opt < free) {
    // Fitting is judged on the board as it stands, before any of the searched pieces is placed.
    ShapeDict fitting;
    std::vector<const Shape*> notFitting;
    for (const auto& entry : GetAllShapeDict()) {
      if (CheckShapePaintableInMatrix(*entry.second, board)) {
        fitting.push_back(entry);
      } else {
        notFitting.push_back(entry.second);
      }
    }
    // With no shape that fits, any will do: the game ends whatever is dealt.
    const ShapeDict& randomFrom = tables.config.randomPutable && !fitting.empty() ? fitting : GetAllShapeDict();
    for (int i = 0; i < rand; ++i) pieces.push_back(GetRandomShape(randomFrom, kRandomPieceChances, random));
    for (int i = 0; i < free - opt - rand; ++i) {
      pieces.push_back(notFitting.empty() ? GetRandomShape(GetAllShapeDict(), kRandomPieceChances, random)
                                          : random.Pick(notFitting));
    }
  }

  if (!useDebug) shuffleRandom.Shuffle(pieces);
  return pieces;
}

std::vector<const Shape*> PieceGenerator::GetSmartShapesToFillMainMatrixNew(const MainMatrix& board, int count,
                                                                            std::span<const int> offsets) const {
  std::vector<puzzle::CellList> forms;
  std::vector<std::string> names;
  for (const auto& [name, shape] : GetAllShapeDict()) {
    forms.push_back(AnchorForm(*shape));
    names.push_back(name);
  }
  // A copy in the search's own form, so the trial placements never reach the game's board.
  puzzle::BoardMask work = MaskOf(board);
  std::vector<const Shape*> picks;
  for (const std::string& name :
       puzzle::GetSmartShapes(count, forms, names, work, offsets, random, puzzle::UnfittingPick::Unmarked)) {
    picks.push_back(GetShapeByName(name));
  }
  return picks;
}

}  // namespace zembrel::older
