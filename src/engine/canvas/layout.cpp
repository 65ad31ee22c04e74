/*
 * Collects objects whose layout has changed and lays them out in the scheduler's layout phase, or
 * at once through `UpdateLayouts`. `MarkLayoutDirty` puts an object in the shared `LayoutQueue`,
 * which settles widths for the whole subtree and then heights. On each object the enabled
 * `LayoutPart` components first resize it and then arrange its children. The parts below call
 * `Invalidate` when their own input changes, which leads back to the queue.
 */
#include "engine/canvas/layout.h"

#include <unordered_set>

#include "engine/async/scheduler.h"
#include "engine/async/tween.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/layout_group.h"
#include "engine/core/finally.h"
#include "engine/core/shared.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

// The objects that wait for layout.
class LayoutQueue {
 public:
  LayoutQueue() : frame(Scheduler::Current().On(Phase::Layout, [this] { Run(); })) {}

  // An object that takes its content's size may change what its parent's group has to do, and so on upwards.
  void Add(Object& changed) {
    Object* object = &changed;
    while (EnabledOn<SizeToContent>(*object) && LayoutGroup::Managing(*object)) object = object->ParentPtr();
    pending.insert(object);
    // Only the last entry is compared, which is cheap; other duplicates are skipped in `Run`,
    // where `pending` no longer holds them.
    if (queue.empty() || queue.back() != object) queue.emplace_back(object);
  }

  void Run() {
    // A call from within a layout returns here, and the loop that is already running picks up what
    // was queued.
    if (queue.empty() || std::exchange(running, true)) return;
    const Finally stop([this] { running = false; });
    // Laying out resizes objects, which may queue others. Rules that contradict each other go on in the next frame.
    for (int round = 0; round < kMostRounds && !queue.empty(); ++round) {
      // Taking the queue away lets objects be added during the loop; they wait for the next round.
      for (const Ref<Object>& object : std::exchange(queue, {})) {
        if (!object || !pending.contains(object.Get())) continue;
        LayOut(*object, kHorizontal);
        LayOut(*object, kVertical);
      }
    }
    // Drops entries that no layout erased, such as those of destroyed objects. While the queue
    // still holds objects, `pending` is needed for the next frame.
    if (queue.empty()) pending.clear();
  }

  int count = 0;

 private:
  static constexpr int kMostRounds = 16;

  // Goes down from the object and stops at one without an enabled part. Sizes come before places,
  // since arranging children depends on the size of their parent.
  void LayOut(Object& object, Axis axis) {
    std::vector<LayoutPart*> parts;
    for (const auto& component : object.ComponentSpan()) {
      auto* part = dynamic_cast<LayoutPart*>(component.get());
      if (part && part->IsEnabled()) parts.push_back(part);
    }
    if (parts.empty()) return;

    for (LayoutPart* part : parts) part->Resize(axis);
    for (LayoutPart* part : parts) part->Arrange(axis);
    for (const auto& child : object.ChildSpan()) {
      if (child->IsActive()) LayOut(*child, axis);
    }
    if (axis == kVertical) {
      // Both axes are done. This also cancels requests that the object's own resizing raised, and
      // the separate entry of a child that was reached through its parent.
      pending.erase(&object);
      ++count;
    }
  }

  std::vector<Ref<Object>> queue;
  std::unordered_set<const Object*> pending;
  bool running = false;
  Subscription frame;
};

void SetLength(Object& object, Axis axis, float length) {
  Vec2 size = object.Size();
  // An unchanged length sets nothing and so queues nothing, which lets the rounds come to an end.
  // A running size tween keeps control of the size.
  if (std::exchange(size[axis], length) != length && !(TweenedChannels(object) & channel::kSize)) object.SetSize(size);
}

}  // namespace

ZEMBREL_COMPONENT(LayoutElement);
ZEMBREL_COMPONENT(SizeToContent);
ZEMBREL_COMPONENT(AspectFit);
ZEMBREL_COMPONENT(FillScreen);

void MarkLayoutDirty(Object& object) {
  if (object.IsActiveInHierarchy() && EnabledOn<LayoutPart>(object)) Shared<LayoutQueue>().Add(object);
}

void UpdateLayouts() { Shared<LayoutQueue>().Run(); }

void ForceLayout(const Ref<Object>& object) {
  for (const Ref<LayoutPart>& part : object->GetAllInChildren<LayoutPart>()) {
    part->ForgetPlaces();
    // Added directly, because `MarkLayoutDirty` passes over inactive objects.
    Shared<LayoutQueue>().Add(part->GetObject());
  }
  UpdateLayouts();
}

int LayoutCount() { return Shared<LayoutQueue>().count; }

