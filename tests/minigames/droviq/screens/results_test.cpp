// What the level's end and the choice before a level show: the stars by the time left, the lose list, the streak.

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/screens/offers.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/timer.h"
#include "screens_fixture.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

using testing::ElementsAre;

// A refill here is about what reaches the service: the currency taken only when it is there, and the lives given.
class Results : public test::DroviqScreens {
 protected:
  Results() : DroviqScreens("EN", Balances::OnTheService) {}
  // A level of that many seconds, of which so many have passed.
  void PlayFor(float duration, float elapsed) {
    auto level = std::make_shared<LevelInfo_Droviq>();
    level->duration = duration;
    Service<DroviqGamePlayConfig>()->CurrentLevelInfo = level;
    Service<Timer>()->CurrentLevelTime = elapsed;
  }
  int ShownStars() {
    int shown = 0;
    for (const char* star : {"Stars/One", "Stars/Two", "Stars/Three"}) shown += IsVisible(star) ? 1 : 0;
    return shown;
  }
  static constexpr const char* kRefill = "GetMoreLivesPanel/Window/Refill";
  // The lives window is still open, and the lives and the currency are as they were.
  void ExpectNothingTaken(int lives, int currency) {
    Settle();
    EXPECT_EQ(Top(), "GetMoreLivesPanel");
    EXPECT_EQ(Stored(social::User::Lives()), lives);
    EXPECT_EQ(Stored(social::User::Currency()), currency);
  }
  // A tap on the refill closes the window with the lives at five and this much currency left.
  void RefillLeaving(int currency) {
    Tap(kRefill);
    RunUntil([&] { return Top().empty(); });
    EXPECT_EQ(Stored(social::User::Lives()), 5);
    EXPECT_EQ(Stored(social::User::Currency()), currency);
  }
};

TEST_F(Results, VictoryEarnsStarsByTheShareOfTimeLeftAndLeadsHomeOnceTheyAreShown) {
  const struct {
    float elapsed;
    std::string time;
    int stars;
  } cases[] = {{48, "01:12", 3}, {60, "01:00", 2}, {84, "00:36", 2}, {85, "00:35", 1}};
  for (const auto& c : cases) {
    PlayFor(120, c.elapsed);
    Open("VictoryPanel");
    Wait(1.5);
    EXPECT_EQ(TextOf("VictoryPanel/Window/Time/Label"), c.time);
    EXPECT_EQ(ShownStars(), c.stars) << c.elapsed;
    states.clear();
    Tap("VictoryPanel/Window/Continue");
    RunUntil([&] { return Top().empty(); });
    EXPECT_THAT(states, ElementsAre(GameState::Defreeze, GameState::BackToHome));
  }
}

// The window comes in showing the level's own time, cookies and streak: never the template's, for a moment before.
TEST_F(Results, AWonLevelsPanelComesInWithItsTimeCookiesAndStreak) {
  PlayFor(120, 48);
  Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount = 2;
  SetStored(PlayerDB_Droviq::winningStreak(), 7);
  Stack().PushAsync("VictoryPanel", false).Forget();
  RunUntil([&] { return !headless::Matches("VictoryPanel/Window").empty(); });
  EXPECT_NE(Top(), "VictoryPanel") << "the window is still coming in";
  EXPECT_EQ(TextOf("VictoryPanel/Window/Time/Label"), "01:12");
  EXPECT_EQ(TextOf("VictoryPanel/Window/Cookies/Count"), "x2");
  // The streak shows once its stored value is in, and not the grey no-streak look before.
  const auto streak = Find("VictoryPanel/Window/Streak")->Get<CanvasGroup>();
  EXPECT_TRUE(TextOf("VictoryPanel/Window/Streak/Count") == "x 7" || (streak && streak->Alpha() == 0));
  RunUntil([&] { return Top() == "VictoryPanel"; });
  EXPECT_EQ(TextOf("VictoryPanel/Window/Streak/Count"), "x 7");
}

