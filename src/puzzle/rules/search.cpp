#include "puzzle/rules/search.h"

#include <algorithm>
#include <optional>

#include "engine/core/random.h"
#include "puzzle/rules/board.h"

namespace zembrel::puzzle {
namespace {

using PlayOrder = std::array<int, kTraySlots>;

// The step at which each slot is played. Of equally good orders the earlier wins.
constexpr std::array<PlayOrder, 6> kPlayOrders = {{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}}};

struct PlayedOrder {
  BestPut put;
  bool failed = false;  // Of the last step only: a piece that is placed makes up for an earlier one that was not.
  Placement total;

  bool Beats(const PlayedOrder& other) const { return failed != other.failed ? !failed : total.Beats(other.total); }
};

PlayedOrder Play(const PlayOrder& order, const std::array<CellList, kTraySlots>& shapes, BoardMask board) {
  PlayedOrder played;
  played.put = {CellList(kTraySlots, kNeverPlaced), {order.begin(), order.end()}};
  for (int step = 0; step < kTraySlots; ++step) {
    const auto slot = std::ranges::find(order, step) - order.begin();
    const Placement best = TryOneShapeInMatrix(shapes[slot], board);
    played.failed = !best.Fits();
    played.total.lines += best.lines;
    played.total.metric = played.failed ? 0 : best.metric;
    if (played.failed) continue;
    played.put.positions[slot] = best.position;
    board = WithoutFullLines(board | MaskOf(shapes[slot], best.position));
  }
  return played;
}

// Equally good shapes rank in catalogue order. Only the entries up to that rank are put in order.
const RankedShape& EntryAtRank(std::vector<RankedShape>& entries, int rank) {
  const auto ranksAbove = [](const RankedShape& a, const RankedShape& b) {
    return a.best.Beats(b.best) || (!b.best.Beats(a.best) && a.index < b.index);
  };
  const RankedShape& entry = entries.at(rank);
  std::ranges::partial_sort(entries, entries.begin() + rank + 1, ranksAbove);
  return entry;
}

}  // namespace

Placement TryOneShapeInMatrix(const CellList& shape, BoardMask board) {
  Placement best;
  BoardMask origins = FittingOrigins(shape, board);
  if (origins == 0) return best;

  // Later origins are higher bits, so the piece gets there from the first by a shift alone.
  const int firstBit = std::countr_zero(origins);
  const BoardMask atFirst = MaskOf(shape, FirstCell(origins));
  for (; origins != 0; origins &= origins - 1) {
    const PutScore score = GetPutScore(board | atFirst << (std::countr_zero(origins) - firstBit));
    const Placement candidate = {score.lines, score.metric, FirstCell(origins)};
    if (candidate.Beats(best)) best = candidate;
  }
  return best;
}

std::vector<RankedShape> TryAllShapesInMatrix(std::span<const CellList> shapes, BoardMask board) {
  std::vector<RankedShape> entries;
  entries.reserve(shapes.size());
  for (const CellList& shape : shapes) {
    entries.push_back({static_cast<int>(entries.size()), TryOneShapeInMatrix(shape, board)});
  }
  return entries;
}

std::vector<std::string> GetSmartShapes(int count, std::span<const CellList> shapes, std::span<const std::string> names,
                                        BoardMask& board, std::span<const int> offsets, Random& random,
                                        UnfittingPick unfitting) {
  std::vector<std::string> picks;
  for (int i = 0; i < count; ++i) {
    std::vector<RankedShape> ranking = TryAllShapesInMatrix(shapes, board);
    const int rank = offsets.empty() ? 0 : random.Range(0, std::min(offsets[i], static_cast<int>(ranking.size())));
    const RankedShape& pick = EntryAtRank(ranking, rank);
    picks.push_back(names[pick.index]);
    const bool marked = pick.best.Fits() || unfitting == UnfittingPick::MarkedAtOrigin;
    if (i < count - 1 && marked) board |= MaskOf(shapes[pick.index], pick.best.position);
    board = WithoutFullLines(board);
  }
  return picks;
}

BestPut GetBestPut(const std::array<CellList, kTraySlots>& shapes, BoardMask board) {
  std::optional<PlayedOrder> best;
  for (const PlayOrder& order : kPlayOrders) {
    PlayedOrder played = Play(order, shapes, board);
    if (!best || played.Beats(*best)) best = std::move(played);
  }
  return best->put;
}

}  // namespace zembrel::puzzle
