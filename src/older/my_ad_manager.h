#pragma once

#include <functional>
#include <memory>

#include "engine/canvas/text.h"
#include "engine/scene/component.h"
#include "frame/buttons.h"
#include "frame/life_cycle.h"
#include "frame/ui_frame.h"
#include "services/ads/ads.h"
#include "services/ads/native_ads.h"

namespace zembrel::older {

// The keypad digit of the bottom middle, where the play screen's banner stands.
inline constexpr int kBannerAtBottom = 8;

// The older build's one way to its ads: a banner at a keypad position, interstitials let through one request in
// the remote switch `interADInterval`, rewarded ads. With ads switched off every readiness but the banner's is true and
// every show answers true at once, so revives and rewards go on as if an ad had run; without the game's ad factory in
// the scene (the older build alone) there are no ads, and the answers are false.
class MyAdManager : public frame::Singleton<MyAdManager> {
 public:
  // Which banner position a keypad digit means; any other digit centres it.
  static services::BannerPosition BannerPositionFor(int pos);

  bool CanShowBannerAd() const;
  Task<> ShowBannerAd(int pos);
  void HideBannerAd();
  bool CanShowInterstitialAd() const;
  Task<bool> ShowInterstitialAd(bool ignoreInterval);
  bool CanShowRewardAd() const;
  Task<bool> ShowRewardAd();
  // Hides the native ad; destroying it also loads the next one, two seconds and two seconds on, in the background.
  void CloseNativeAD();
  void DestroyNativeAD();
  // Whether a native ad has loaded, so that a screen has one to give its room to.
  bool IsNativeAdReady() const { return nativeAd && nativeAd->IsReady(); }

 protected:
  void Init() override;
  void RefreshSingleton() override {}

 private:
  bool AdsOn() const;
  Task<> ReloadNativeAd(Ref<services::Glimmad> ad);

  int interIdx = 0;
  std::shared_ptr<services::IInterstitialAd> interAd;
  std::shared_ptr<services::IBannerAd> bannerAd;
  std::shared_ptr<services::IRewardAd> rewardAd;
  bool isShowingBannerAd = false;
  Ref<services::Glimmad> nativeAd;
};

// A developer's screen with a button for each question and show of the ads, a line that tells the answer, and a way
// back to the screen it was opened over.
class AdTest : public frame::UiGroup {
 public:
  static void Describe(Fields<AdTest>& f);

 protected:
  void Init() override;
  void Refresh() override {}

 private:
  Task<> ShowInter();
  Task<> ShowReward();
  void Tell(const std::string& text);

  Ref<Text> info;
  Ref<frame::UiBtn> btnCanBanner, btnBanner, btnHideBanner, btnCanInter, btnInter, btnCanReward, btnReward;
  Ref<frame::UiBtn> btnBack;
};

// The native ad's slot: the ad over the slot's rectangle while one is loaded, and otherwise, in its place, a row that
// promotes one of the three sister games, drawn at random (0, 1 or 2, in the order of the sister games' file).
//
// Fields: crossPromoteItem (the row). The older build knows no sister games: the host fills the row (`FillRow`), and
// without a host the row shows as it stands.
class NativeADCrossPromoteSwitcher : public Component {
 public:
  static void Describe(Fields<NativeADCrossPromoteSwitcher>& f);
  static constexpr int kSisterGames = 3;
  using RowFiller = std::function<void(Object& row, int sisterGame)>;
  // This run's filler, which the host sets as it starts; empty until then.
  static RowFiller& FillRow();

  void Init(Ref<services::INativeAd> nativeAd, Ref<Object> rect);

 private:
  Ref<Object> crossPromoteItem;
};

// Offers the ad break each time the game comes back to the front, on the game's panel stack.
class FocusAD : public Component {
 public:
  static void Describe(Fields<FocusAD>& f) {}

 protected:
  void OnFocus(bool focused) override;
  void OnUpdate() override;
};

}  // namespace zembrel::older