// The failed level's window comes in with the boosters that the player's level has unlocked: no frame of it shows
// their locks.
TEST_F(Results, AFailedLevelsPanelComesInWithTheBoostersItsLevelUnlocked) {
  SetStored(PlayerDB_Droviq::level(), 13);
  Stack().PushAsync("LevelFailedPanel", false).Forget();
  int framesDrawn = 0;
  while (Top() != "LevelFailedPanel") {
    Frames(1);
    const auto windows = headless::Matches("LevelFailedPanel/Window");
    if (windows.empty()) continue;
    const Object& window = *windows.front().object;
    if (window.Get<CanvasGroup>()->Alpha() == 0) continue;
    ++framesDrawn;
    for (const std::string booster : {"Lightning", "ExtraTime"}) {
      EXPECT_TRUE(window.FindDeep(booster)->IsActiveInHierarchy()) << booster << " at frame " << framesDrawn;
      EXPECT_FALSE(window.FindDeep(booster + "Locked")->IsActiveInHierarchy())
          << booster << " at frame " << framesDrawn;
    }
  }
  EXPECT_GT(framesDrawn, 0) << "the window comes in over some frames";
}

// The stars are earned from where a line starts, and the clock's and the cookies' icons lead their counts, from the
// right in a language read that way.
TEST_F(Results, AWonLevelsStarsLightFromWhereALineStartsAndItsIconsLeadTheirCounts) {
  const auto middle = [&](const std::string& path) {
    return ScreenRect(*Find("VictoryPanel/Window/" + path)).Center().x;
  };
  Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount = 2;
  for (const char* language : {"EN", "AR"}) {
    const bool fromRight = language == std::string("AR");
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const auto& [elapsed, earned] : {std::pair{85.f, 1}, std::pair{60.f, 2}}) {
      PlayFor(120, elapsed);
      Open("VictoryPanel");
      Wait(1.5);
      // Where a line starts, each lit star stands before each unlit one.
      std::vector<float> lit, unlit;
      for (const std::string star : {"Stars/One", "Stars/Two", "Stars/Three"}) {
        const float x = middle(star + "Back");  // each star lies on its empty place
        (IsVisible(star) ? lit : unlit).push_back(fromRight ? -x : x);
      }
      ASSERT_EQ(std::ssize(lit), earned) << language;
      EXPECT_LT(std::ranges::max(lit), std::ranges::min(unlit)) << language << ", " << earned << " stars";
      EXPECT_EQ(middle("Time/Icon") > middle("Time/Label"), fromRight) << language;
      EXPECT_EQ(middle("Cookies/Icon") > middle("Cookies/Count"), fromRight) << language;
      Await(Stack().Pop(1));
      Settle();
    }
  }
}

TEST_F(Results, TheLoseListShowsTheStreakAtStakeAndHidesWhatThereIsNone) {
  for (const int streak : {0, 2}) {
    SetStored(PlayerDB_Droviq::winStreak(), streak);
    Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount = streak;
    Open("QuitLevelPopupPanel");
    EXPECT_FALSE(IsVisible("Page1/Rows/Heart"));
    EXPECT_EQ(IsVisible("Page1/Rows/Cookies"), streak > 0);
    EXPECT_EQ(TextOf("Page1/Rows/Star/Count"), "x1");
    const Ref<Object> page2 = Stack().TopPanel()->GetObject().FindDeep("Page2");
    EXPECT_EQ(page2->FindDeep("Lightning")->FindDeep("Count")->Get<Text>()->GetText(), "x" + std::to_string(streak));
    EXPECT_EQ(page2->FindDeep("Crown")->FindDeep("Count")->Get<Text>()->GetText(), streak > 0 ? "x2" : "x1");
    Await(Stack().Pop(1));
  }
}

