#include "engine/canvas/edit_marks.h"

#include "engine/canvas/text.h"

namespace zembrel {
namespace {

constexpr float kCaretWidth = 4;
constexpr float kCaretInset = 0.08f;
constexpr float kUnderlineHeight = 3;
constexpr float kTolerance = 0.01f;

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
  const Text& text = *Get<Text>();
  const TextLayout& layout = text.Layout();
  const Vec2 shift = Scroll();
  // The lines moved up out of the view are left out. The clip leaves room above the view for the marks of the line at
  // its top, where their descents would peek in; which line a quad belongs to, and not where it lies, tells them apart.
  const float top = GetObject().LocalRect().Max().y - shift.y - kTolerance;
  const auto above = [&](const Rect& rect) { return shift.y > 0 && rect.min.y >= top; };
  if (const std::vector<int>& lines = text.QuadLines(); lines.size() == mesh.size()) {
    size_t kept = 0;
    for (size_t quad = 0; quad < mesh.size(); ++quad) {
      if (!above(layout.lines[lines[quad]].rect)) mesh[kept++] = mesh[quad];
    }
    mesh.resize(kept);
  }
  Mesh behind;
  for (const Rect& rect : layout.RangeRects(state.begin, state.end)) {
    if (above(rect)) continue;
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

  for (Quad& quad : mesh) {
    for (MeshVertex& corner : quad.corners) corner.position += shift;
  }
}

}  // namespace zembrel
