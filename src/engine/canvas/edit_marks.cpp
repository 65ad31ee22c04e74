#include "engine/canvas/edit_marks.h"

#include "engine/canvas/text.h"

namespace zembrel {
namespace {

constexpr float kCaretWidth = 4;
constexpr float kCaretInset = 0.08f;
constexpr float kUnderlineHeight = 3;

// The shift nearest to `current` that keeps the caret inside the view and leaves no gap beside the content.
float ScrollAlong(int axis, float current, const Rect& view, const Rect& content, const Rect& caret) {
  const float low = std::min(content.min[axis], caret.min[axis]);
  const float high = std::max(content.Max()[axis], caret.Max()[axis]);
  if (high - low <= view.size[axis] || caret.size[axis] >= view.size[axis]) return 0;
  current = std::clamp(current, view.Max()[axis] - high, view.min[axis] - low);
  return std::clamp(current, view.min[axis] - caret.min[axis], view.Max()[axis] - caret.Max()[axis]);
}

// A text moved up shows the line at the top of the view whole: the shift grows to the next line's top, as long as the
// caret stays in view. A line that is cut reads as a fault; blank room at the bottom does not.
float WholeTopLine(float shift, const Rect& view, const TextLayout& layout, const Rect& caret) {
  constexpr float kTolerance = 0.01f;
  if (shift <= 0) return shift;
  for (const TextLine& line : layout.lines) {
    const float whole = view.Max().y - line.rect.Max().y;
    if (whole >= shift - kTolerance) return whole <= view.Max().y - caret.Max().y + kTolerance ? whole : shift;
  }
  return shift;
}

}  // namespace

void EditMarks::Show(const State& value) {
  if (std::exchange(state, value) == value) return;
  if (state.editing) Scroll();
  Reapply();
}

Vec2 EditMarks::Scroll() {
  const TextLayout& layout = Get<Text>()->Layout();
  const Rect caret = layout.CaretAt(state.editing ? state.caret : 0);
  for (const int axis : {0, 1}) {
    scroll[axis] = ScrollAlong(axis, scroll[axis], GetObject().LocalRect(), layout.bounds, caret);
  }
  scroll.y = WholeTopLine(scroll.y, GetObject().LocalRect(), layout, caret);
  return scroll;
}

void EditMarks::Modify(Mesh& mesh) {
  const TextLayout& layout = Get<Text>()->Layout();
  Mesh behind;
  for (const Rect& rect : layout.RangeRects(state.begin, state.end)) {
    Quad quad = Quad::FromRect(state.composing ? Rect{rect.min, {rect.size.x, kUnderlineHeight}} : rect);
    quad.keepsHue = !state.composing;
    if (!state.composing) quad.SetColor(ToRgba8(state.selectionColor));
    behind.push_back(quad);
  }
  mesh.insert(mesh.begin(), behind.begin(), behind.end());
  if (state.caretShown) {
    const Rect line = layout.CaretAt(state.caret);
    const Vec2 inset(-kCaretWidth / 2, line.size.y * kCaretInset);
    mesh.push_back(Quad::FromRect({line.min + inset, line.size - 2.0f * inset}));
  }

  const Vec2 shift = Scroll();
  for (Quad& quad : mesh) {
    for (MeshVertex& corner : quad.corners) corner.position += shift;
  }
  // The clip leaves room for the first line's ascents, where the descents of the line above would peek in.
  if (shift.y > 0) {
    const float top = GetObject().LocalRect().Max().y;
    std::erase_if(
        mesh, [top](const Quad& quad) { return (quad.corners[0].position.y + quad.corners[2].position.y) / 2 > top; });
  }
}

}  // namespace zembrel