TEST_F(Results, TheBoosterChoiceUnlocksByLevelGrowsTheStreakBarOnceAndStartsTheLevelWithTheTicks) {
  const struct {
    int level;
    bool lightning;
    bool extraTime;
  } cases[] = {{10, false, false}, {11, true, false}, {13, true, true}};
  for (const auto& c : cases) {
    Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = c.level, .winStreak = 0});
    EXPECT_EQ(IsVisible("Boosters/Lightning"), c.lightning) << c.level;
    EXPECT_EQ(IsVisible("Boosters/LightningLocked"), !c.lightning) << c.level;
    EXPECT_EQ(IsVisible("Boosters/ExtraTime"), c.extraTime) << c.level;
    EXPECT_FALSE(IsVisible("BoosterSelectPanel/Window/Streak"));
    Await(Stack().Pop(1));
  }

  PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
  player.latestWinStreak = 0;
  TakeSounds();
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = 1});
  EXPECT_TRUE(IsVisible("BoosterSelectPanel/Window/Streak"));
  EXPECT_EQ(player.latestWinStreak, 1);
  EXPECT_THAT(TakeSounds(), testing::Contains("LevelUp"));
  Await(Stack().Pop(1));
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = 1});
  EXPECT_THAT(TakeSounds(), testing::Not(testing::Contains("LevelUp")));

  SetStored(PlayerDB_Droviq::lightningInv(), 2);
  Tap("Boosters/Lightning");
  Settle();
  states.clear();
  Tap("BoosterSelectPanel/Window/Play");
  RunUntil([&] { return Top().empty(); });
  EXPECT_THAT(states, ElementsAre(GameState::BeforeStart, GameState::Start));
  EXPECT_TRUE(Service<GameDataManager_Droviq>()->InGamePlayData().useBoosterLightning);
  EXPECT_FALSE(Service<GameDataManager_Droviq>()->InGamePlayData().useBoosterExtraTime);
}

// The streak's bar grows away from its start towards the big crown of three wins, and reaches the crown of each step;
// in a language read from the right the crowns stand the other way round, and so does the bar.
TEST_F(Results, TheStreakBarGrowsFromTheSideTheLanguageIsReadFromToTheCrownOfEachStep) {
  PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
  const auto x = [&](const std::string& path) { return ScreenRect(*Find("BoosterSelectPanel/Window/Streak/" + path)); };
  for (const char* language : {"EN", "AR"}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    // The first step grows from an empty bar, the second is shown at once.
    for (const auto& [streak, seen, crown] : {std::tuple{1, 0, "Crown1"}, std::tuple{2, 2, "Crown2"}}) {
      player.latestWinStreak = seen;
      Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = streak});
      Wait(1);
      const Rect fill = x("Bar/Fill");
      const bool fromRight = x("Crown3").Center().x < x("Bar").Center().x;
      EXPECT_EQ(fromRight, language == std::string("AR"));
      const float start = fromRight ? fill.Max().x : fill.min.x;
      const float end = fromRight ? fill.min.x : fill.Max().x;
      EXPECT_LT(std::abs(end - x(crown).Center().x), 30) << language << ", streak " << streak;
      EXPECT_LT(std::abs(start - (fromRight ? x("Bar").Max().x : x("Bar").min.x)), 30) << language << ", " << streak;
      Await(Stack().Pop(1));
      Settle();
    }
  }
}

// The two boosters to take into a level come in the order of the level's booster bar: the lightning first, from the
// right in a language read that way, unlocked or not.
TEST_F(Results, TheBoostersToTakeInStandInReadingOrder) {
  for (const char* language : {"AR", "EN"}) {
    const bool fromRight = language == std::string("AR");
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const int level : {10, 13}) {
      SetStored(PlayerDB_Droviq::level(), level);
      const std::string lightning = level < 11 ? "Boosters/LightningLocked" : "Boosters/Lightning";
      const std::string extraTime = level < 13 ? "Boosters/ExtraTimeLocked" : "Boosters/ExtraTime";
      for (const std::string panel : {"BoosterSelectPanel", "LevelFailedPanel"}) {
        if (panel == "BoosterSelectPanel") {
          Open<BoosterSelectParameter>(panel, {.level = level, .winStreak = 0});
        } else {
          Open(panel);
        }
        const float first = ScreenRect(*Find(panel + "/Window/" + lightning)).Center().x;
        const float second = ScreenRect(*Find(panel + "/Window/" + extraTime)).Center().x;
        EXPECT_EQ(first > second, fromRight) << language << " " << panel << " at level " << level;
        Await(Stack().Pop(1));
        Settle();
      }
    }
  }
}

