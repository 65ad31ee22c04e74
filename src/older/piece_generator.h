#pragma once

#include <span>
#include <vector>

#include "older/main_matrix.h"
#include "older/rule_tables.h"

namespace zembrel {
class Random;
}

namespace zembrel::older {

// Deals the three trays of every mode: the level's fixed pieces first, then on an empty board large random pieces,
// and otherwise per piece, by the difficulty row of `useScore`, one that the search finds, a random one, or one
// that fits nowhere. The shapes are the catalogue's own.
struct PieceGenerator {
  const RuleTables& tables;
  Random& random;
  // Only orders the trays, and stands apart so that it leaves a seeded `random` as it was.
  Random& shuffleRandom;
  bool useDebug = false;  // Keeps the pieces in the order drawn.

  std::vector<const Shape*> UseClassic(GameData& data, const MainMatrix& board, int useScore, int extraOptLen) const;

  // The search: each pick is drawn from the `offsets[p]` best, ranked by lines cleared and then by compactness,
  // and played on a working copy before the next. A pick that fits nowhere is dealt but not played.
  std::vector<const Shape*> GetSmartShapesToFillMainMatrixNew(const MainMatrix& board, int count,
                                                              std::span<const int> offsets) const;
};

}  // namespace zembrel::older
