#include "social/game/boards/leaderboards_page.h"

#include "engine/async/wait.h"

namespace zembrel::social {
namespace {

constexpr int kWeeklyStartFrames = 3;

}  // namespace

void LeaderboardsPage::Describe(Fields<LeaderboardsPage>& f) {
  f.Add("weeklyUserLeaderboard", &LeaderboardsPage::weeklyUserLeaderboard)
      .Add("weeklyToggle", &LeaderboardsPage::weeklyToggle);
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