TEST_F(Results, APlayerWithoutALifeIsOfferedLivesInPlaceOfTheFailedPanel) {
  SetStored(social::User::Lives(), 1);
  Open("LevelFailedPanel");
  EXPECT_FALSE(IsVisible("LevelFailedPanel/Window/Lives"));
  Await(Stack().Pop(1));

  SetStored(social::User::Lives(), 0);
  Open("LevelFailedPanel");
  Tap("LevelFailedPanel/Window/Lives");
  Wait(1);
  EXPECT_EQ(Top(), "OutOfLivesPanel");
  EXPECT_EQ(Stack().Count(), 1);
  states.clear();
  Tap("OutOfLivesPanel/Window/Close");
  RunUntil([&] { return Top().empty(); });
  EXPECT_THAT(states, ElementsAre(GameState::BackToHome));
}

// The service takes the price only when the currency is there, and the lives then fill up to five.
TEST_F(Results, ARefillIsPaidOnlyWithCurrencyThatIsThereAndFillsTheLivesToFive) {
  SetStored(social::User::Lives(), 2);
  SetStored(social::User::Currency(), 899);
  Open("GetMoreLivesPanel");
  Tap(kRefill);
  ExpectNothingTaken(2, 899);

  SetStored(social::User::Currency(), 905);
  RefillLeaving(5);
}

// Full lives are not sold: the refill waits, greyed, until a life is gone, and takes nothing before.
TEST_F(Results, ARefillIsNotSoldToAPlayerWhoseLivesAreFull) {
  SetStored(social::User::Lives(), 5);
  SetStored(social::User::Currency(), 1000);
  Open("GetMoreLivesPanel");
  Settle();
  Shot("FullLives");
  EXPECT_FALSE(headless::IsTappable(*Find(kRefill)));
  TryTap(kRefill);
  ExpectNothingTaken(5, 1000);

  SetStored(social::User::Lives(), 4);
  RefillLeaving(100);
}

// The lives may come back full after the panel last showed them, as when another device refills them: a tap on the
// refill then still takes nothing and leaves the window open.
TEST_F(Results, ARefillTappedAfterTheLivesCameBackFullTakesNothing) {
  SetStored(social::User::Lives(), 4);
  SetStored(social::User::Currency(), 1000);
  Open("GetMoreLivesPanel");
  const Ref<Object> refill = Find(kRefill);
  ASSERT_TRUE(headless::IsTappable(*refill));
  SetStored(social::User::Lives(), 5);
  // The button as the panel left it before it heard of the fifth life.
  refill->Get<Button>()->SetInteractable(true);
  Tap(kRefill);
  ExpectNothingTaken(5, 1000);
}

// A refill bought on a device that is behind raises the lives to five and lowers none: lives that the service holds
// past five, given meanwhile on another device, stay, where the refill set them back to five.
TEST_F(Results, ARefillBoughtOfflineLowersNoLivesGivenMeanwhileOnAnotherDevice) {
  SetStored(social::User::Lives(), 2);
  SetStored(social::User::Currency(), 1000);
  Open("GetMoreLivesPanel");
  Settle();
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Settle();
  service->Set(social::User::Lives().GetPath().ToString(), 7);
  Tap(kRefill);
  RunUntil([&] { return Top().empty(); });
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  EXPECT_EQ(Stored(social::User::Lives()), 7);
  EXPECT_EQ(Stored(social::User::Currency()), 100);
}

