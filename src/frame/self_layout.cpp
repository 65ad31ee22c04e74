/*
 * Sizes and places rectangles from their content or neighbours, with each component doing its own
 * work in RefreshLayout. AutoUI decides when that happens: TryRefreshLayout runs the pass at once
 * or leaves it to the end of the frame, and the refreshed flag holds back further optional passes
 * until OnDisable clears it, unless Must is set. A pass may read sizes or positions that another
 * has just written, so the order matters; AutoPos therefore passes the call on to its next sibling
 * once it has moved.
 */
#include "frame/self_layout.h"
#include "frame/deferred_actions.h"

#include <cmath>
#include <cstdint>
#include <numeric>

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/scene/type_info.h"
#include "frame/scope.h"
#include "frame/tree_search.h"

namespace zembrel::frame {

namespace {

// The grid's alignment is its own field; it is read through the field table rather than widen the grid's interface.
LayoutAlign AlignOf(GridLayout& grid) {
  // Without such a field the grid counts as centred, which gives it gaps at both ends on both
  // axes. The cast is unchecked, so the field has to remain a LayoutAlign.
  const FieldInfo* field = grid.Type().FindField("align");
  return field ? *static_cast<LayoutAlign*>(field->locate(&grid)) : LayoutAlign::Center;
}

}  // namespace

ZEMBREL_COMPONENT(AutoUI);

void AutoUI::Describe(Fields<AutoUI>& f) {
  f.Base<MyMono>()
      .Add(FIELD(Must))
      .Method("RefreshLayout", &AutoUI::RefreshLayout)
      .Method("BtnRefresh", &AutoUI::BtnRefresh);
}

void AutoUI::Schedule(std::function<void()> pass, bool delayUpdate) {
  if (delayUpdate) {
    // The reference is tested again when the frame ends, because the component may be gone by
    // then; the passes themselves do not check.
    DoActionEndOfFrame([self = Ref<AutoUI>(this), pass = std::move(pass)] {
      if (self) pass();
    });
  } else {
    pass();
  }
}

void AutoUI::TryRefreshLayout(bool must, bool delayUpdate, bool onlySelf) {
  const Ref<AutoUI> self(this);
  if (must) {
    if (onlySelf) {
      Schedule([self] { self->RefreshLayout(); }, delayUpdate);
    } else {
      // This goes by method name, so it also reaches components that are not AutoUI. It does not
      // mark those below as refreshed, so their own optional pass can still follow.
      Schedule([self] { VisitAll(self->GetObject(), std::string_view("RefreshLayout")); }, delayUpdate);
    }
  } else {
    // This component's flag guards the whole walk: once it is set, and without Must, nothing below
    // is looked at either.
    if (!Must && refreshed) return;
    if (onlySelf) {
      Schedule([self] { self->RefreshLayout(); }, delayUpdate);
    } else {
      VisitAll(GetObject(), [delayUpdate](Component& component) {
        auto* layout = dynamic_cast<AutoUI*>(&component);
        if (!layout || (!layout->Must && layout->refreshed)) return;
        layout->Schedule([held = Ref<AutoUI>(layout)] { held->RefreshLayout(); }, delayUpdate);
        // Marked when the pass is queued, not when it runs, so a parent and a child that both ask
        // within one frame queue the child's pass once.
        layout->refreshed = true;
      });
    }
  }
  refreshed = true;
}

ZEMBREL_COMPONENT(AutoContentSize);

void AutoContentSize::Describe(Fields<AutoContentSize>& f) {
  f.Base<AutoUI>().Add(FIELD(direction)).Add(FIELD(longer)).Add(FIELD(fixTopOrLeft));
}

void AutoContentSize::RefreshLayout() {
  Object& self = GetObject();
  const int axis = direction == LayoutType::Vertical ? 1 : 0;
  if (direction != LayoutType::Vertical && direction != LayoutType::Horizontal) return;
  // Starting from the infinities lets the first child set both ends. Heights of 20 and 40 centred
  // at 50 and 0 reach from 60 down to -20, a total of 80.
  float high = -INFINITY;
  float low = INFINITY;
  for (const Ref<Object>& child : self.Children()) {
    const float middle = child->LocalPosition()[axis];
    const float half = child->SizeDelta()[axis] / 2;
    high = std::max(high, middle + half);
    low = std::min(low, middle - half);
  }
  // With no children the difference would be minus infinity, hence the fixed length.
  const float total = self.ChildCount() == 0 ? 10 : high - low;
  const float length = total + longer;
  const float old = self.SizeDelta()[axis];
  if (fixTopOrLeft) {
    Vec3 position = self.LocalPosition();
    // The position is the rectangle's middle, so it moves by half the growth: going from 100 to
    // 140 shifts it 20 down, or 20 to the right, and the top or left edge stays where it was.
    position[axis] += axis == 1 ? -(length / 2 - old / 2) : length / 2 - old / 2;
    self.SetLocalPosition(position);
  }
  Vec2 size = self.SizeDelta();
  size[axis] = length;
  self.SetSizeDelta(size);
}

ZEMBREL_COMPONENT(AutoGridLayout);

void AutoGridLayout::Describe(Fields<AutoGridLayout>& f) {
  f.Base<AutoUI>()
      .Add(FIELD(keep))
      .Add(FIELD(countInHorizontal))
      .Add(FIELD(lenRatioInHorizontal))
      .Add(FIELD(countInVertical))
      .Add(FIELD(lenRatioInVertical));
}

void AutoGridLayout::RefreshLayout() {
  const Ref<GridLayout> grid = Get<GridLayout>();
  if (keep || !grid) return;
  const LayoutAlign align = AlignOf(*grid);
  const Vec2 room = GetObject().Size();
  Vec2 cell = grid->CellSize();
  Vec2 spacing = grid->Spacing();
  // Cells and gaps that take no share of the room between them (one uncentred cell of ratio 0) divide it by nothing:
  // that axis keeps its sizes.
  if (countInHorizontal > 0) {
    // Top and Bottom are centred across the width, just as Left and Right are centred down the
    // height, so the two axes test different alignments.
    const bool centred = align == LayoutAlign::Top || align == LayoutAlign::Center || align == LayoutAlign::Bottom;
    const float count = static_cast<float>(countInHorizontal);
    const float gaps = centred ? count + 1 : count - 1;
    // The unit is one gap. Three cells of ratio 2 in a centred width of 200 give 200 / (6 + 4) =
    // 20, so cells of 40 and gaps of 20: 3 * 40 + 4 * 20 = 200. Uncentred, there are only 2 gaps
    // to count.
    const float unit = room.x / (lenRatioInHorizontal * count + gaps);
    if (std::isfinite(unit)) {
      cell.x = lenRatioInHorizontal * unit;
      spacing.x = unit;
    }
  }
  if (countInVertical > 0) {
    const bool centred = align == LayoutAlign::Left || align == LayoutAlign::Center || align == LayoutAlign::Right;
    const float count = static_cast<float>(countInVertical);
    const float gaps = centred ? count + 1 : count - 1;
    const float unit = room.y / (lenRatioInVertical * count + gaps);
    if (std::isfinite(unit)) {
      cell.y = lenRatioInVertical * unit;
      spacing.y = unit;
    }
  }
  grid->SetCellSize(cell);
  grid->SetSpacing(spacing);
}

ZEMBREL_COMPONENT(AutoImage);

void AutoImage::Describe(Fields<AutoImage>& f) { f.Base<AutoUI>().Add(FIELD(lenEachPixel)); }

void AutoImage::RefreshLayout() {
  const Ref<Image> image = Get<Image>();
  if (!image || !image->GetSprite()) return;
  // A sprite of 64 by 32 with lenEachPixel 2 makes the object 128 by 64.
  GetObject().SetSizeDelta(image->GetSprite().Size() * lenEachPixel);
}

ZEMBREL_COMPONENT(AutoPos);

void AutoPos::Describe(Fields<AutoPos>& f) { f.Base<AutoUI>().Add(FIELD(direction)).Add(FIELD(gap)); }

void AutoPos::RefreshLayout() {
  Object& self = GetObject();
  const Ref<Object> parent = self.Parent();
  if (!parent) return;
  const int index = self.SiblingIndex();
  // The first sibling has nothing to follow and keeps its place, which anchors the rest.
  if (index > 0) {
    const Ref<Object> previous = parent->Child(index - 1);
    Vec3 position = self.LocalPosition();
    if (direction == LayoutType::Vertical) {
      // Positions are middles, so half of each size is taken off: below a sibling at 0 that is 40
      // high, with a gap of 10 and a height of 20, this lands at 0 - 20 - 10 - 10 = -40.
      position.y = previous->LocalPosition().y - previous->SizeDelta().y / 2 - gap - self.SizeDelta().y / 2;
    } else {
      position.x = previous->LocalPosition().x + previous->SizeDelta().x / 2 + gap + self.SizeDelta().x / 2;
    }
    self.SetLocalPosition(position);
  }
  // The call travels along the siblings: the next one places itself from the position just set and
  // then asks its own follower. It ends at the last sibling or at one without an AutoPos. This
  // must come after the move above, or followers would line up with the old position.
  if (index + 1 < parent->ChildCount()) {
    const Ref<Object> next = parent->Child(index + 1);
    for (const Ref<Component>& component : next->GetAll<Component>()) {
      if (HasMethod(*component, "RefreshLayout")) component->Invoke("RefreshLayout");
    }
  }
}

ZEMBREL_COMPONENT(AutoScaleLayout);

void AutoScaleLayout::Describe(Fields<AutoScaleLayout>& f) { f.Base<AutoUI>().Add(FIELD(scales)).Add(FIELD(rate)); }

void AutoScaleLayout::RefreshLayout() {
  Object& self = GetObject();
  // Summed in 64 bits: weights near an int's top would pass it.
  const float sum = static_cast<float>(std::accumulate(scales.begin(), scales.end(), std::int64_t{0}));
  const Vec2 room = self.Size();
  // A column layout wins when both kinds are present.
  const bool vertical = static_cast<bool>(Get<ColumnLayout>());
  // Weights that add up to nothing give no shares: the children keep their sizes rather than take no number for one.
  if ((!vertical && !Get<RowLayout>()) || sum == 0) return;
  // Children beyond the weights keep their sizes, while weights beyond the children still count in
  // the sum: weights 1, 1 and 2 over two children fill only half the length.
  for (int i = 0; i < static_cast<int>(scales.size()) && i < self.ChildCount(); ++i) {
    const float share = static_cast<float>(scales[i]) / sum;
    self.Child(i)->SetSizeDelta(vertical ? Vec2(room.x * rate, room.y * share) : Vec2(room.x * share, room.y * rate));
  }
}

ZEMBREL_COMPONENT(AutoText);

void AutoText::Describe(Fields<AutoText>& f) {
  f.Base<AutoUI>().Add(FIELD(controllHeight)).Add(FIELD(controllWidth)).Add(FIELD(longer));
}

void AutoText::RefreshLayout() {
  // The text is looked up again on each pass until one is found, so it may be added after this
  // component.
  if (!_richText) _richText = Get<Text>();
  if (!_richText) return;
  Object& self = GetObject();
  // The height a text needs depends on the width it wraps at, so it is asked for at the object's
  // present width.
  if (controllHeight) self.SetSizeDelta({self.SizeDelta().x, _richText->PreferredHeight(self.Size().x) + longer});
  if (controllWidth) self.SetSizeDelta({_richText->PreferredWidth() + longer, self.SizeDelta().y});
}

}  // namespace zembrel::frame
