// An ad for a life, with the lives on the service and the game's records on the device, as a kill leaves them.

#include "engine/core/clock.h"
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

// Another device's ad for a life, found beside the lives at a visit, was counted on that device: it takes none of the
// day's ads of this one, also where this device's own last ad was counted long ago.
TEST_F(DroviqAdForALife, AnotherDevicesAdForALifeCountsNoneOfThisDevicesDay) {
  SetStored(social::User::Lives(), 4);
  Visit();
  WatchTheAd();
  RunUntil([&] { return AdsCounted() == 1; }, 20);
  Leave();
  const std::int64_t elsewhere = Screens::NowMillis() + 60'000;
  Seed(fmt::format("droviq/users/{}/lastLifeAdTime", me.id), elsewhere);
  Seed(fmt::format("users/{}/lives", me.id), 5);
  Visit();
  EXPECT_EQ(AdsCounted(), 1);
  Leave();
}

// A clock set back behind the last ad's moment does not make the next ad free of the day's count, whether the game
// goes on or is killed as the ad's life shows.
TEST_F(DroviqAdForALife, AnAdWatchedWithTheClockSetBackCountsAsAnyOther) {
  const auto setClock = [](int day, int hour) {
    Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 5, day, hour).TimePoint());
  };
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed as the life shows" : "left as ever");
    const int day = killed ? 7 : 6;
    setClock(day, 12);
    SetStored(social::User::Lives(), 3);
    Visit();
    WatchTheAd();
    RunUntil([&] { return AdsCounted() == 1 && Stored(social::User::Lives()) == 4; }, 20);
    Settle();
    Leave();

    setClock(day, 11);
    Visit();
    int shown = 4;
    const Subscription lives = Progress().Watch(social::Counter::Lives).Subscribe([&](int now) { shown = now; });
    WatchTheAd();
    RunUntil([&] { return shown == 5; }, 20);
    if (killed) {
      Forget();
      Kill();
      Visit();
    } else {
      Wait(1);
    }
    EXPECT_EQ(Stored(social::User::Lives()), 5);
    EXPECT_EQ(AdsCounted(), 2);
    Leave();
  }
}

// An ad's life that a visit finds counts once, in the day it was watched: one of an earlier day leaves today's views as
// they are, and the one that the record has counted counts nothing. One older than that is another ad, watched with
// the clock set back, and counts.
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
      {"older than the last counted", now - kMinute, now - 2 * kMinute, 3, true},
      {"none given", now - kMinute, 0, 2, false},
      {"yesterday's", 0, now - kDay, 2, true},
  };
  for (const auto& c : cases) {
    PlayerData_Droviq player;
    player.latestRewardVideoDate = now - 120 * kMinute;
    player.rewardAdViewTime.Set(2);
    player.lifeAdCounted = c.counted;
    EXPECT_EQ(Screens::CountLifeAd(player, c.givenAt, now), c.changed) << c.what;
    EXPECT_EQ(player.rewardAdViewTime.Get(), c.views) << c.what;
    EXPECT_EQ(player.lifeAdCounted, c.changed ? c.givenAt : c.counted) << c.what;
  }
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test
