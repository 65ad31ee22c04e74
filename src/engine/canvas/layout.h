#pragma once

#include <optional>
#include <utility>

#include "engine/canvas/layout_math.h"
#include "engine/scene/component.h"

// Automatic layout. It runs once a frame, before drawing, and only where something has changed.
//
// A child of a row, a column or a grid (layout_group.h) asks for the size that it has. With `SizeToContent` it asks for
// its content's, and a `LayoutElement` overrides either.
namespace zembrel {

// As an index into a `Vec2`.
enum Axis { kHorizontal = 0, kVertical = 1 };

enum class Axes { None, Width, Height, Both };
constexpr std::string_view EnumNames(Axes) { return "none width height both"; }
constexpr bool Includes(Axes axes, Axis axis) { return (static_cast<int>(axes) >> axis & 1) != 0; }

// Says that what the object holds has changed, as a label does for new text.
void MarkLayoutDirty(Object& object);
// Does all pending layout now, so that sizes and positions can be read.
void UpdateLayouts();
// The same, and everything on and below `object`, active or not, is put back in its place even if nothing has changed.
void ForceLayout(const Ref<Object>& object);
// How many times an object has been laid out in this run.
int LayoutCount();

// A component that decides its object's size or its children's places.
class LayoutPart : public Component {
 public:
  // Widths are settled before heights, and parents before children.
  virtual void Resize(Axis axis) {}
  virtual void Arrange(Axis axis) {}
  // Makes the next `Arrange` move every child.
  virtual void ForgetPlaces() {}

 protected:
  void Invalidate();

  void OnEnable() override;
  void OnRectChanged() override { Invalidate(); }
  void OnParentChanged() override { Invalidate(); }
};

// Overrides what its object asks of the row or column that it is in.
//
//   minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight
//            -1 (the default) leaves that wish alone. Flexible children share the room that is left, by these weights
//   ignore   true takes the object out of the layout
class LayoutElement : public Component {
 public:
  static void Describe(Fields<LayoutElement>& f);

  float PreferredWidth() const { return preferredWidth; }
  void SetPreferredWidth(float value) { Change(preferredWidth, value); }
  float PreferredHeight() const { return preferredHeight; }
  void SetPreferredHeight(float value) { Change(preferredHeight, value); }
  bool IsIgnored() const { return ignore; }
  void SetIgnored(bool value) { Change(ignore, value); }

  // Negative where it has no wish.
  LayoutSize Wishes(Axis axis) const;

 private:
  template <class T>
  void Change(T& field, T value) {
    if (std::exchange(field, value) != value) InvalidateParent();
  }
  void InvalidateParent();

  void OnEnable() override { InvalidateParent(); }
  void OnDisable() override { InvalidateParent(); }

  float minWidth = -1;
  float preferredWidth = -1;
  float flexibleWidth = -1;
  float minHeight = -1;
  float preferredHeight = -1;
  float flexibleHeight = -1;
  bool ignore = false;
};

// Sizes its object to the row, column or grid on it, or else to its text or picture.
//
//   fit               width, height or both (the default)
//   minSize, maxSize  bounds on the result; 0 is no bound. A label that reaches the greatest width wraps
class SizeToContent : public LayoutPart {
 public:
  static void Describe(Fields<SizeToContent>& f);

  bool Fits(Axis axis) const { return Includes(fit, axis); }
  LayoutSize Measure(Axis axis) const;
  void Resize(Axis axis) override;

 private:
  Axes fit = Axes::Both;
  Vec2 minSize{0};
  Vec2 maxSize{0};
};

enum class AspectMode { Inside, Cover, HeightFromWidth, WidthFromHeight };
constexpr std::string_view EnumNames(AspectMode) { return "inside cover height-from-width width-from-height"; }

// Keeps its object's proportions.
//
//   ratio  width over height (1)
//   mode   inside (the default: as large as fits its parent), cover, height-from-width or width-from-height
class AspectFit : public LayoutPart {
 public:
  static void Describe(Fields<AspectFit>& f);

  void SetRatio(float value);
  void Resize(Axis axis) override;

 private:
  float ratio = 1;
  AspectMode mode = AspectMode::Inside;
};

// Widens an object that fills the interface area, such as a screen's background or the shade behind a dialog, over the
// margins that a screen wider than the interface has at its sides, so that the window shows no bars. It keeps its
// anchors and the offsets that it was given, and stretches that much further at each side.
class FillScreen : public LayoutPart {
 public:
  void Resize(Axis axis) override;

 private:
  void OnLateUpdate() override;

  float margin = 0;                              // at each side, as last laid out
  std::optional<std::pair<float, float>> given;  // its own horizontal offsets
};

// The object's first enabled T; null if there is none. Layout also works on inactive objects, when forced.
template <class T>
T* EnabledOn(const Object& object) {
  for (const auto& component : object.ComponentSpan()) {
    if (T* found = component->IsEnabled() ? dynamic_cast<T*>(component.get()) : nullptr) return found;
  }
  return nullptr;
}

}  // namespace zembrel
