#pragma once

#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/core/math.h"

namespace zembrel::platform {

enum class AdFormat { Interstitial, Rewarded, Banner };

enum class BannerPosition {
  TopLeft,
  TopCenter,
  TopRight,
  Centered,
  CenterLeft,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

constexpr std::string_view EnumNames(BannerPosition) {
  return "TopLeft TopCenter TopRight Centered CenterLeft CenterRight BottomLeft BottomCenter BottomRight";
}

struct AdRevenue {
  AdFormat format = AdFormat::Interstitial;
  std::string unitId;
  double dollars = 0;
};

// What happens to the full-screen ads of one format, whatever their unit.
struct FullScreenAdEvents {
  Subject<> loaded;
  Subject<> loadFailed;
  Subject<> displayFailed;
  Subject<> receivedReward;
  Subject<> hidden;
};

// A source of ads. To use another than the house ads, `Provide<IAdMediation>` it before the scene starts.
class IAdMediation {
 public:
  struct Credentials {
    std::string sdkKey;
    bool hasUserConsent = true;
    bool doNotSell = true;
  };

  virtual ~IAdMediation() = default;

  // The name under which its revenue is reported.
  virtual std::string Name() const = 0;
  // Loads may be asked for before this.
  virtual Task<> Initialize(Credentials credentials) = 0;
  virtual void SetVerboseLogging(bool verbose) = 0;
  virtual void SetTestDevices(const std::vector<std::string>& advertisingIds) = 0;
  virtual void ShowMediationDebugger() = 0;
  // Whether its full-screen ads can be shown only with a network connection.
  virtual bool NeedsNetwork() const = 0;

  // Interstitials and rewarded ads. The outcome of a load or a show arrives through Events.
  virtual void Load(AdFormat format, const std::string& unitId) = 0;
  virtual bool IsReady(AdFormat format, const std::string& unitId) const = 0;
  virtual void Show(AdFormat format, const std::string& unitId) = 0;

  virtual void CreateBanner(const std::string& unitId, BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& unitId) = 0;
  virtual void HideBanner(const std::string& unitId) = 0;
  virtual void DestroyBanner(const std::string& unitId) = 0;
  virtual void MoveBanner(const std::string& unitId, BannerPosition position) = 0;
  // The banner's top left corner, from the top left of the screen.
  virtual void MoveBanner(const std::string& unitId, Vec2 corner) = 0;
  virtual void SetBannerWidth(const std::string& unitId, float width) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unitId, Color color) = 0;
  // In density-independent pixels.
  virtual float AdaptiveBannerHeight() const = 0;

  FullScreenAdEvents& Events(AdFormat format) { return format == AdFormat::Rewarded ? rewarded : interstitial; }

  Subject<AdRevenue> revenuePaid;

 private:
  FullScreenAdEvents interstitial;
  FullScreenAdEvents rewarded;
};

// This run's source of ads.
IAdMediation& AdMediation();

}  // namespace zembrel::platform
