#pragma once

#include <map>
#include <optional>

#include "engine/core/log.h"
#include "platform/ads/ad_mediation.h"
#include "platform/ads/native_ad.h"

namespace zembrel::platform {

class HouseAdView;

// The built-in source of ads, for the game's own modes: `Shared<HouseAds>()`. It needs no network and has one ad of
// each format, whatever the unit. A full-screen ad suspends game time and closes by itself. With verbose logging on,
// each load, show, close, reward, display failure and payment is logged, with its format and unit.
class HouseAds final : public IAdMediation {
 public:
  static constexpr float kFullScreenSeconds = 2;
  static constexpr float kBannerHeight = 150;

  // For tests.
  struct Conditions {
    bool ready = true;
    bool failLoads = false;
    bool failDisplays = false;
    bool grantReward = true;
    bool needsNetwork = false;
    double revenue = 0;
  };
  Conditions conditions;

  std::string Name() const override { return "house"; }
  Task<> Initialize(Credentials) override { return {}; }
  void SetVerboseLogging(bool verbose) override { verboseLogging = verbose; }
  // Keeps the advertising identifiers (8-4-4-4-12 hexadecimal digits) in place of those kept before; any other is
  // logged and left out.
  void SetTestDevices(const std::vector<std::string>& advertisingIds) override;
  // Logs which ads are ready, the test devices and whether verbose logging is on.
  void ShowMediationDebugger() override;
  bool NeedsNetwork() const override { return conditions.needsNetwork; }

  void Load(AdFormat format, const std::string& unitId) override;
  bool IsReady(AdFormat format, const std::string& unitId) const override;
  void Show(AdFormat format, const std::string& unitId) override;

  void CreateBanner(const std::string& unitId, BannerPosition position) override { MoveBanner(unitId, position); }
  void ShowBanner(const std::string& unitId) override;
  void HideBanner(const std::string& unitId) override;
  void DestroyBanner(const std::string& unitId) override { HideBanner(unitId); }
  void MoveBanner(const std::string& unitId, BannerPosition position) override;
  void MoveBanner(const std::string& unitId, Vec2 corner) override;
  void SetBannerWidth(const std::string& unitId, float width) override;
  void SetBannerBackgroundColor(const std::string& unitId, Color color) override;
  float AdaptiveBannerHeight() const override;

 private:
  enum class State { Empty, Loading, Loaded };

  Task<> FinishLoad(AdFormat format, std::string unitId);
  Task<> RunFullScreenAd(AdFormat format, std::string unitId);
  void PayFor(AdFormat format, const std::string& unitId);
  void RefreshBanner();
  template <class... Args>
  void Verbose(fmt::format_string<Args...> format, Args&&... args) const {
    if (verboseLogging) LogInfo(format, std::forward<Args>(args)...);
  }

  std::map<AdFormat, State> states{{AdFormat::Interstitial, State::Empty}, {AdFormat::Rewarded, State::Empty}};
  bool isShowing = false;
  Ref<HouseAdView> banner;
  Vec2 bannerAnchor{0.5f, 0};
  std::optional<Vec2> bannerCorner;
  std::optional<float> bannerWidth;
  std::optional<Color> bannerColor;
  bool verboseLogging = false;
  std::vector<std::string> testDevices;
};

// A house ad in the native slot. It is ready from Init until Destroy.
class HouseNativeAd final : public INativeAd {
 public:
  void Init(const std::string&, bool) override { Load(); }
  void Show(int x, int y, int width, int height) override;
  void Close() override;
  void Destroy() override;
  void Load() override { isLoaded = true; }
  bool IsReady() const override;
  void SetNativeTitleColor(Color color) override;
  void SetNativeContentColor(Color color) override;

 private:
  void ApplyColors();

  bool isLoaded = false;
  Ref<HouseAdView> view;
  std::optional<Color> titleColor;
  std::optional<Color> contentColor;
};

}  // namespace zembrel::platform
