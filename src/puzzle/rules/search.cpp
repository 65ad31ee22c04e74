#include "puzzle/rules/search.h"

#include <algorithm>
#include <cstdint>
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

// What every placement on one board has in common.
struct BoardScan {
  explicit BoardScan(BoardMask board);

  BoardMask board;
  // The number of occupied cells beside each cell, 0 to 4, in bit planes: bit 0 of every count, then bit 1, then bit 2.
  std::array<BoardMask, 3> neighbours;
  // By the number of free cells that they hold: whole rows, and the columns as bits of the bottom row.
  std::array<BoardMask, kBoardSize + 1> rowsByFree = {};
  std::array<BoardMask, kBoardSize + 1> columnsByFree = {};
};

BoardScan::BoardScan(BoardMask board) : board(board) {
  constexpr BoardMask kRightColumn = kLeftColumn << (kBoardSize - 1);
  const BoardMask left = board << 1 & ~kLeftColumn;
  const BoardMask right = board >> 1 & ~kRightColumn;
  const BoardMask below = board << kBoardSize;
  const BoardMask above = board >> kBoardSize;
  // Added in pairs, then the pairs' sums. Of the three twos, two are set only when all four cells beside are occupied.
  const BoardMask sideways = left ^ right;
  const BoardMask upright = below ^ above;
  const BoardMask carried = sideways & upright;
  const BoardMask sidewaysBoth = left & right;
  const BoardMask uprightBoth = below & above;
  neighbours = {sideways ^ upright, sidewaysBoth ^ uprightBoth ^ carried, sidewaysBoth & uprightBoth};

  for (int i = 0; i < kBoardSize; ++i) {
    const BoardMask row = kBottomRow << (i * kBoardSize);
    const BoardMask column = kLeftColumn << i;
    rowsByFree[kBoardSize - std::popcount(board & row)] |= row;
    columnsByFree[kBoardSize - std::popcount(board & column)] |= MaskOf(Cell{i, 0});
  }
}

// The value at each origin is the value of `cells` at that origin plus `step`.
constexpr BoardMask AtStep(BoardMask cells, int step) { return step >= 0 ? cells >> step : cells << -step; }

// A piece touches at most four occupied cells with each of its own, and the touches are counted in this many bits.
constexpr int kTouchBits = 6;
constexpr int kMostTouchingCells = ((1 << kTouchBits) - 1) / 4;

// Scores the piece at each of `candidates` and keeps the best: of equally good ones the first. `atFirst` is the piece
// at the first fitting origin, `firstBit`.
Placement BestOf(BoardMask candidates, BoardMask atFirst, int firstBit, BoardMask board) {
  Placement best;
  // Later origins are higher bits, so the piece gets there from the first by a shift alone.
  for (; candidates != 0; candidates &= candidates - 1) {
    const PutScore score = GetPutScore(board | atFirst << (std::countr_zero(candidates) - firstBit));
    const Placement candidate = {score.lines, score.metric, FirstCell(candidates)};
    if (candidate.Beats(best)) best = candidate;
  }
  return best;
}

// A piece at the first origin at which it fits, and how many of its cells lie in each row and column there.
struct PieceAtFirst {
  PieceAtFirst(const CellList& piece, BoardMask origins);

  int firstBit;
  BoardMask cells = 0;
  bool distinct = true;
  std::array<std::uint8_t, kBoardSize> inRow = {};
  std::array<std::uint8_t, kBoardSize> inColumn = {};
};

PieceAtFirst::PieceAtFirst(const CellList& piece, BoardMask origins) : firstBit(std::countr_zero(origins)) {
  // Where the piece fits, each of its cells is on the board, so its bit is the origin's plus the offset's.
  for (Cell offset : piece) {
    const int bit = firstBit + BitIndex(offset);
    const BoardMask cell = BoardMask{1} << bit;
    distinct = distinct && (cells & cell) == 0;
    cells |= cell;
    ++inRow[bit / kBoardSize];
    ++inColumn[bit % kBoardSize];
  }
}

