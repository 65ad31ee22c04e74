#include "social/game/boards/leaderboards_page.h"

#include "engine/async/wait.h"
#include "engine/canvas/camera.h"

namespace zembrel::social {
namespace {

constexpr int kWeeklyStartFrames = 3;
// The page comes in from the side of its button, the left or, in a language written from right to left, the right;
// with less than this of its width showing it counts as away.
constexpr float kSliver = 1;

}  // namespace

void LeaderboardsPage::Describe(Fields<LeaderboardsPage>& f) {
  f.Add(FIELD(allTimeBoards)).Add(FIELD(weeklyUserLeaderboard)).Add(FIELD(weeklyToggle));
}

void LeaderboardsPage::OnUpdate() {
  const Rect shown = ScreenRect(GetObject()).Intersection({{0, 0}, ScreenSize()});
  allTimeBoards->SetActive(shown.Width() > kSliver);
}

Task<> LeaderboardsPage::StartWeeklyEvent() {
  weeklyUserLeaderboard->SetLocalScale(0);
  co_await DelayFrames(kWeeklyStartFrames);
  weeklyUserLeaderboard->SetActive(false);
  weeklyUserLeaderboard->SetLocalScale(1);
  weeklyUserLeaderboard->SetActive(weeklyToggle->IsOn());
  weeklyToggle->onValueChanged.Subscribe(this, [this](bool isOn) { weeklyUserLeaderboard->SetActive(isOn); });
}

ZEMBREL_COMPONENT(LeaderboardsPage);

}  // namespace zembrel::social
