#include "platform/analytics/attribution.h"

#include <map>

#include "engine/core/shared.h"
#include "platform/analytics/event_log.h"

namespace zembrel::platform {
namespace {

struct Instances {
  std::map<std::string, Attribution, std::less<>> byKey;
};

}  // namespace

Attribution& Attribution::Instance(const std::string& appKey) {
  auto& byKey = Shared<Instances>().byKey;
  return byKey.try_emplace(appKey, appKey).first->second;
}

// The key stays out of the event, which is written to the data folder as it stands.
void Attribution::Connect() const {
  Shared<EventLog>().Track("attribution_connect", {{"optedIn", optedIn ? "true" : "false"},
                                                   {"store", store == AppStore::Platform ? "platform" : "unknown"}});
}

}  // namespace zembrel::platform
