#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zembrel::platform {

// What the player has allowed or the law asks for. All off unless set.
struct AnalyticsPrivacy {
  bool gdprArea = false;
  bool adPersonalization = false;
  bool adUserData = false;
  bool report2G = false;
  bool coppa = false;
  bool kidsApp = false;

  bool operator==(const AnalyticsPrivacy&) const = default;
};

struct AnalyticsConfig {
  // Called on the main thread: 0, or the code of what failed, and what the install is attributed to.
  using OnAttribution = std::function<void(int error, const std::map<std::string, std::string>& attribution)>;
  using OnInitCompleted = std::function<void(int code)>;

  bool debugModel = false;
  bool logging = false;
  AnalyticsPrivacy privacy;
  // How long to wait for the platform's tracking authorisation before the first report.
  int authorizationWaitSeconds = 120;
  OnAttribution onAttribution;
  OnInitCompleted onInitCompleted;
};

enum class RemoteConfigMerge { Default };

struct AnalyticsRemoteConfig {
  bool enabled = false;
  RemoteConfigMerge merge = RemoteConfigMerge::Default;
  std::map<std::string, std::string> customProperties;
};

struct AdImpression {
  std::string adNetwork;
  std::string mediation;
  std::string adAppId;
  std::string adId;
  int adType = 0;
  double eCPM = 0;
  std::string currency;
  bool rendered = false;
  std::map<std::string, std::string> customProperties;
  std::optional<std::string> checkId;
};

// Stands in for the analytics service: `Shared<Analytics>()`. It keeps the app key and the latest impression in
// memory, records the start and each impression in the `EventLog` without the key, and sends nothing anywhere.
class Analytics {
 public:
  // What the next `Init` answers through the attribution callback.
  struct Conditions {
    int attributionError = 0;
  } conditions;

  void PreInit(std::string appKey) { preInitKey = std::move(appKey); }
  // Calls back at once: init completed, then the attribution.
  void Init(std::string appKey, AnalyticsConfig config, std::optional<AnalyticsRemoteConfig> remoteConfig = {});
  // The device's id.
  std::string DistinctId() const;
  void Track(AdImpression impression);

  const std::string& PreInitKey() const { return preInitKey; }
  const std::string& AppKey() const { return appKey; }
  const AnalyticsConfig& Config() const { return config; }
  const std::optional<AnalyticsRemoteConfig>& RemoteConfig() const { return remoteConfig; }
  const std::optional<AdImpression>& LastImpression() const { return lastImpression; }

 private:
  std::string preInitKey;
  std::string appKey;
  AnalyticsConfig config;
  std::optional<AnalyticsRemoteConfig> remoteConfig;
  std::optional<AdImpression> lastImpression;
};

}  // namespace zembrel::platform
