#include "social/game/boards/leaderboards_page.h"

#include "engine/async/wait.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"

namespace zembrel::social {
namespace {

constexpr int kWeeklyStartFrames = 3;
// The page comes in from the side of its button, the left or, in a language written from right to left, the right.
// The pager shows it only within the part of the screen that its canvas lays the interface out in, which is narrower
// than a wide screen; with less than this of its width there it counts as away.
constexpr float kSliver = 1;

}  // namespace

void LeaderboardsPage::Describe(Fields<LeaderboardsPage>& f) {
  f.Add(FIELD(allTimeBoards)).Add(FIELD(weeklyUserLeaderboard)).Add(FIELD(weeklyToggle));
}

void LeaderboardsPage::OnUpdate() {
  const Ref<Canvas> canvas = Canvas::RootOf(GetObject());
  const bool shown = canvas && ScreenRect(GetObject()).Intersection(ScreenRect(canvas->GetObject())).Width() > kSliver;
  allTimeBoards->SetActive(shown);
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
