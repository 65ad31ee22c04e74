#include "social/ui/leaderboards/recycled/leaderboard_animation.h"

#include "engine/async/observable_ops.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"

namespace zembrel::social {
namespace {

constexpr float kButtonCheckSeconds = 0.5f;
constexpr float kJumpSeconds = 1;

}  // namespace

void LeaderboardAnimation::Describe(Fields<LeaderboardAnimation>& f) {
  f.Base<RowFlyIn>()
      .Add(FIELD(up))
      .Add(FIELD(down))
      .Method("InitComplete", &LeaderboardAnimation::InitComplete)
      .Method("PlayAnimation", &LeaderboardAnimation::PlayAnimation);
}

void LeaderboardAnimation::PlayAnimation() {
  if (initComplete && playFlyIn && IsRunning()) PlayAnimationAsync(RestartAnimation()).Forget();
}

void LeaderboardAnimation::OnCreate() {
  RowFlyIn::OnCreate();
  opLeaderboard = Get<IOpLeaderboard>();
  up->onClick.Subscribe(this, [this] { return JumpTo(0); });
  down->onClick.Subscribe(this, [this] { return JumpTo(opLeaderboard->TotalItems() - 1); });
}

void LeaderboardAnimation::OnEnable() {
  ShowButtons(false);
  buttonTimer = Interval(kButtonCheckSeconds).Subscribe([this] {
    if (!isScrolling) ShowButtons(opLeaderboard->TotalItems() > 0 && !opLeaderboard->IsScrollingStopped());
  });
  PlayAnimation();
}

void LeaderboardAnimation::OnDisable() {
  buttonTimer = {};
  RowFlyIn::OnDisable();
}

Task<> LeaderboardAnimation::PlayAnimationAsync(CancellationToken token) {
  FlyInSetup();
  opLeaderboard->HighlightItemEnable(false);
  co_await FlyInAsync(opLeaderboard->TotalItems(), token);
  opLeaderboard->HighlightItemEnable(true);
}

Task<> LeaderboardAnimation::JumpTo(int index) {
  if (std::exchange(isScrolling, true)) co_return;
  opLeaderboard->SmoothBringToItem(index);
  co_await Delay(kJumpSeconds);
  isScrolling = false;
}

void LeaderboardAnimation::ShowButtons(bool show) {
  up->GetObject().SetActive(show);
  down->GetObject().SetActive(show);
}

ZEMBREL_COMPONENT(LeaderboardAnimation);

}  // namespace zembrel::social