// An ad gives a life only while one is missing: with full lives it is not offered (its grey stand-in shows, and takes
// no tap), and it fills the lives up to five, never past them.
TEST_F(Results, AnAdGivesALifeOnlyWhileOneIsMissing) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  Frames(2);
  ASSERT_TRUE(Screens::CanShowInterstitial());
  constexpr const char* kAd = "GetMoreLivesPanel/Window/Ad";
  SetStored(social::User::Lives(), 5);
  Open("GetMoreLivesPanel");
  EXPECT_FALSE(IsVisible(kAd));
  EXPECT_TRUE(IsVisible("GetMoreLivesPanel/Window/AdGrey"));
  EXPECT_FALSE(headless::IsTappable(*Find("GetMoreLivesPanel/Window/AdGrey"))) << "the grey ad takes no tap";

  SetStored(social::User::Lives(), 4);
  ASSERT_TRUE(IsVisible(kAd));
  Tap(kAd);
  RunUntil([&] { return Stored(social::User::Lives()) == 5; }, 20);
  Wait(1);
  EXPECT_EQ(Stored(social::User::Lives()), 5);
  EXPECT_FALSE(IsVisible(kAd));
}

// An ad for a life counts in the day it is watched: the first of a day that began while the window stood open starts
// the day's count again, as the in-level offer's does, where it was added to the earlier day's views.
TEST_F(Results, AnAdForALifeCountsInTheDayItIsWatched) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  Frames(2);
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  const struct {
    const char* opened;
    std::int64_t stampedAgo;  // when the count was stamped, as the ad is tapped
    int counted;
  } cases[] = {{"today", 0, 3}, {"the day before", kDay, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
    const std::int64_t now = Screens::NowMillis();
    player.latestRewardVideoDate = now;
    player.rewardAdViewTime.Set(2);
    SetStored(social::User::Lives(), 4);
    Open("GetMoreLivesPanel");
    player.latestRewardVideoDate = now - c.stampedAgo;
    Tap("GetMoreLivesPanel/Window/Ad");
    RunUntil([&] { return Stored(social::User::Lives()) == 5; }, 20);
    EXPECT_EQ(player.rewardAdViewTime.Get(), c.counted);
    EXPECT_GE(player.latestRewardVideoDate, now);
    Await(Stack().Pop(1));
    Settle();
  }
}

// A pre-level booster watched for is given only from the game's reward level on; below it the ad is not shown and
// nothing is given, and the offer stays open either way.
TEST_F(Results, APreLevelBoosterForAnAdIsGivenOnlyFromTheRewardLevel) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  Frames(2);
  Service<GameDataManager_Droviq>()->GameData.ShowRewardLevel = 5;
  const struct {
    int level;
    int given;
  } cases[] = {{4, 0}, {5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SetStored(PlayerDB_Droviq::level(), c.level);
    SetStored(PlayerDB_Droviq::lightningInv(), 0);
    Open<BoosterInputParameter>("BoosterPurchasePanel", {.Cost = 190,
                                                         .ItemCount = 3,
                                                         .ItemName = "SUPER LIGHTNING",
                                                         .IconName = "SuperLightning",
                                                         .Type = BoosterType::Lightning});
    ASSERT_TRUE(IsVisible("BoosterPurchasePanel/Window/Ad"));
    Tap("BoosterPurchasePanel/Window/Ad");
    RunUntil([&] { return Stored(PlayerDB_Droviq::lightningInv()) == c.given; }, 20);
    Wait(5);
    EXPECT_EQ(Stored(PlayerDB_Droviq::lightningInv()), c.given);
    EXPECT_EQ(Top(), "BoosterPurchasePanel");
    Await(Stack().Pop(1));
    Settle();
  }
}

