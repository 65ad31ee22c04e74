#pragma once

#include <memory>
#include <vector>

namespace zembrel::older {

// Visiting orders over a square board of side n, as singly linked lists: spirals from a corner to the centre, snakes
// that turn at every row or column, and a list of column indexes. x is the column from the left, y the row from the
// bottom. A list never changes once built, so any number of walkers may follow it at once.
class LinkedListPath {
 public:
  struct Node {
    Node(int x, int y, int value) : x(x), y(y), value(value) {}
    int x;
    int y;
    int value;  // 1 for the first cell of the path.
    const Node* next = nullptr;
  };
  struct Node_Singl {
    Node_Singl(int y, int value) : y(y), value(value) {}
    int y;  // The index the entry carries; a column for the column list.
    int value;
    const Node_Singl* next = nullptr;
  };

  // A list and the nodes it is made of. Its head is null when it is empty.
  template <class T>
  class List {
   public:
    const T* Head() const { return nodes.empty() ? nullptr : nodes.front().get(); }
    void Append(std::unique_ptr<T> node) {
      if (!nodes.empty()) nodes.back()->next = node.get();
      nodes.push_back(std::move(node));
    }

   private:
    std::vector<std::unique_ptr<T>> nodes;
  };
  using Path = List<Node>;
  using Singles = List<Node_Singl>;

  // Builds every list for the 8 by 8 board.
  LinkedListPath();

  // Each turns clockwise as seen with row 0 at the bottom.
  Path CreateSpiralLinkedList_FromBottomLeftToCenter(int n) const;
  Path CreateSpiralLinkedList_FromTopLeftToCenter(int n) const;
  Path CreateSpiralLinkedList_FromBottomRightToCenter(int n) const;
  Path CreateSpiralLinkedList_FromTopRightToCenter(int n) const;
  Path BuildSnakePath_FromTopLeftToRight(int n) const;
  Path BuildSnakePath_FromBottomLeftToTop(int n) const;
  // Despite its name this starts at the top-right corner: it is the same order as the one below.
  Path BuildSnakePath_FromBottomRightToLeft(int n) const;
  Path BuildSnakePath_FromTopRightToLeft(int n) const;
  Path BuildSnakePath_FromBottomLeftToRight(int n) const;
  Singles CreateColList_FromLeftToRight(int n) const;

  // Writes the path to the debug log, one node a line.
  static void PrintPath(const Node* head);
  static void PrintPath(const Node_Singl*) {}

  Path path_Spiral_TopRight;
  Path path_Spiral_TopLeft;
  Path path_Spiral_BottomRight;
  Path path_Spiral_BottomLeft;
  Path path_Snake_TopLeftToRight;
  Path path_Snake_BottomLeftToTop;
  Path path_Snake_BottomRightToLeft;
  Path path_Snake_TopRightToLeft;
  Singles path_Col_LeftToRight;
};

}  // namespace zembrel::older
