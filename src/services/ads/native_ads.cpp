/*
 * Wraps the platform's native ad and places it over a rectangle of the scene. Glimmad creates the
 * adapter in Init and forwards calls to it; the placeholder turns its screen rectangle into whole
 * pixels and tracks whether it has shown the ad.
 */
#include "services/ads/native_ads.h"

#include "engine/canvas/camera.h"
#include "engine/core/log.h"
#include "platform/ads/house_ads.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(Glimmad);
ZEMBREL_COMPONENT(NativeAdPlaceHolder);

void Glimmad::Describe(Fields<Glimmad>& f) {
  f.Add(FIELD(nativeAdKey));
  f.Add(FIELD(nativeManualAdKey));
}

void Glimmad::Init(const std::string& adKey, bool isManual) {
  LogInfo("Initialising the native ad");
  // The old ad's view is destroyed before its adapter is replaced.
  if (adapter) adapter->Destroy();
  adapter = std::make_unique<platform::HouseNativeAd>();
  const std::string& configuredKey = isManual ? nativeManualAdKey : nativeAdKey;
  adapter->Init(adKey.empty() ? configuredKey : adKey, isManual);
}

INativeAd& Glimmad::Adapter() const {
  if (!adapter) throw InvalidOperation("The native ad has not been initialised");
  return *adapter;
}

void NativeAdPlaceHolder::Init(Ref<INativeAd> ad) {
  nativeAd = ad;
  Show();
}

void NativeAdPlaceHolder::Show() {
  if (!nativeAd->IsReady()) return;
  // The trip through world units may leave a whole number a hair short of itself.
  constexpr float kRoundingSlack = 0.01f;
  const Rect area = ScreenRect(GetObject());
  const Vec2Int corner(area.min + kRoundingSlack);
  const Vec2Int size(area.size + kRoundingSlack);
  // The y axis is flipped: on a screen 1920 high, a 300 high area at 100 from the bottom gets y
  // 1520.
  nativeAd->Show(corner.x, static_cast<int>(kScreenSize.y) - size.y - corner.y, size.x, size.y);
  isShow = true;
}

void NativeAdPlaceHolder::Hide() {
  // The flag is cleared as it is read, so destruction after a Hide does not close the ad again.
  if (std::exchange(isShow, false) && nativeAd) nativeAd->Close();
}

}  // namespace zembrel::services
