#pragma once

#include <unordered_map>
#include <vector>

#include "engine/canvas/layout.h"

namespace zembrel {

enum class LayoutAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
constexpr std::string_view EnumNames(LayoutAlign) {
  return "top-left top top-right left center right bottom-left bottom bottom-right";
}

// Places its active children, and anchors them to its top left corner.
//
// It does not fight animation: a child that code has moved stays there until its place changes, the children change or
// the layout is forced, and what a tween is moving is left to that tween.
//
//   padding  "left top right bottom", "x y" or one number
//   align    where the children go when room is left over: top-left, top, top-right, left, center, right, bottom-left,
//            bottom or bottom-right. A row and a grid are centred by default, and a column is at the top
class LayoutGroup : public LayoutPart {
 public:
  static void Describe(Fields<LayoutGroup>& f);

  // The group that places `child`; null if there is none.
  static LayoutGroup* Managing(const Object& child);

  Vec4 Padding() const { return padding; }
  void SetPadding(Vec4 value);
  void SetAlign(LayoutAlign value);

  // What the children ask for, with the padding.
  virtual LayoutSize Measure(Axis axis) const = 0;
  void ForgetPlaces() override { places.clear(); }

 protected:
  explicit LayoutGroup(LayoutAlign align) : align(align) {}

  std::vector<Object*> Items() const;
  float PaddingLength(Axis axis) const { return padding[axis] + padding[axis + 2]; }
  float Room(Axis axis) const { return GetObject().Size()[axis] - PaddingLength(axis); }
  // 0 at the left or top, 1 at the right or bottom.
  float AlignShare(Axis axis) const;
  // `span` counts from the inside of the padding.
  void Place(Object& child, Axis axis, LayoutSpan span);

 private:
  void OnChildrenChanged() override;
  void OnChildResized() override { Invalidate(); }

  Vec4 padding{0};
  LayoutAlign align;
  std::unordered_map<const Object*, std::array<std::optional<LayoutSpan>, 2>> places;
};

// The common part of `RowLayout` and `ColumnLayout`. A child whose anchors stretch across the run keeps them.
//
//   spacing  between children
//   stretch  none (the default), width, height or both: children share the room along the run, or fill it across
//   reverse  true puts the last child first
class LinearLayout : public LayoutGroup {
 public:
  static void Describe(Fields<LinearLayout>& f);

  float Spacing() const { return spacing; }
  void SetSpacing(float value);

  LayoutSize Measure(Axis axis) const override;
  void Arrange(Axis axis) override;

 protected:
  LinearLayout(Axis run, LayoutAlign align) : LayoutGroup(align), run(run) {}

 private:
  bool IsLeftToAnchors(const Object& child, Axis axis) const;
  std::vector<LayoutSize> Requests(const std::vector<Object*>& items, Axis axis) const;

  Axis run;
  float spacing = 0;
  Axes stretch = Axes::None;
  bool reverse = false;
};

// Left to right.
class RowLayout : public LinearLayout {
 public:
  RowLayout() : LinearLayout(kHorizontal, LayoutAlign::Center) {}
};

// Lets a row of fixed-size children keep to `room`, its own width at scale 1: the row widens to what its children ask
// for and shrinks back to `room` on the screen. A row that fits keeps `room` and scale 1.
void FitRowToRoom(Object& row, float room);

// Top to bottom.
class ColumnLayout : public LinearLayout {
 public:
  ColumnLayout() : LinearLayout(kVertical, LayoutAlign::Top) {}
};

// Equal cells, left to right and then top to bottom.
//
//   cellSize  "100 100"
//   spacing   "x y" or one number
//   columns   0 (the default) is as many as fit
//   fromRight true fills each row from the right, as a language written from right to left reads it
class GridLayout : public LayoutGroup {
 public:
  GridLayout() : LayoutGroup(LayoutAlign::Center) {}
  static void Describe(Fields<GridLayout>& f);

  Vec2 CellSize() const { return cellSize; }
  void SetCellSize(Vec2 value);
  Vec2 Spacing() const { return spacing; }
  void SetSpacing(Vec2 value);
  int Columns() const;
  void SetColumns(int value);
  bool FromRight() const { return fromRight; }
  void SetFromRight(bool value);

  LayoutSize Measure(Axis axis) const override;
  void Arrange(Axis axis) override;

 private:
  float Length(Axis axis, int count) const;

  Vec2 cellSize{100};
  Vec2 spacing{0};
  int columns = 0;
  bool fromRight = false;
};

}  // namespace zembrel
