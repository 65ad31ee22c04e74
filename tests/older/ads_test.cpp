#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/world.h"
#include "frame/global.h"
#include "frame/ui_frame.h"
#include "headless/screen.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

class OlderAds : public test::EngineTest {
 protected:
  bool Interstitial(bool ignoreInterval) { return Await(MyAdManager::Its().ShowInterstitialAd(ignoreInterval)); }

  // The older start scene with the house ads, run until its start screen shows.
  void StartWithAds() {
    Build(R"(<Object name="Older">
      <MainCamera name="Main Camera"/>
      <Object name="GameManager"><GameManager/></Object>
      <Object name="Canvas"><Canvas/><CanvasGroup/><UIStack/></Object>
      <Object name="FrameThings"/>
      <boot.PanelLoading name="PanelLoading"/>
      <Object name="Ads">
        <MediationAdSdk interstitialAdUnitId="house-interstitial" rewardedAdUnitId="house-rewarded"
                        bannerAdUnitId="house-banner"/>
        <Glimmad nativeAdKey="house-native" nativeManualAdKey="house-native-manual"/>
      </Object>
      <Object name="Start">
        <boot.AotConst/>
        <boot.SceneDefault useStreaming="true" useSelfOnly="true" useAd="true" frameThingsParent="FrameThings"
                           frameConf="frame/FrameConf.json"/>
        <boot.Starter loadingPanel="PanelLoading"/>
      </Object>
    </Object>)");
    RunUntil([this] { return !frame::UiFrame::UiStack().empty() && IsVisible("Classic"); });
  }
};

TEST_F(OlderAds, OneRequestInTheSwitchsIntervalReachesTheAdAndTheOthersAnswerAsIfItHadRun) {
  const struct {
    int interval;
    std::vector<bool> answers;
  } cases[] = {
      {3, {false, true, true, false, true, true, false}},
      {2, {false, true, false, true, false}},
      {1, {false, false, false}},
      {0, {false, false, false}},  // The older build's own value: every request reaches the ad.
  };
  for (const auto& c : cases) {
    RestartWorld();  // Each launch starts with a full count.
    // Ads on, but no ad factory in the scene: every ad that is reached fails.
    Shared<roads::StartScene>().useAd = true;
    State().interADInterval = c.interval;
    MyAdManager& ads = MyAdManager::Its();
    EXPECT_FALSE(ads.CanShowInterstitialAd());
    for (size_t request = 0; request < c.answers.size(); ++request) {
      EXPECT_EQ(Interstitial(false), c.answers[request]) << "interval " << c.interval << ", request " << request + 1;
    }
    EXPECT_FALSE(Interstitial(true));  // Past the count, straight to the ad.
    EXPECT_FALSE(Await(ads.ShowRewardAd()));
    EXPECT_FALSE(ads.CanShowBannerAd());
  }

  // The remote interval may come after the ads were set up: the launch's first request still reaches the ad.
  RestartWorld();
  Shared<roads::StartScene>().useAd = true;
  State().interADInterval = 0;
  MyAdManager::Its();
  State().interADInterval = 3;
  for (const bool answer : {false, true, true, false}) EXPECT_EQ(Interstitial(false), answer);
}

TEST_F(OlderAds, WithAdsOffEveryAdButTheBannerAnswersAtOnce) {
  Shared<roads::StartScene>().useAd = false;
  MyAdManager& ads = MyAdManager::Its();
  EXPECT_TRUE(ads.CanShowInterstitialAd());
  EXPECT_TRUE(ads.CanShowRewardAd());
  EXPECT_FALSE(ads.CanShowBannerAd());
  for (int request = 0; request < 4; ++request) EXPECT_TRUE(Interstitial(false));
  EXPECT_TRUE(Await(ads.ShowRewardAd()));

  using P = services::BannerPosition;
  const struct {
    int pos;
    P position;
  } positions[] = {{1, P::TopLeft},     {5, P::Centered}, {8, P::BottomCenter},
                   {9, P::BottomRight}, {0, P::Centered}, {12, P::Centered}};
  for (const auto& p : positions) EXPECT_EQ(MyAdManager::BannerPositionFor(p.pos), p.position) << p.pos;
}