void LayoutPart::Invalidate() {
  if (IsRunning()) MarkLayoutDirty(GetObject());
}

void LayoutPart::OnEnable() {
  ForgetPlaces();
  Invalidate();
}

void LayoutElement::Describe(Fields<LayoutElement>& f) {
  f.Add(FIELD(minWidth))
      .Add(FIELD(preferredWidth))
      .Add(FIELD(flexibleWidth))
      .Add(FIELD(minHeight))
      .Add(FIELD(preferredHeight))
      .Add(FIELD(flexibleHeight))
      .Add(FIELD(ignore));
}

LayoutSize LayoutElement::Wishes(Axis axis) const {
  if (axis == kHorizontal) return {minWidth, preferredWidth, flexibleWidth};
  return {minHeight, preferredHeight, flexibleHeight};
}

void LayoutElement::InvalidateParent() {
  if (Object* parent = GetObject().ParentPtr()) MarkLayoutDirty(*parent);
}

void SizeToContent::Describe(Fields<SizeToContent>& f) { f.Add(FIELD(fit)).Add(FIELD(minSize)).Add(FIELD(maxSize)); }

// A group on the object comes before its graphic; with neither, the size is 0 before the bounds.
// The height of a graphic is asked for at the present width, so the width must be settled by then.
LayoutSize SizeToContent::Measure(Axis axis) const {
  const Object& object = GetObject();
  LayoutSize size;
  if (const LayoutGroup* group = EnabledOn<LayoutGroup>(object)) {
    size = group->Measure(axis);
  } else if (const Graphic* graphic = EnabledOn<Graphic>(object)) {
    size.preferred = axis == kHorizontal ? graphic->PreferredWidth() : graphic->PreferredHeight(object.Size().x);
  }
  const auto bounded = [&](float length) {
    // The minimum wins over the maximum: a length of 300 with a maximum of 200 and a minimum of
    // 250 gives 250.
    return std::max(maxSize[axis] > 0 ? std::min(length, maxSize[axis]) : length, minSize[axis]);
  };
  return {bounded(size.min), bounded(size.preferred), 0};
}

void SizeToContent::Resize(Axis axis) {
  // In a managed object the size is left to the parent's group, so that the two do not contend for
  // it.
  if (Fits(axis) && !LayoutGroup::Managing(GetObject())) SetLength(GetObject(), axis, Measure(axis).preferred);
}

void AspectFit::Describe(Fields<AspectFit>& f) { f.Add(FIELD(ratio)).Add(FIELD(mode)); }

void AspectFit::SetRatio(float value) {
  ratio = value;
  Invalidate();
}

// Ignores the axis and so works in both passes; the second one sees the parent's settled height. A
// ratio of 0 or less changes nothing, which also avoids dividing by zero.
void AspectFit::Resize(Axis axis) {
  Object& object = GetObject();
  if (ratio <= 0) return;
  if (mode == AspectMode::HeightFromWidth) return SetLength(object, kVertical, object.Size().x / ratio);
  if (mode == AspectMode::WidthFromHeight) return SetLength(object, kHorizontal, object.Size().y * ratio);
  if (!object.ParentPtr()) return;

  // Stretched anchors make every change of the parent's size a change of its own, which it hears of.
  object.SetAnchors(Vec2(0), Vec2(1));
  const Vec2 room = object.ParentPtr()->Size();
  // With a ratio of 2 in a parent of 300 by 100, inside gives 200 by 100 and cover gives 300 by
  // 150.
  const float width = mode == AspectMode::Inside ? std::min(room.x, room.y * ratio) : std::max(room.x, room.y * ratio);
  object.SetSize({width, width / ratio});
}

void FillScreen::Resize(Axis axis) {
  if (axis != kHorizontal) return;
  Object& object = GetObject();
  const Vec2 screen = ScreenSize();
  // Kept from the first layout, so that later margins replace one another and do not add up.
  if (!given) given = {object.OffsetMin().x + margin, object.OffsetMax().x - margin};
  margin = (screen.x - InterfaceArea(screen).size.x) / 2;
  // With a screen 2400 wide and an interface of 1920, the margin is 240, and given offsets of 0
  // and 0 become -240 and 240.
  object.SetOffsets({given->first - margin, object.OffsetMin().y}, {given->second + margin, object.OffsetMax().y});
}

// A screen may change its width beyond the interface without the interface changing its own.
void FillScreen::OnLateUpdate() {
  const Vec2 screen = ScreenSize();
  // The same expression as in `Resize`, so an unchanged screen compares exactly equal and queues
  // nothing.
  if ((screen.x - InterfaceArea(screen).size.x) / 2 != margin) Invalidate();
}

}  // namespace zembrel
