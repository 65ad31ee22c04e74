#include "social/ui/leaderboards/rows/row_fly_in.h"

#include "engine/async/wait.h"
#include "engine/canvas/canvas.h"
#include "social/ui/core/anim_extensions.h"

namespace zembrel::social {

void RowFlyIn::Describe(Fields<RowFlyIn>& f) {
  f.Add(FIELD(playFlyIn))
      .Add(FIELD(content))
      .Add(FIELD(flyTime))
      .Add(FIELD(flyInterval))
      .Add(FIELD(flyEase))
      .Method("FlyInSetup", &RowFlyIn::FlyInSetup);
}

void RowFlyIn::FlyInSetup() {
  if (!playFlyIn || std::exchange(isParked, true)) return;
  content->SetAnchoredPosition(anchoredPosition - Vec2(2 * kScreenWidth, 0));
}

CancellationToken RowFlyIn::RestartAnimation() {
  StopAnimation();
  return animation.Restart();
}

Task<> RowFlyIn::FlyInAsync(int mostRows, CancellationToken token) {
  // New rows have their places only after a layout.
  co_await DelayFrames(2, token);
  RestoreContent();
  const float interval = static_cast<float>(flyInterval) / 1000;
  const auto ease = [kind = flyEase](float progress) { return Evaluate(kind, progress); };
  flights = FlyRowsIn(ShownRows(mostRows), {kScreenWidth, flyTime, interval, ease});
  co_await Delay(interval * static_cast<float>(flights.size()), token);
}

void RowFlyIn::StopAnimation() {
  for (const Tween& flight : std::exchange(flights, {})) flight.Complete();
  animation.Cancel();
  RestoreContent();
}

void RowFlyIn::RestoreContent() {
  if (std::exchange(isParked, false) && content) content->SetAnchoredPosition(anchoredPosition);
}

std::vector<Ref<Object>> RowFlyIn::ShownRows(int mostRows) const {
  std::vector<Ref<Object>> rows;
  for (const Ref<Object>& child : content->Children()) {
    if (child->IsActive() && std::ssize(rows) < mostRows) rows.push_back(child);
  }
  return rows;
}

}  // namespace zembrel::social