TEST_F(OlderAds, ADestroyedNativeAdLoadsAgainFourSecondsLater) {
  Shared<roads::StartScene>().useAd = true;
  Build(R"(<Object name="Ads">
    <MediationAdSdk interstitialAdUnitId="house-interstitial" rewardedAdUnitId="house-rewarded"
                    bannerAdUnitId="house-banner"/>
    <Glimmad nativeAdKey="house-native" nativeManualAdKey="house-native-manual"/>
  </Object>)");
  MyAdManager& ads = MyAdManager::Its();
  const Ref<services::Glimmad> native = Find("Ads")->Get<services::Glimmad>();
  ASSERT_TRUE(native->IsReady());  // Set up with the manual key when the ads are.
  ads.CloseNativeAD();
  EXPECT_TRUE(native->IsReady());  // Closed, not gone.
  ads.DestroyNativeAD();
  Wait(1.9);
  EXPECT_TRUE(native->IsReady());
  Wait(0.2);
  EXPECT_FALSE(native->IsReady());
  Wait(2);
  EXPECT_TRUE(native->IsReady());
}

// The start screen sets the ads up as it is made, so that they have loaded by the time the first game asks for one.
TEST_F(OlderAds, TheStartScreenSetsTheAdsUpAsItIsMade) {
  State().firstPlay = false;
  State().classicPlayCount = 6;  // Past the Home rule: the start screen shows its buttons.
  std::vector<std::string> lines;
  const LogListener listener([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
  StartWithAds();
  ASSERT_TRUE(MyAdManager::Exists());
  EXPECT_TRUE(Find("Ads")->Get<services::Glimmad>()->IsReady());
  EXPECT_TRUE(MyAdManager::Its().CanShowBannerAd());
  const auto at = [&lines](std::string_view text) { return std::ranges::find(lines, text) - lines.begin(); };
  EXPECT_LT(at("=========Native ad is null:False========="), at("============After Native AD Init============"));
  EXPECT_LT(at("============After Native AD Init============"), at("========================"));
  EXPECT_LT(at("========================"), std::ssize(lines));
}

// A classic result, of either layout, keeps the room of a native ad above its titles only while one has loaded to take
// it: destroyed, and until it has loaded again, the titles rise into it.
TEST_F(OlderAds, TheClassicResultKeepsANativeAdsRoomOnlyWhileOneHasLoaded) {
  State().firstPlay = false;
  State().classicPlayCount = 6;  // Past the Home rule.
  State().NativeADSwitch = 1;
  StartWithAds();
  const Ref<services::Glimmad> native = Find("Ads")->Get<services::Glimmad>();
  for (const bool loaded : {true, false}) {
    if (!loaded) native->Destroy();
    ASSERT_EQ(native->IsReady(), loaded);
    const float rise = loaded ? 0 : 300;
    for (const bool gameOver : {true, false}) {
      frame::Global::Its().ToPool(GlobalKeys::ToGameOver, gameOver);
      frame::Global::Its().ToPool(GlobalKeys::NormalScore, 100);
      frame::UiFrame::Push("PanelClassicOver", true);
      Frames(1);
      const auto y = [this](const std::string& path) {
        return Find("PanelClassicOver")->Find(path)->LocalPosition().y;
      };
      if (gameOver) {
        EXPECT_EQ(y("GameOver/Title"), 420 + rise) << loaded;
      } else {
        EXPECT_EQ(y("BestScore/BestScoreAnimation/Caption"), -720 + rise) << loaded;
        EXPECT_EQ(y("BestScore/BestScoreAnimation/Value"), -900 + rise) << loaded;
      }
      frame::UiFrame::Pop(1);
      Frames(1);
    }
  }
}

TEST_F(OlderAds, TheAdTestScreenAsksAndShowsEachKind) {
  State().firstPlay = false;
  Build(R"(<scene-older name="Older"/>)");
  RunUntil([] { return !frame::UiFrame::UiStack().empty(); });
  Shared<roads::StartScene>().useAd = false;  // Every answer but the banner's is yes.
  const std::vector<Ref<Object>> under = frame::UiFrame::UiStack();
  frame::UiFrame::Push("AdTest");
  const struct {
    std::string button;
    std::string answer;
  } taps[] = {{"CanBanner", "banner就绪？ False"},
              {"CanInter", "inter就绪？ True"},
              {"Inter", "inter结果:True"},
              {"CanReward", "reward就绪？ True"},
              {"Reward", "reward结果:True"}};
  for (const auto& t : taps) {
    Tap("AdTest/Buttons/" + t.button);
    RunUntil([&] { return TextOf("AdTest/Info") == t.answer; });
  }
  if (const char* folder = std::getenv("ZEMBREL_SHOTS"))
    headless::SaveScreenshot(fmt::format("{}/older-ad-test.png", folder));
  Tap("AdTest/Back");
  RunUntil([&] { return frame::UiFrame::UiStack() == under; });
  EXPECT_TRUE(frame::UiFrame::UiStack().back()->IsActiveInHierarchy()) << "the screen it was opened over is back";
}

TEST_F(OlderAds, TheFocusWatcherLogsWhatItFindsOnReturnAndOnTheDebugKey) {
  Shared<roads::StartScene>().useAd = false;  // An interstitial is always ready.
  Shared<roads::StartScene>().useDebug = true;
  Build(R"(<Object name="Focus"><older.FocusAD/></Object>)");
  std::vector<std::pair<LogLevel, std::string>> lines;
  const LogListener listener([&lines](LogLevel level, std::string_view line) { lines.emplace_back(level, line); });
  World::Current().SetFocused(false);
  World::Current().SetFocused(true);
  PressKey("t");
  Wait(0.1);
  const auto has = [&lines](LogLevel level, std::string_view text) {
    return std::ranges::any_of(lines, [&](const auto& line) { return line.first == level && line.second == text; });
  };
  EXPECT_TRUE(has(LogLevel::Info, "$$$$$$$$$$ True"));
  EXPECT_TRUE(has(LogLevel::Error, "寄！"));
  EXPECT_TRUE(has(LogLevel::Error, "True"));   // the interstitial is ready
  EXPECT_TRUE(has(LogLevel::Error, "False"));  // a first player has no way home yet
}

// The native ad's slot shows the ad over its rectangle while one is loaded, and in its place, while none is, a row that
// its host fills with one of the three sister games, each as likely.
TEST_F(OlderAds, TheNativeAdSlotShowsTheAdWhileOneIsLoadedAndElseASisterGame) {
  Shared<Random>().Seed(7);
  Build(R"(<Object name="Older">
    <Object name="Ads"><Glimmad nativeAdKey="house-native" nativeManualAdKey="house-native-manual"/></Object>
    <Object name="Slot" size="600 300">
      <older.NativeADCrossPromoteSwitcher crossPromoteItem="Row"/>
      <Object name="Row" active="false"/>
    </Object>
  </Object>)");
  const Ref<services::Glimmad> native = Find("Ads")->Get<services::Glimmad>();
  const Ref<Object> slot = Find("Slot");
  NativeADCrossPromoteSwitcher& switcher = *slot->Get<NativeADCrossPromoteSwitcher>();
  const Ref<Object> row = slot->Child(0);
  std::map<int, int> promoted;
  NativeADCrossPromoteSwitcher::FillRow() = [&](Object& filled, int sisterGame) {
    EXPECT_EQ(&filled, row.Get());
    EXPECT_TRUE(filled.IsActiveInHierarchy());
    ++promoted[sisterGame];
  };

  ASSERT_FALSE(native->IsReady());
  for (int shown = 0; shown < 60; ++shown) {
    switcher.Init(native, slot);
    ASSERT_TRUE(row->IsActiveInHierarchy());
  }
  EXPECT_THAT(promoted, testing::ElementsAre(testing::Pair(0, testing::Gt(10)), testing::Pair(1, testing::Gt(10)),
                                             testing::Pair(2, testing::Gt(10))));
  EXPECT_FALSE(IsVisible("HouseNativeAd"));

  native->Init({}, true);
  switcher.Init(native, slot);
  Frames();
  EXPECT_FALSE(row->IsActiveInHierarchy());
  EXPECT_TRUE(IsVisible("HouseNativeAd"));
  EXPECT_EQ(promoted[0] + promoted[1] + promoted[2], 60);  // a loaded ad fills no row

  // Gone again (destroyed to load the next): the row takes the slot back, and the ad's view goes.
  native->Destroy();
  switcher.Init(native, slot);
  Frames();
  EXPECT_TRUE(row->IsActiveInHierarchy());
  EXPECT_FALSE(IsVisible("HouseNativeAd"));
}

}  // namespace
}  // namespace zembrel::older