// The origins at which the piece completes a line. On a fitting origin the piece's cells are free, so a line completes
// when the piece puts as many cells in it as the line has free ones, which hangs on the origin's row (for a row) or
// column (for a column) alone. The piece's cells must be distinct.
BoardMask LineOrigins(const PieceAtFirst& piece, const BoardScan& scan, BoardMask origins) {
  // A line that is full already stays full wherever the piece goes. Past this, `rowsByFree[0]` and `columnsByFree[0]`
  // are empty, so the lines that the piece misses add nothing.
  if ((scan.rowsByFree[0] | scan.columnsByFree[0]) != 0) return origins;
  const Cell first = FirstCell(BoardMask{1} << piece.firstBit);
  BoardMask rows = 0;
  BoardMask columns = 0;
  for (int i = 0; i < kBoardSize; ++i) {
    // No fitting origin lies in a row below the first one, so the shifts may drop those rows.
    rows |= scan.rowsByFree[piece.inRow[i]] >> (i * kBoardSize) << (first.y * kBoardSize);
    // A piece may reach left of its origin; the columns go up a row first so that the shift is never negative.
    columns |= scan.columnsByFree[piece.inColumn[i]] << kBoardSize >> (i - first.x + kBoardSize);
  }
  return (rows | (columns & kBottomRow) * kLeftColumn) & origins;
}

// The first of the origins at which the piece touches the most occupied cells, all origins being scanned at once: each
// bit of `touches[i]` is bit i of the count at that origin. The piece's cells must be distinct.
BoardMask MostTouching(const CellList& piece, const BoardScan& scan, BoardMask origins) {
  std::array<BoardMask, kTouchBits> touches = {};
  for (Cell offset : piece) {
    const int step = BitIndex(offset);
    BoardMask carry = 0;
    for (int bit = 0; bit < kTouchBits; ++bit) {
      const BoardMask added = bit < std::ssize(scan.neighbours) ? AtStep(scan.neighbours[bit], step) : 0;
      const BoardMask half = touches[bit] ^ added;
      const BoardMask sum = half ^ carry;
      carry = (touches[bit] & added) | (half & carry);
      touches[bit] = sum;
    }
  }
  BoardMask most = origins;
  for (int bit = kTouchBits - 1; bit >= 0; --bit) {
    if ((most & touches[bit]) != 0) most &= touches[bit];
  }
  return most & -most;
}

// Of placements that clear no line, the board holds as many cells after each, so the most compact one is the one whose
// piece touches the most occupied cells: a touch hides two sides, and the sides within the board and within the piece
// are the same at every origin. Equal touches give equal metrics, so the first of them is the one to keep.
Placement TryOneShape(const CellList& shape, const BoardScan& scan) {
  const BoardMask origins = FittingOrigins(shape, scan.board);
  if (origins == 0) return {};

  const PieceAtFirst piece(shape, origins);
  if (!piece.distinct || std::ssize(shape) > kMostTouchingCells) {
    return BestOf(origins, piece.cells, piece.firstBit, scan.board);
  }
  // Any line beats no line.
  if (const BoardMask lines = LineOrigins(piece, scan, origins); lines != 0) {
    return BestOf(lines, piece.cells, piece.firstBit, scan.board);
  }
  return BestOf(MostTouching(shape, scan, origins), piece.cells, piece.firstBit, scan.board);
}

}  // namespace

Placement TryOneShapeInMatrix(const CellList& shape, BoardMask board) { return TryOneShape(shape, BoardScan(board)); }

std::vector<RankedShape> TryAllShapesInMatrix(std::span<const CellList> shapes, BoardMask board) {
  const BoardScan scan(board);
  std::vector<RankedShape> entries;
  entries.reserve(shapes.size());
  for (const CellList& shape : shapes) {
    entries.push_back({static_cast<int>(entries.size()), TryOneShape(shape, scan)});
  }
  return entries;
}

std::vector<std::string> GetSmartShapes(int count, std::span<const CellList> shapes, std::span<const std::string> names,
                                        BoardMask& board, std::span<const int> offsets, Random& random,
                                        UnfittingPick unfitting) {
  std::vector<std::string> picks;
  for (int i = 0; i < count; ++i) {
    std::vector<RankedShape> ranking = TryAllShapesInMatrix(shapes, board);
    // A length of none or below none, as a mistaken table may give, chooses the best.
    const int choices = offsets.empty() ? 0 : std::clamp(offsets[i], 0, static_cast<int>(ranking.size()));
    const int rank = random.Range(0, choices);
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
