/*
 * Serves the game's own ads through the mediation interface, with outcomes that `conditions` can
 * change. A full-screen ad goes from Empty through Loading to Loaded, and a show empties it again,
 * so each show needs its own load. The banner's setters store their value and leave it to
 * RefreshBanner to apply it, so they work before ShowBanner as well as after. The native ad keeps
 * its colours in the same way, but has its own loaded flag and shares only the `ready` condition
 * with the rest.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>
#include <cctype>

#include <fmt/ranges.h>

#include "engine/async/tween.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene.h"
#include "engine/view/view.h"
#include "platform/ads/house_ad_view.h"

namespace zembrel::platform {
namespace {

constexpr float kBannerHeightDp = 50;
constexpr Vec2 kTopLeft{0, 1};

Vec2 AnchorOf(BannerPosition position) {
  // Indexed by the enum's value, so the order must be that of BannerPosition: BottomCenter is 7
  // and gives (0.5, 0). A position added to the enum needs its anchor at the same place here.
  static const Vec2 kAnchors[] = {{0, 1},    {0.5f, 1}, {1, 1},    {0.5f, 0.5f}, {0, 0.5f},
                                  {1, 0.5f}, {0, 0},    {0.5f, 0}, {1, 0}};
  return kAnchors[static_cast<int>(position)];
}

// Turns a corner measured downwards into a rectangle measured upwards: on a screen 1000 high, a
// corner at y = 100 with a height of 200 gives a bottom edge at 700.
Rect FromTopLeft(Vec2 corner, Vec2 size) { return {{corner.x, kScreenSize.y - corner.y - size.y}, size}; }

std::string_view NameOf(AdFormat format) {
  constexpr std::string_view kNames[] = {"interstitial", "rewarded ad", "banner"};
  return kNames[static_cast<int>(format)];
}

// The form in which devices report their advertising identifier: 8-4-4-4-12 hexadecimal digits.
bool IsAdvertisingId(std::string_view id) {
  constexpr std::size_t kLength = 36;
  constexpr std::size_t kHyphens[] = {8, 13, 18, 23};
  if (id.size() != kLength) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool hyphen = std::ranges::find(kHyphens, i) != std::end(kHyphens);
    // The cast matters because `isxdigit` is undefined for negative values, which a plain char may
    // hold outside ASCII.
    if (hyphen ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

void Dismiss(Ref<HouseAdView>& view) {
  if (view) view->GetObject().Destroy();
  // Emptied so that the next show opens a new view instead of using the destroyed one.
  view = {};
}

}  // namespace

IAdMediation& AdMediation() {
  IAdMediation* provided = FindShared<IAdMediation>();
  return provided ? *provided : Shared<HouseAds>();
}

void HouseAds::SetTestDevices(const std::vector<std::string>& advertisingIds) {
  testDevices.clear();
  for (const std::string& id : advertisingIds) {
    if (IsAdvertisingId(id)) {
      testDevices.push_back(id);
    } else {
      LogWarning(
          "House ads: test device \"{}\" is not an advertising identifier (8-4-4-4-12 hexadecimal digits); "
          "left out, fix it in the ad settings",
          id);
    }
  }
}

void HouseAds::ShowMediationDebugger() {
  // Readiness ignores the unit, so an empty one will do. Both read false while a full-screen ad is
  // showing.
  LogInfo("House ads: interstitial ready {}, rewarded ready {}", IsReady(AdFormat::Interstitial, ""),
          IsReady(AdFormat::Rewarded, ""));
  LogInfo("House ads: test devices {}", testDevices.empty() ? "none" : fmt::format("{}", fmt::join(testDevices, ", ")));
  LogInfo("House ads: verbose logging {}", verboseLogging ? "on" : "off");
}

void HouseAds::Load(AdFormat format, const std::string& unitId) {
  // A load asked for while one is under way, or while an ad waits to be shown, is dropped without
  // an event. Banners have no entry in `states`, so `at` throws for them.
  if (states.at(format) == State::Empty) FinishLoad(format, unitId).Forget();
}

// The unit is taken by value, because the coroutine goes on after Load has returned and the
// caller's string may be gone.
Task<> HouseAds::FinishLoad(AdFormat format, std::string unitId) {
  Verbose("House ads: loading {} {}", NameOf(format), unitId);
  states[format] = State::Loading;
  co_await NextFrame();
  // Set before the event goes out, so that a `loadFailed` handler that calls Load again finds
  // Empty and is not turned away.
  states[format] = conditions.failLoads ? State::Empty : State::Loaded;
  if (conditions.failLoads) {
    Verbose("House ads: {} {} failed to load", NameOf(format), unitId);
    Events(format).loadFailed.Emit();
  } else {
    Verbose("House ads: {} {} ready", NameOf(format), unitId);
    Events(format).loaded.Emit();
  }
}

bool HouseAds::IsReady(AdFormat format, const std::string&) const {
  return conditions.ready && !isShowing && states.at(format) == State::Loaded;
}

void HouseAds::Show(AdFormat format, const std::string& unitId) {
  // Asked before the state is emptied, since IsReady wants it Loaded.
  const bool canShow = IsReady(format, unitId) && !conditions.failDisplays;
  // Even a show that fails uses up the load, so the caller must load again after `displayFailed`.
  states.at(format) = State::Empty;
  if (!canShow) {
    Verbose("House ads: {} {} failed to display", NameOf(format), unitId);
    return Events(format).displayFailed.Emit();
  }
  RunFullScreenAd(format, unitId).Forget();
}

Task<> HouseAds::RunFullScreenAd(AdFormat format, std::string unitId) {
  Ref<HouseAdView> view = HouseAdView::Open("HouseFullScreenAd");
  // Kept so that a game that was already slowed or paused gets its own scale back rather than 1.
  const float timeScale = Time::Scale();
  isShowing = true;
  Time::SetScale(0);
  Verbose("House ads: showing {} {}", NameOf(format), unitId);
  PayFor(format, unitId);

  const auto fill = [bar = view->progress](float amount) { bar->SetFillAmount(amount); };
  // The tween must be unscaled: at a time scale of 0 a scaled one would never end. The bar fills
  // evenly, so it is half full after 1 of the 2 seconds.
  co_await TweenValue(view, 0.0f, 1.0f, kFullScreenSeconds, fill).SetEase(Ease::Linear).SetUnscaled();

  Dismiss(view);
  Time::SetScale(timeScale);
  // The view, the time scale and this flag are put back before the events, so handlers run in game
  // time and may show another loaded ad.
  isShowing = false;
  // The reward comes before `hidden`, so whoever waits for `hidden` knows by then whether there
  // was one.
  if (format == AdFormat::Rewarded && conditions.grantReward) {
    Verbose("House ads: {} {} rewarded", NameOf(format), unitId);
    Events(format).receivedReward.Emit();
  }
  Verbose("House ads: {} {} closed", NameOf(format), unitId);
  Events(format).hidden.Emit();
}

void HouseAds::PayFor(AdFormat format, const std::string& unitId) {
  Verbose("House ads: {} {} paid {} dollars", NameOf(format), unitId, conditions.revenue);
  // Emitted even when the revenue is 0, so listeners hear of each ad shown.
  revenuePaid.Emit({format, unitId, conditions.revenue});
}

void HouseAds::ShowBanner(const std::string& unitId) {
  // A second call while the banner is open changes nothing and is not paid again.
  if (banner || !conditions.ready) return;
  banner = HouseAdView::Open("HouseBanner");
  RefreshBanner();
  Verbose("House ads: showing {} {}", NameOf(AdFormat::Banner), unitId);
  PayFor(AdFormat::Banner, unitId);
}

void HouseAds::HideBanner(const std::string& unitId) {
  if (banner) Verbose("House ads: {} {} closed", NameOf(AdFormat::Banner), unitId);
  Dismiss(banner);
}

void HouseAds::MoveBanner(const std::string&, BannerPosition position) {
  bannerAnchor = AnchorOf(position);
  // RefreshBanner prefers a corner to an anchor, so an old corner would override the new position.
  bannerCorner.reset();
  RefreshBanner();
}

void HouseAds::MoveBanner(const std::string&, Vec2 corner) {
  bannerCorner = corner;
  RefreshBanner();
}

void HouseAds::SetBannerWidth(const std::string&, float width) {
  bannerWidth = width;
  RefreshBanner();
}

void HouseAds::SetBannerBackgroundColor(const std::string&, Color color) {
  bannerColor = color;
  RefreshBanner();
}

float HouseAds::AdaptiveBannerHeight() const { return kBannerHeightDp; }

void HouseAds::RefreshBanner() {
  if (!banner) return;
  // Held against its anchor or the top left corner, so that it keeps there when the screen changes shape.
  const Vec2 size(bannerWidth.value_or(banner->GetObject().Size().x), kBannerHeight);
  if (bannerCorner) {
    // The corner counts downwards and the offset upwards, hence the sign: corner (20, 30) becomes
    // offset (20, -30) from the top left.
    banner->SetArea(kTopLeft, Vec2(bannerCorner->x, -bannerCorner->y), size);
  } else {
    banner->SetArea(bannerAnchor, Vec2(0), size);
  }
  if (bannerColor) banner->background->SetColor(*bannerColor);
}

void HouseNativeAd::Show(int x, int y, int width, int height) {
  if (!IsReady()) return;
  // An open view is reused, so calling Show again just moves and resizes the ad.
  if (!view) view = HouseAdView::Open("HouseNativeAd");
  view->SetArea(FromTopLeft(Vec2(x, y), Vec2(width, height)));
  ApplyColors();
}

void HouseNativeAd::Close() { Dismiss(view); }

void HouseNativeAd::Destroy() {
  Close();
  // The colours are kept, so the ad has them again after another Load and Show.
  isLoaded = false;
}

bool HouseNativeAd::IsReady() const { return isLoaded && Shared<HouseAds>().conditions.ready; }

void HouseNativeAd::SetNativeTitleColor(Color color) {
  titleColor = color;
  ApplyColors();
}

void HouseNativeAd::SetNativeContentColor(Color color) {
  contentColor = color;
  ApplyColors();
}

void HouseNativeAd::ApplyColors() {
  // Show calls this too, because a newly opened view has its template's colours.
  if (view && titleColor) view->title->SetColor(*titleColor);
  if (view && contentColor) view->body->SetColor(*contentColor);
}

}  // namespace zembrel::platform
