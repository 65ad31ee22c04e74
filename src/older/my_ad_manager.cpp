/*
 * Stands between the game and the ad SDK, with a test panel, a native-ad slot and a focus handler
 * beside it. Init looks up the SDK and creates the ads; until then, or when no SDK is found, their
 * handles are null and count as not ready. With ads switched off, interstitial and reward requests
 * answer true without showing one, so that callers carry on as after a finished ad, while banners
 * stay hidden. Loading runs unawaited, so readiness is asked at the time of each request.
 */
#include "older/my_ad_manager.h"

#include <limits>

#include "engine/async/wait.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "frame/ui_frame.h"
#include "older/older_state.h"
#include "older/scope.h"
#include "services/ads/mediation_ad_sdk.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "ui/ui_stack.h"

namespace zembrel::older {
namespace {

constexpr const char* kAdBreakPanel = "AdBreakPanel";
constexpr int kNativeReloadStepMs = 2000;

// Empty when the world has no such stack, so callers test it before pushing.
Ref<ui::UIStack> GameStack() { return World::Current().FindComponent<ui::UIStack>(); }

std::string_view TrueFalse(bool value) { return value ? "True" : "False"; }

// Counted by the boot's logger, reached by its name.
void CountAdBreak() { roads::CallStatic("ZembrelAssembly", "BackgroundToForegroundADLogger", "Inc"); }

// How the host fills a native-ad slot's row: `Shared<SlotRow>()`.
struct SlotRow {
  NativeADCrossPromoteSwitcher::RowFiller fill;
};

}  // namespace

services::BannerPosition MyAdManager::BannerPositionFor(int pos) {
  using P = services::BannerPosition;
  constexpr P kKeypad[] = {P::TopLeft,     P::TopCenter,  P::TopRight,     P::CenterLeft, P::Centered,
                           P::CenterRight, P::BottomLeft, P::BottomCenter, P::BottomRight};
  // Positions run from 1 at the top left to 9 at the bottom right, row by row: 8 reads kKeypad[7],
  // the bottom centre. Numbers outside that range give the centre.
  return pos >= 1 && pos <= 9 ? kKeypad[pos - 1] : P::Centered;
}

bool MyAdManager::AdsOn() const { return Shared<roads::StartScene>().useAd; }

void MyAdManager::Init() {
  // A launch starts with a full count, so that its first request reaches the ad, also when the remote interval comes
  // after the ads were set up.
  interIdx = std::numeric_limits<int>::max() - 1;
  if (!AdsOn()) return;
  const Ref<services::MediationAdSdk> factory = World::Current().FindComponent<services::MediationAdSdk>();
  // The handles stay null here, so with ads on the readiness checks answer false.
  if (!factory) return;
  nativeAd = World::Current().FindComponent<services::Glimmad>();
  LogInfo("=========Native ad is null:{}=========", TrueFalse(!nativeAd));
  // Init cannot wait for the SDK; the ads are created right away, and IsReady tells later whether
  // one can be shown.
  factory->InitAsync().Forget();
  if (nativeAd) {
    nativeAd->Init({}, true);
    LogInfo("============After Native AD Init============");
  }
  bannerAd = factory->CreateBannerAd();
  bannerAd->InitAsync().Forget();
  interAd = factory->CreateInterstitialAd();
  interAd->InitAsync().Forget();
  LogInfo("========================");
  rewardAd = factory->CreateRewardAd();
  rewardAd->InitAsync().Forget();
}

bool MyAdManager::CanShowBannerAd() const { return bannerAd && bannerAd->IsReady(); }

Task<> MyAdManager::ShowBannerAd(int pos) {
  if (!CanShowBannerAd()) co_return;
  // Comes before the test for a banner already showing, so a second call with another position
  // still moves it.
  bannerAd->UpdatePosition(BannerPositionFor(pos));
  if (!AdsOn() || isShowingBannerAd) co_return;
  co_await bannerAd->ShowAsync();
  // Set once the show has finished; if it throws, the flag stays false and a later call tries
  // again.
  isShowingBannerAd = true;
}

void MyAdManager::HideBannerAd() {
  isShowingBannerAd = false;
  if (bannerAd) bannerAd->Hide();
}

bool MyAdManager::CanShowInterstitialAd() const { return !AdsOn() || (interAd && interAd->IsReady()); }

Task<bool> MyAdManager::ShowInterstitialAd(bool ignoreInterval) {
  // With an interval of 3, counting from 0, two requests are only counted and the third goes on to
  // the ad. The start value set in Init is one below the int maximum, so the first increment
  // reaches the maximum without overflowing.
  if (!ignoreInterval) {
    // A request that is only counted answers as if the ad had run.
    if (++interIdx < State().interADInterval) co_return true;
    // Reset before the readiness check, so a due request starts a new count even when no ad is
    // ready.
    interIdx = 0;
  }
  if (!CanShowInterstitialAd()) co_return false;
  // Must come before the show: with ads off the check above passes although interAd may be null.
  if (!AdsOn()) co_return true;
  co_return co_await interAd->ShowAsync();
}

bool MyAdManager::CanShowRewardAd() const { return !AdsOn() || (rewardAd && rewardAd->IsReady()); }

Task<bool> MyAdManager::ShowRewardAd() {
  if (!CanShowRewardAd()) co_return false;
  // Grants the reward without an ad, and keeps a null rewardAd from being used below.
  if (!AdsOn()) co_return true;
  co_return co_await rewardAd->ShowAsync();
}

void MyAdManager::CloseNativeAD() {
  if (nativeAd) nativeAd->Close();
}

void MyAdManager::DestroyNativeAD() {
  if (!nativeAd) return;
  nativeAd->Close();
  // Closing takes effect now, while the reload runs on by itself: destroyed after 2 seconds,
  // loaded again after 4. The Ref is passed by value, so the coroutine holds its own.
  ReloadNativeAd(nativeAd).Forget();
}

Task<> MyAdManager::ReloadNativeAd(Ref<services::Glimmad> ad) {
  co_await DelayMs(kNativeReloadStepMs);
  ad->Destroy();
  co_await DelayMs(kNativeReloadStepMs);
  ad->Load();
}

ZEMBREL_COMPONENT(AdTest);

void AdTest::Describe(Fields<AdTest>& f) {
  f.Base<frame::UiGroup>().Add(FIELD(info)).Add(FIELD(btnCanBanner)).Add(FIELD(btnBanner)).Add(FIELD(btnHideBanner));
  f.Add(FIELD(btnCanInter)).Add(FIELD(btnInter)).Add(FIELD(btnCanReward)).Add(FIELD(btnReward)).Add(FIELD(btnBack));
}

void AdTest::Tell(const std::string& text) { info->SetText(text); }

void AdTest::Init() {
  UiGroup::Init();
  MyAdManager& ads = MyAdManager::Its();
  // Captured by copy in the click handlers, because this local is gone by the time a button is
  // pressed.
  const auto answer = [](bool value) { return std::string(value ? "True" : "False"); };
  btnCanBanner->click = [this, &ads, answer] { Tell("banner就绪？ " + answer(ads.CanShowBannerAd())); };
  btnBanner->click = [&ads] { ads.ShowBannerAd(kBannerAtBottom).Forget(); };
  btnHideBanner->click = [&ads] { ads.HideBannerAd(); };
  btnCanInter->click = [this, &ads, answer] { Tell("inter就绪？ " + answer(ads.CanShowInterstitialAd())); };
  btnInter->click = [this] { ShowInter().Forget(); };
  btnCanReward->click = [this, &ads, answer] { Tell("reward就绪？ " + answer(ads.CanShowRewardAd())); };
  btnReward->click = [this] { ShowReward().Forget(); };
  btnBack->click = [] { frame::UiFrame::Pop(1); };
}

Task<> AdTest::ShowInter() {
  // Passing true skips the interval, so the button tries the ad itself and leaves the game's count
  // as it was.
  const bool shown = co_await MyAdManager::Its().ShowInterstitialAd(true);
  Tell(std::string("inter结果:") + (shown ? "True" : "False"));
}

Task<> AdTest::ShowReward() {
  const bool earned = co_await MyAdManager::Its().ShowRewardAd();
  Tell(std::string("reward结果:") + (earned ? "True" : "False"));
}

ZEMBREL_COMPONENT(NativeADCrossPromoteSwitcher);

void NativeADCrossPromoteSwitcher::Describe(Fields<NativeADCrossPromoteSwitcher>& f) { f.Add(FIELD(crossPromoteItem)); }

// Returns a reference so that the host can assign its filler. Until it does, the filler is empty
// and the row is shown unfilled.
NativeADCrossPromoteSwitcher::RowFiller& NativeADCrossPromoteSwitcher::FillRow() { return Shared<SlotRow>().fill; }

void NativeADCrossPromoteSwitcher::Init(Ref<services::INativeAd> nativeAd, Ref<Object> rect) {
  Ref<services::NativeAdPlaceHolder> holder =
      rect ? rect->Get<services::NativeAdPlaceHolder>() : Ref<services::NativeAdPlaceHolder>();
  if (!nativeAd || !nativeAd->IsReady()) {
    // An ad that showed here before gives its place to the row.
    if (holder) holder->Hide();
    if (!crossPromoteItem) return;
    crossPromoteItem->SetActive(true);
    const int sisterGame = Shared<Random>().Index(kSisterGames);
    if (const RowFiller& fill = FillRow()) fill(*crossPromoteItem, sisterGame);
    return;
  }
  if (crossPromoteItem) crossPromoteItem->SetActive(false);
  if (!rect) return;
  // Reuses a holder found on the rect, so that repeated calls do not add a second one.
  if (!holder) holder = rect->Add<services::NativeAdPlaceHolder>();
  holder->Init(nativeAd);
}

ZEMBREL_COMPONENT(FocusAD);

void FocusAD::OnFocus(bool focused) {
  if (!focused) return;
  const bool can = MyAdManager::Its().CanShowInterstitialAd();
  LogInfo("$$$$$$$$$$ {}", TrueFalse(can));
  // The older build alone has no game panel stack, so no ad break.
  const Ref<ui::UIStack> stack = GameStack();
  if (!can || !stack) return;
  // Pushed without waiting, so the break is counted at once and not when the panel is up.
  stack->PushAsync(kAdBreakPanel, false).Forget();
  CountAdBreak();
}

void FocusAD::OnUpdate() {
  if (!Shared<roads::StartScene>().useDebug || !Shared<Input>().WasKeyPressed("t")) return;
  const bool can = MyAdManager::Its().CanShowInterstitialAd();
  LogError("寄！");
  LogError("{}", TrueFalse(can));
  LogError("{}", TrueFalse(CanToHome()));
  // The same panel as on focus, but opened by a key in debug and not counted as an ad break.
  if (const Ref<ui::UIStack> stack = GameStack(); can && stack) stack->PushAsync(kAdBreakPanel, true).Forget();
}

}  // namespace zembrel::older