// With no answer from the service the refill is there at once, and a quit before the answer loses neither the price
// nor the lives: both reach the service once, and the lives stay at five.
TEST_F(Results, ARefillWithoutALinkIsGivenAtOnceAndSurvivesAQuitBeforeItsAnswer) {
  SetStored(social::User::Lives(), 4);
  SetStored(social::User::Currency(), 1000);
  Open("GetMoreLivesPanel");
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Stall);
  Tap("GetMoreLivesPanel/Window/Refill");
  RunUntil([&] { return Top().empty(); });
  EXPECT_EQ(Stored(social::User::Lives()), 5);
  EXPECT_EQ(service->Get(fmt::format("users/{}/currency", me.id)), 1000) << "not yet answered";

  // The client dies with its queue on disk, and the next one finds it there.
  me.connection = Connect("me");
  EXPECT_EQ(Stored(social::User::Lives()), 5);
  EXPECT_EQ(Stored(social::User::Currency()), 100);
}

// A pre-level booster shows its stock, offers a pack when there is none, ticks on a tap, and while an unlimited period
// runs shows only what is left of it, on its pill.
TEST_F(Results, ABoosterToggleShowsItsStockOrAnOfferAndOnlyTheCountdownWhileUnlimited) {
  SetStored(PlayerDB_Droviq::lightningInv(), 0);
  SetStored(social::User::Currency(), 190);
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 13, .winStreak = 0});
  EXPECT_TRUE(IsVisible("Lightning/More"));
  EXPECT_FALSE(IsVisible("Lightning/Count"));
  Tap("Boosters/Lightning");
  RunUntil([&] { return Top() == "BoosterPurchasePanel"; });
  Tap("BoosterPurchasePanel/Window/Buy");
  RunUntil([&] { return Top() == "BoosterSelectPanel"; });
  Settle();
  // The pack reaches the toggle through its stock, without a tap.
  EXPECT_EQ(Stored(PlayerDB_Droviq::lightningInv()), 3);
  EXPECT_FALSE(IsVisible("Lightning/More"));
  EXPECT_EQ(TextOf("Lightning/Count"), "3");
  Tap("Boosters/Lightning");
  Settle();
  EXPECT_TRUE(IsVisible("Lightning/Check"));
  EXPECT_FALSE(IsVisible("Lightning/Count"));
  Tap("Boosters/Lightning");
  Settle();
  EXPECT_FALSE(IsVisible("Lightning/Check"));
  EXPECT_EQ(TextOf("Lightning/Count"), "3");

  SetStored(PlayerDB_Droviq::extraTimeInv(), 2);
  Await(social::SetValueWithLvAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime(),
                                    Screens::NowMillis() + 90 * 60 * 1000));
  Settle();
  EXPECT_TRUE(IsVisible("ExtraTime/CountDown"));
  EXPECT_TRUE(IsVisible("ExtraTime/CountDownBack"));
  EXPECT_EQ(TextOf("ExtraTime/CountDown").substr(0, 3), "1:2");
  EXPECT_FALSE(IsVisible("ExtraTime/Count"));
  EXPECT_FALSE(IsVisible("ExtraTime/More"));
  Shot("UnlimitedExtraTime");
  Await(social::SetValueWithLvAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime(), Screens::NowMillis() - 1));
  Settle();
  EXPECT_FALSE(IsVisible("ExtraTime/CountDown"));
  EXPECT_FALSE(IsVisible("ExtraTime/CountDownBack"));
  EXPECT_EQ(TextOf("ExtraTime/Count"), "2");
}

// A booster ticked while its unlimited period runs, on a panel opened during it, is unticked face and all when the
// period ends, and its badge reads the stock: where the face stayed green as if taken in, and the badge, never
// written while the period ran, read 0.
TEST_F(Results, ABoosterWhosePeriodEndsWhileItShowsIsUntickedAndReadsItsStock) {
  SetStored(PlayerDB_Droviq::extraTimeInv(), 2);
  Await(social::SetValueWithLvAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime(),
                                    Screens::NowMillis() + 90 * 60 * 1000));
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 13, .winStreak = 0});
  const auto face = [&] { return Find("Boosters/ExtraTime")->Get<Image>()->GetSprite().Name(); };
  Tap("Boosters/ExtraTime");
  Settle();
  ASSERT_TRUE(IsVisible("ExtraTime/Check"));
  ASSERT_EQ(face(), "button_round_green");
  Await(social::SetValueWithLvAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime(), Screens::NowMillis() - 1));
  Settle();
  EXPECT_FALSE(IsVisible("ExtraTime/Check"));
  EXPECT_EQ(face(), "button_round_blue");
  EXPECT_EQ(TextOf("ExtraTime/Count"), "2");
  Shot("UnlimitedExtraTimeEnded");
}

