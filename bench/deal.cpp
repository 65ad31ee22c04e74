// The search behind a deal of three optimal pieces, on masks and in its plain form, over the same boards.

#include <benchmark/benchmark.h>

#include "puzzle/rules/search.h"
#include "support/puzzle/cell_copy_search.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

constexpr std::array kOffsets = {3, 3, 3};

// The fixed seed, and boards all made before the first search, give both searches the same boards.
// The generator then carries on into the searches, so its state moves from one iteration to the
// next.
template <typename Search>
void MeasureDeals(benchmark::State& state, Search search) {
  const test::ShippedRules rules;
  Random random(1);
  std::vector<BlockGrid> boards;
  // Densities run 0.10, 0.12 and so on to 0.64, which makes 28 boards from sparse to crowded.
  for (float density = 0.1f; density < 0.65f; density += 0.02f) boards.push_back(test::RandomBoard(random, density));

  size_t next = 0;
  // Boards are taken in turn, so the mean time covers the whole range of densities once there are
  // many iterations.
  for (auto _ : state) benchmark::DoNotOptimize(search(rules.catalogue, boards[next++ % boards.size()], random));
}

void Masks(benchmark::State& state) {
  MeasureDeals(state, [](const BottleMatrixManager& pieces, const BlockGrid& board, Random& random) {
    // The mask is built inside the timed call, as CellsOf is in the other search, so each form
    // pays for its own conversion of the board.
    BoardMask mask = MaskOf(board);
    return GetSmartShapes(kTraySlots, pieces.GetAllShapes(), pieces.GetAllShapesName(), mask, kOffsets, random);
  });
}

void CellCopies(benchmark::State& state) {
  MeasureDeals(state, [](const BottleMatrixManager& pieces, const BlockGrid& board, Random& random) {
    return test::cell_copies::GetSmartShapes(kTraySlots, pieces.GetAllShapes(), pieces.GetAllShapesName(),
                                             test::cell_copies::CellsOf(board), kOffsets, random);
  });
}

BENCHMARK(Masks)->Name("Deal/Masks")->Unit(benchmark::kMicrosecond);
BENCHMARK(CellCopies)->Name("Deal/CellCopies")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zembrel::puzzle
