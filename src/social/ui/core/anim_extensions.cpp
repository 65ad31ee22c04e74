/*
 * Starts tweens on list rows and on a heart picture, and leaves them running by themselves. When a
 * life row disappears, the list, the row and the rows below it move over one shared duration, so
 * that a single delay of that length covers them all.
 */
#include "social/ui/core/anim_extensions.h"

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/scene/object_tweens.h"

namespace zembrel::social {
namespace {

constexpr Vec3 kSquashedHeart{1.1f, 0.85f, 1};
constexpr float kHalfBeatSeconds = 0.1f;
constexpr float kDisappearSeconds = 1;

// A row 100 high that has another above it, in a column spaced by 10, lifts the later rows by 110.
// Without a column layout they rise by 100.
void MoveLaterRowsUp(const Object& item, const Object& content) {
  const int index = item.SiblingIndex();
  const Ref<ColumnLayout> column = content.Get<ColumnLayout>();
  const float gap = item.Size().y + (index > 0 && column ? column->Spacing() : 0);
  for (int later = index + 1; later < content.ChildCount(); ++later) {
    const Ref<Object> row = content.Child(later);
    TweenY(row, Space::Local, row->LocalPosition().y + gap, kDisappearSeconds);
  }
}

}  // namespace

std::vector<Tween> FlyRowsIn(const std::vector<Ref<Object>>& rows, const RowFlight& flight) {
  std::vector<Tween> tweens;
  float delay = 0;
  for (const Ref<Object>& row : rows) {
    // The place is read before the row is shifted, since the tween must end there. With an
    // interval of 0.1 the third row starts after 0.2 seconds.
    const Vec3 place = row->LocalPosition();
    row->SetLocalPosition(place + Vec3(flight.distance, 0, 0));
    tweens.push_back(TweenX(row, Space::Local, place.x, flight.seconds).SetEase(flight.ease).SetDelay(delay));
    delay += flight.intervalSeconds;
  }
  return tweens;
}

void PlayHeartBeatAnim(const Ref<Image>& heart) {
  if (!heart) return;
  const Ref<Object> object = heart->GetObject();
  Sequence()
      .Append(TweenScale(object, kSquashedHeart, kHalfBeatSeconds).SetEase(Ease::InOutCirc))
      .Append(TweenScale(object, 1.0f, kHalfBeatSeconds).SetEase(Ease::OutBounce));
}

Task<> PlayAskLifeDisappearAnim(Ref<Object> item, bool isReceive) {
  const Ref<Object> content = item->Parent();
  ForceLayout(content);
  const Vec3 origin = item->LocalPosition();
  const Vec2 size = item->Size();
  const float contentY = content->LocalPosition().y;

  // A list that is scrolled far enough gives way by the row's height; otherwise it stands still.
  const bool contentMoves = content->AnchoredPosition().y > size.y;
  // From 300, a row 100 high brings the list to 200. The inner maximum keeps the upper bound from
  // falling below zero, which clamp requires.
  const float endY = contentMoves ? std::clamp(contentY - size.y, 0.0f, std::max(0.0f, content->Size().y)) : contentY;
  const bool towardsTop = !contentMoves || item->SiblingIndex() == 0;
  const Vec2 fullShift = size * Vec2(isReceive ? -0.5f : 0.5f, towardsTop ? 0.5f : -0.5f);

  TweenY(content, Space::Local, endY, kDisappearSeconds);
  TweenScale(item, 0.0f, kDisappearSeconds).OnUpdate([=] {
    // At scale 0.5 the row has made half its shift. Subtracting the list's own movement cancels it
    // for this row: when the list has dropped by 100, the row stands 100 higher inside it.
    const Vec2 shift = (1 - item->LocalScale().x) * fullShift - Vec2(0, content->LocalPosition().y - contentY);
    item->SetLocalPosition(origin + Vec3(shift, 0));
  });
  MoveLaterRowsUp(*item, *content);
  co_await Delay(kDisappearSeconds);
}

}  // namespace zembrel::social
