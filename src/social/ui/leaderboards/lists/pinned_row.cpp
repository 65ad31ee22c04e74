/*
 * Keeps a copy of a list row and switches it on while the row's centre lies lower than the copy's
 * own. Follow sets the row and places the copy, Update then repeats the test, and Show also sets
 * the viewport's bottom clip to suit.
 */
#include "social/ui/leaderboards/lists/pinned_row.h"

#include "engine/canvas/canvas_group.h"

namespace zembrel::social {
namespace {

constexpr Vec2 kBottomCenter{0.5f, 0};

bool HasSize(const Object& object) { return object.LocalScale() != Vec3(0); }

}  // namespace

void PinnedRow::Follow(const Ref<ScrollView>& scrollView, const Ref<BaseListItem>& listRow, Look newLook) {
  look = newLook;
  list = scrollView;
  row = listRow;
  // The row's size and position are read below, so the layout has to be current first.
  ForceLayout(list->Content());
  if (!copy) {
    copy = Instantiate(row, list->GetObject());
    copy->GetObject().SetName("HighlightItemClone");
    copy->GetObject().SetLocalScale(look.firstScale);
  }
  Object& object = copy->GetObject();
  object.SetAnchors(kBottomCenter, kBottomCenter);
  object.SetPivot(kBottomCenter);
  object.SetSize(row->GetObject().Size());
  object.SetAnchoredPosition({0, look.offset});
  Show(IsRowBelow());
}

void PinnedRow::Release() {
  row = nullptr;
  if (copy) Show(false);
}

void PinnedRow::Update(bool mayShow) const {
  if (copy && row && HasSize(copy->GetObject())) Show(mayShow && IsRowBelow());
}

// Measured from local positions, which hold also while the list is scaled to nothing.
bool PinnedRow::IsRowBelow() const {
  const Object& frame = list->GetObject();
  float rowCenter = row->GetObject().LocalRect().Center().y;
  for (Ref<Object> object = row->GetObject(); object && object != &frame; object = object->Parent()) {
    rowCenter += object->LocalPosition().y;
  }
  // The right side is the height of the copy's centre: with the bottom edge at -300, an offset of
  // 10 and a copy 80 high it is -250, so a row centred at -260 counts as below.
  return rowCenter < frame.LocalRect().min.y + look.offset + copy->GetObject().Size().y / 2;
}

void PinnedRow::Show(bool show) const {
  copy->GetObject().SetActive(show);
  const Ref<Object> viewport = list->GetViewport();
  const Ref<ClipMask> mask = viewport->Get<ClipMask>();
  if (mask && viewport != &list->GetObject())
    mask->SetBottomInset(show && HasSize(copy->GetObject()) ? look.clipInset : 0);
}

}  // namespace zembrel::social
