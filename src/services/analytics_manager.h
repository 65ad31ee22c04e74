#pragma once

#include <string>

#include "engine/scene/component.h"

namespace zembrel::services {

enum class ADType { Reward = 1, Inter = 3, Banner = 5, Native = 8 };

// Starts analytics and reports the revenue of every ad impression to it.
class AnalyticsManager : public Component {
 public:
  static void Describe(Fields<AnalyticsManager>& f);

  virtual void InitSDK();
  void ReportMediationAd(ADType type, const std::string& unitId, double eCPM);
  // "1.8@unit": the eCPM of a native ad, and its unit.
  void OnNativeAdRevenueCallback(const std::string& message);
  // Writes the events now, and logs once they are in the file.
  void ReportNow();

 private:
  void OnFirstFrame() override;

  bool autoInit = false;
  bool useRcConfig = false;
  std::string appAndroidKey;
  std::string appIOSKey;  // for the other mobile platform's builds; this one does not read it
  int attAuthorizationWaitingInterval = 120;
  bool debugMode = false;
  std::string appkey;  // the key in use, once InitSDK has set it
};

// Connects attribution at start-up and whenever the game comes back from the background.
class AttributionManager : public Component {
 public:
  static void Describe(Fields<AttributionManager>& f);

  void Init() { AttributionConnect().Forget(); }
  const std::string& GetAppKey() const { return androidAppKey; }

 private:
  void OnPause(bool paused) override;
  Task<> AttributionConnect();

  std::string androidAppKey;
  std::string iosAppKey;  // for the other mobile platform's builds; this one does not read it
};

}  // namespace zembrel::services