// A ticked booster whose last one is spent elsewhere, as on another device, is no longer ticked: play then takes in
// no booster that the stock cannot pay for, and a tap offers the pack, as on any booster without stock.
TEST_F(Results, ATickedBoosterWhoseStockRunsOutIsNoLongerTakenIn) {
  SetStored(PlayerDB_Droviq::lightningInv(), 1);
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 13, .winStreak = 0});
  Tap("Boosters/Lightning");
  Settle();
  ASSERT_TRUE(IsVisible("Lightning/Check"));
  SetStored(PlayerDB_Droviq::lightningInv(), 0);
  EXPECT_FALSE(IsVisible("Lightning/Check"));
  EXPECT_TRUE(IsVisible("Lightning/More"));
  Tap("BoosterSelectPanel/Window/Play");
  RunUntil([&] { return Top().empty(); });
  EXPECT_FALSE(Service<GameDataManager_Droviq>()->InGamePlayData().useBoosterLightning);
}

// The streak's bar shows the streak there is: a step shown last that lies above it, as after a streak lost on another
// device or in a damaged record, gives way to it at once, without the sound, and the next step grows from there.
TEST_F(Results, TheStreakBarShowsTheStreakWhenTheStepShownLastLiesAboveIt) {
  PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
  const auto shownThirds = [&] {
    const float bar = Find("BoosterSelectPanel/Window/Streak/Bar/Fill")->Size().x;
    const float track = Find("BoosterSelectPanel/Window/Streak/Bar/Fill")->Parent()->Size().x;
    return std::round(3 * bar / track);
  };
  const struct {
    int seen;
    int streak;
  } cases[] = {{2, 1}, {7, 2}};
  for (const auto& c : cases) {
    player.latestWinStreak = c.seen;
    TakeSounds();
    Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = c.streak});
    Wait(1);
    EXPECT_EQ(shownThirds(), c.streak) << c.seen;
    EXPECT_THAT(TakeSounds(), testing::Not(testing::Contains("LevelUp"))) << c.seen;
    EXPECT_EQ(player.latestWinStreak, c.streak) << c.seen;
    Await(Stack().Pop(1));
  }
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = 3});
  EXPECT_THAT(TakeSounds(), testing::Contains("LevelUp"));
  Wait(1);
  EXPECT_EQ(shownThirds(), 3);
}

// A damaged count of lives far below zero still shows the panel, and the bank's button offers what the bank holds and
// gives it.
TEST_F(Results, LivesFarBelowZeroAreShownAndTheBankStillFillsThem) {
  constexpr int kLeast = std::numeric_limits<int>::min();
  SetStored(social::User::Lives(), kLeast);
  SetStored(social::User::LivesBankCnt(), 3);
  Open("GetMoreLivesPanel");
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Heart/Count"), "-2147483648");
  ASSERT_TRUE(IsVisible("GetMoreLivesPanel/Window/Bank"));
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Bank/Count"), "3");
  Tap("GetMoreLivesPanel/Window/Bank");
  RunUntil([&] { return Top().empty(); });
  EXPECT_EQ(Stored(social::User::Lives()), kLeast + 3);
  EXPECT_EQ(Stored(social::User::LivesBankCnt()), 0);
}

// The lives held in memory, so that a spend can wait for its answer while the player goes on.
class LivesMeanwhile : public test::DroviqScreens {
 protected:
  void LeaveTheGame() {
    game->Destroy();
    game = nullptr;
    Droviq_QuoteHelper::ClearInstance();
  }
};

