// An ad for a life, with the lives on the service and the game's records on the device, as a kill leaves them.

#include "minigames/droviq/play_fixture.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "social/game/progress.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq::test {
namespace {

class DroviqAdForALife : public DroviqPlay {
 protected:
  // A visit with the lives on the service and an ad ready, as after each start of the game.
  void Visit() {
    ProvideTheHost(std::make_shared<social::CloudProgress>());
    const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
    ads->Get<shell::AdManager>()->Init();
    Provide(ads->Get<shell::AdManager>());
    Frames(2);
    Enter();
    Wait(1);
  }
  // Watches the ad of the lives window, opened over the home.
  void WatchTheAd() {
    Await(Service<ui::UIStack>()->PushAsync("GetMoreLivesPanel", false));
    Settle();
    Tap("GetMoreLivesPanel/Window/Ad");
  }
  // The game as a kill leaves it: nothing of the visit runs on.
  void Forget() {
    game = nullptr;
    bundle = {};
  }
  int AdsCounted() { return Data().PlayerData.rewardAdViewTime.Get(); }
};

// A game killed in the first frame that the ad leaves a mark in, its life shown or its view counted, has the ad's life
// exactly where it has the ad counted at the next visit: never the count alone, which cost the ad's life, nor the life
// alone, which gave a fourth ad that day. A visit after one that ended as ever counts the ad no second time.
TEST_F(DroviqAdForALife, TheNextVisitHasTheAdsLifeWithItsCountOnceWhetherOrNotAKillCameBetween) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed as the ad ends" : "left as ever");
    SetStored(social::User::Lives(), 4);
    Visit();
    const int before = AdsCounted();
    int shown = 4;
    const Subscription lives = Progress().Watch(social::Counter::Lives).Subscribe([&](int now) { shown = now; });
    WatchTheAd();
    RunUntil([&] { return shown == 5 || AdsCounted() > before; }, 20);
    if (killed) {
      Forget();
      Kill();
    } else {
      Wait(1);
      Leave();
    }
    Visit();
    EXPECT_EQ(Stored(social::User::Lives()), 5);
    EXPECT_EQ(AdsCounted(), before + 1);
    Leave();
  }
}

// An ad's life that a visit finds counts once, in the day it was watched: one of an earlier day leaves today's views as
// they are, and one that the record has counted, or one older than that, counts nothing.
TEST(DroviqLifeAdCount, AnAdsLifeCountsOnceAndInItsOwnDay) {
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  constexpr std::int64_t kMinute = 60 * 1000;
  const std::int64_t now = 20514 * kDay + kDay / 2;
  const struct {
    const char* what;
    std::int64_t counted;
    std::int64_t givenAt;
    int views;
    bool changed;
  } cases[] = {
      {"today's, not counted", now - 60 * kMinute, now - kMinute, 3, true},
      {"counted already", now - kMinute, now - kMinute, 2, false},
      {"older than the last counted", now - kMinute, now - 2 * kMinute, 2, false},
      {"yesterday's", 0, now - kDay, 2, true},
  };
  for (const auto& c : cases) {
    PlayerData_Droviq player;
    player.latestRewardVideoDate = now - 120 * kMinute;
    player.rewardAdViewTime.Set(2);
    player.lifeAdCounted = c.counted;
    EXPECT_EQ(Screens::CountLifeAd(player, c.givenAt, now), c.changed) << c.what;
    EXPECT_EQ(player.rewardAdViewTime.Get(), c.views) << c.what;
    EXPECT_EQ(player.lifeAdCounted, std::max(c.counted, c.givenAt)) << c.what;
  }
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test
