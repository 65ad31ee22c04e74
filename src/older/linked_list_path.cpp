#include "older/linked_list_path.h"

#include <array>

#include "engine/core/log.h"

namespace zembrel::older {
namespace {

constexpr int kBoardSide = 8;

// The four legs of a spiral: along the top row rightwards, down the right column, along the bottom row leftwards,
// up the left column. Each walks the edge of what is left and then gives that edge up.
enum class Leg { R, D, L, U };

LinkedListPath::Path Spiral(int n, std::array<Leg, 4> legs) {
  LinkedListPath::Path path;
  int value = 0;
  const auto add = [&](int x, int y) { path.Append(std::make_unique<LinkedListPath::Node>(x, y, ++value)); };
  int left = 0;
  int right = n - 1;
  int bottom = 0;
  int top = n - 1;
  const auto open = [&] { return left <= right && bottom <= top; };
  while (open()) {
    for (Leg leg : legs) {
      if (!open()) break;
      switch (leg) {
        case Leg::R:
          for (int x = left; x <= right; ++x) add(x, top);
          --top;
          break;
        case Leg::D:
          for (int y = top; y >= bottom; --y) add(right, y);
          --right;
          break;
        case Leg::L:
          for (int x = right; x >= left; --x) add(x, bottom);
          ++bottom;
          break;
        case Leg::U:
          for (int y = bottom; y <= top; ++y) add(left, y);
          ++left;
          break;
      }
    }
  }
  return path;
}

// Lines taken in order, each running the opposite way to the one before. `byRows` takes rows, else columns;
// `ascending` takes them from index 0; `firstForward` runs the first line from index 0.
LinkedListPath::Path Snake(int n, bool byRows, bool ascending, bool firstForward) {
  LinkedListPath::Path path;
  int value = 0;
  for (int k = 0; k < n; ++k) {
    const int line = ascending ? k : n - 1 - k;
    const bool forward = (k % 2 == 0) == firstForward;
    for (int j = 0; j < n; ++j) {
      const int along = forward ? j : n - 1 - j;
      const int x = byRows ? along : line;
      const int y = byRows ? line : along;
      path.Append(std::make_unique<LinkedListPath::Node>(x, y, ++value));
    }
  }
  return path;
}

}  // namespace

LinkedListPath::LinkedListPath()
    : path_Spiral_TopRight(CreateSpiralLinkedList_FromTopRightToCenter(kBoardSide)),
      path_Spiral_TopLeft(CreateSpiralLinkedList_FromTopLeftToCenter(kBoardSide)),
      path_Spiral_BottomRight(CreateSpiralLinkedList_FromBottomRightToCenter(kBoardSide)),
      path_Spiral_BottomLeft(CreateSpiralLinkedList_FromBottomLeftToCenter(kBoardSide)),
      path_Snake_TopLeftToRight(BuildSnakePath_FromTopLeftToRight(kBoardSide)),
      path_Snake_BottomLeftToTop(BuildSnakePath_FromBottomLeftToTop(kBoardSide)),
      path_Snake_BottomRightToLeft(BuildSnakePath_FromBottomRightToLeft(kBoardSide)),
      path_Snake_TopRightToLeft(BuildSnakePath_FromTopRightToLeft(kBoardSide)),
      path_Col_LeftToRight(CreateColList_FromLeftToRight(kBoardSide)) {}

LinkedListPath::Path LinkedListPath::CreateSpiralLinkedList_FromBottomLeftToCenter(int n) const {
  return Spiral(n, {Leg::U, Leg::R, Leg::D, Leg::L});
}

LinkedListPath::Path LinkedListPath::CreateSpiralLinkedList_FromTopLeftToCenter(int n) const {
  return Spiral(n, {Leg::R, Leg::D, Leg::L, Leg::U});
}

LinkedListPath::Path LinkedListPath::CreateSpiralLinkedList_FromBottomRightToCenter(int n) const {
  return Spiral(n, {Leg::L, Leg::U, Leg::R, Leg::D});
}

LinkedListPath::Path LinkedListPath::CreateSpiralLinkedList_FromTopRightToCenter(int n) const {
  return Spiral(n, {Leg::D, Leg::L, Leg::U, Leg::R});
}

// Rows from the top down, the first from the left.
LinkedListPath::Path LinkedListPath::BuildSnakePath_FromTopLeftToRight(int n) const {
  return Snake(n, true, false, true);
}

// Columns from the left, the first upwards.
LinkedListPath::Path LinkedListPath::BuildSnakePath_FromBottomLeftToTop(int n) const {
  return Snake(n, false, true, true);
}

LinkedListPath::Path LinkedListPath::BuildSnakePath_FromBottomRightToLeft(int n) const {
  return BuildSnakePath_FromTopRightToLeft(n);
}

// Rows from the top down, the first from the right.
LinkedListPath::Path LinkedListPath::BuildSnakePath_FromTopRightToLeft(int n) const {
  return Snake(n, true, false, false);
}

// Rows from the bottom up, the first from the left.
LinkedListPath::Path LinkedListPath::BuildSnakePath_FromBottomLeftToRight(int n) const {
  return Snake(n, true, true, true);
}

LinkedListPath::Singles LinkedListPath::CreateColList_FromLeftToRight(int n) const {
  Singles list;
  for (int y = 0; y < n; ++y) list.Append(std::make_unique<Node_Singl>(y, y + 1));
  return list;
}

void LinkedListPath::PrintPath(const Node* head) {
  LogDebug("===================== Path: ==========================");
  for (const Node* node = head; node; node = node->next)
    LogDebug("({0}, {1}) - value: {2}", node->x, node->y, node->value);
}

}  // namespace zembrel::older
