/*
 * Keeps what the game passes to analytics and answers Init's callbacks before it returns, with the
 * attribution result set in `conditions`. The start and each impression also go to the shared
 * EventLog, whose properties are all text, so flags and numbers are converted first.
 */
#include "platform/analytics/analytics.h"

#include <fmt/format.h>

#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "platform/analytics/event_log.h"

namespace zembrel::platform {
namespace {

std::string ToText(bool value) { return value ? "true" : "false"; }

}  // namespace

// The key stays out of the events, which are written to the data folder as they stand.
void Analytics::Init(std::string key, AnalyticsConfig with, std::optional<AnalyticsRemoteConfig> remote) {
  appKey = std::move(key);
  config = std::move(with);
  remoteConfig = std::move(remote);
  Shared<EventLog>().Track("analytics_start", {{"debug", ToText(config.debugModel)},
                                               {"remoteConfig", ToText(remoteConfig && remoteConfig->enabled)},
                                               {"authorizationWait", fmt::to_string(config.authorizationWaitSeconds)}});
  // By now the members are set, so the callback can read them through the accessors. Calling an
  // empty `std::function` would throw, hence the test.
  if (config.onInitCompleted) config.onInitCompleted(0);
  // Read after `onInitCompleted`, so an error set by that callback still counts. With an error the
  // attribution map stays empty.
  const int error = conditions.attributionError;
  std::map<std::string, std::string> attribution;
  if (error == 0) attribution["status"] = "organic";
  if (config.onAttribution) config.onAttribution(error, attribution);
}

std::string Analytics::DistinctId() const { return Shared<Device>().UniqueId(); }

void Analytics::Track(AdImpression impression) {
  Shared<EventLog>().Track("ad_impression", {{"adNetwork", impression.adNetwork},
                                             {"mediation", impression.mediation},
                                             {"adId", impression.adId},
                                             {"adType", fmt::to_string(impression.adType)},
                                             {"eCPM", fmt::to_string(impression.eCPM)},
                                             {"currency", impression.currency},
                                             {"rendered", ToText(impression.rendered)}});
  // Moved last, because the event above still needs the strings. The stored copy also has the
  // fields that the event leaves out, such as `checkId`.
  lastImpression = std::move(impression);
}

}  // namespace zembrel::platform