// Out of lives at a level, the player pays for a refill or fills up from the bank, and, before that is decided, closes
// the pop-up (which goes home) or leaves the game. What was paid for is the player's, and no level starts: neither
// under the home screen nor in a visit that has gone.
TEST_F(LivesMeanwhile, ARefillOrABankFillDecidedAfterThePopUpWentStartsNoLevel) {
  const struct {
    std::string button;
    bool leaves;  // the game, else the pop-up closes
  } cases[] = {{"Refill", false}, {"Refill", true}, {"Bank", false}, {"Bank", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button + (c.leaves ? " leaving the game" : " closing"));
    if (!game) {
      game = Instantiate("ScreensTestGame", {}, "droviq");
      Await(game->FindDeep("Texts")->Get<services::LocalizationDictionary>()->LoadAsync("EN"));
      Service<SpriteCenter_Droviq>()->Init();
    }
    SetStored(social::User::Lives(), 0);
    SetStored(social::User::Currency(), 1000);
    SetStored(social::User::LivesBankCnt(), 3);
    progress->spent.clear();
    progress->given.clear();
    Publish(GameState::Failure);
    Open("OutOfLivesPanel");
    ASSERT_TRUE(IsVisible("OutOfLivesPanel/Window/" + c.button));
    const auto goOn = [&] {
      if (c.leaves) {
        LeaveTheGame();
      } else {
        Tap("OutOfLivesPanel/Window/Close");
      }
    };
    if (c.button == "Refill") {
      progress->spendDelayMs = 1000;
      Tap("OutOfLivesPanel/Window/Refill");
      goOn();
    } else {
      progress->beforeRead = [&] {
        progress->beforeRead = nullptr;
        goOn();
      };
      Tap("OutOfLivesPanel/Window/Bank");
    }
    Wait(2);
    progress->spendDelayMs = 0;
    if (c.button == "Refill") {
      EXPECT_EQ(progress->spent.size(), 1u);
      EXPECT_EQ(progress->given.size(), 1u);
    } else if (!c.leaves) {
      EXPECT_EQ(Stored(social::User::LivesBankCnt()), 3) << "nothing is taken from the bank";
    }
    EXPECT_EQ(CurrentGameState(), c.leaves ? GameState::BeforeStart : GameState::BackToHome);
    if (game) EXPECT_EQ(Top(), "");
  }
}

// Out of lives at a level, the player taps the refill and the bank one after the other, the second before the first
// is decided. Only the first fills the lives: a refill paid for takes nothing from the bank, a bank fill is not paid
// for, and the level starts again once.
TEST_F(LivesMeanwhile, ARefillAndABankFillTappedTogetherFillTheLivesOnce) {
  for (const std::string first : {"Refill", "Bank"}) {
    SCOPED_TRACE(first + " first");
    SetStored(social::User::Lives(), 0);
    SetStored(social::User::Currency(), 1000);
    SetStored(social::User::LivesBankCnt(), 3);
    progress->spent.clear();
    Publish(GameState::Failure);
    Open("OutOfLivesPanel");
    if (first == "Refill") {
      progress->spendDelayMs = 1000;
      Tap("OutOfLivesPanel/Window/Refill");
      Tap("OutOfLivesPanel/Window/Bank");
    } else {
      progress->beforeRead = [&] {
        progress->beforeRead = nullptr;
        progress->spendDelayMs = 1000;
        Tap("OutOfLivesPanel/Window/Refill");
      };
      Tap("OutOfLivesPanel/Window/Bank");
    }
    Wait(2);
    progress->spendDelayMs = 0;
    EXPECT_EQ(progress->spent.size(), first == "Refill" ? 1u : 0u);
    EXPECT_EQ(Stored(social::User::LivesBankCnt()), first == "Refill" ? 3 : 0);
    // No level is laid out here, so the one restart says that it falls back to the first level.
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("cannot be played")));
    EXPECT_EQ(Top(), "");
  }
}

}  // namespace
}  // namespace zembrel::minigames::droviq
