#include <gtest/gtest.h>

#include "older/my_ad_manager.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

class OlderAds : public test::EngineTest {
 protected:
  bool Interstitial(bool ignoreInterval) { return Await(MyAdManager::Its().ShowInterstitialAd(ignoreInterval)); }
};

TEST_F(OlderAds, OneRequestInTheIntervalReachesTheAdAndTheOthersAnswerAsIfItHadRun) {
  // Ads on, but no ad factory in the scene: every ad that is reached fails.
  Shared<roads::StartScene>().useAd = true;
  MyAdManager& ads = MyAdManager::Its();
  ASSERT_EQ(ads.interADInterval, 3);
  EXPECT_FALSE(ads.CanShowInterstitialAd());
  const bool answers[] = {false, true, true, false, true, true, false};
  for (size_t request = 0; request < std::size(answers); ++request) {
    EXPECT_EQ(Interstitial(false), answers[request]) << "request " << request + 1;
  }
  EXPECT_FALSE(Interstitial(true));  // Past the count, straight to the ad.
  EXPECT_FALSE(Await(ads.ShowRewardAd()));
  EXPECT_FALSE(ads.CanShowBannerAd());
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

}  // namespace
}  // namespace zembrel::older
