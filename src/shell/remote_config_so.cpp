/*
 * Fetches the operator's switches at start-up and copies them into the save record.
 * InitRemoteConfig gives the client its defaults, waits a limited time for the service, activates
 * what arrived and then caches a number for each listed key. Value and CopyTo read that cache, not
 * the client, so the switches stay the same until InitRemoteConfig runs again.
 */
#include "shell/remote_config_so.h"

#include "engine/scene/scene.h"
#include "platform/database.h"
#include "shell/save/save_record.h"

namespace zembrel::shell {
namespace {

constexpr float kFetchTimeoutSeconds = 3;

struct Switch {
  const char* key;
  int SaveRecord::* field;
  int fallback;
};

// Once the configuration is ready, CopyTo calls Value for each key here, which throws for one
// without a default. A switch added here therefore needs an entry in the component's items too.
constexpr Switch kSwitches[] = {
    {"InterDisplayInterval", &SaveRecord::interADInterval, 0},
    {"NativeADSwitch", &SaveRecord::nativeADSwitch, 1},
    {"ClassicDifficultyConfig", &SaveRecord::classicDifficultyConfig, 0},
    {"FirstGameWithEmptyBoard", &SaveRecord::firstGameWithEmptyBoard, 0},
    {"RandomUsePutable", &SaveRecord::randomUsePutable, 1},
    {"EnterGameAnimation", &SaveRecord::enterGameAnimation, 1},
    {"CustomizeVFX", &SaveRecord::customizeVFX, 1},
    {"PixelArtBoard", &SaveRecord::pixelArtBoard, 1},
    {"ShowBgInter", &SaveRecord::showBgInter, 0},
};

// Whether the service answered in time.
Task<bool> FetchRemoteConfigAsync() {
  realtime::RemoteConfig& client = platform::RealtimeClient().GetRemoteConfig();
  LogInfo("Fetching data...");
  try {
    // A timeout and a failed fetch are treated alike: both give false, and the start goes on.
    co_await Timeout(platform::ToTask([&](auto done) { client.Fetch(done); }), kFetchTimeoutSeconds);
  } catch (const Error&) {
    co_return false;
  }
  co_return true;
}

void ActivateRetrievedRemoteConfigValues(realtime::RemoteConfig& client) {
  client.Activate();
  LogInfo("Remote data loaded and ready (last fetch time {}).",
          DateTime::FromUnixMillis(client.LastFetchTime()).ToIso());
}

}  // namespace

ZEMBREL_COMPONENT(RemoteConfigSO);

void RemoteConfigSO::Describe(Fields<RemoteConfigSO>& f) { f.Add(FIELD(items)); }

std::map<std::string, std::string> RemoteConfigSO::SrcConfigs() const {
  std::map<std::string, std::string> defaults;
  for (const Item& item : items) {
    // emplace does not overwrite, so a repeated key is noticed here instead of one default
    // silently winning.
    if (!defaults.emplace(item.key, item.value).second) throw InvalidArgument(item.key + " has two default values");
  }
  return defaults;
}

Task<> RemoteConfigSO::InitRemoteConfig() {
  realtime::RemoteConfig& client = platform::RealtimeClient().GetRemoteConfig();
  try {
    client.SetDefaults(SrcConfigs());
  } catch (const Error& error) {
    LogError("SetRemoteConfigDefaultsAsync failed: {}", error.what());
    co_return;
  }
  if (co_await FetchRemoteConfigAsync()) ActivateRetrievedRemoteConfigValues(client);
  // Runs whether or not the fetch succeeded, as the client can still answer from earlier values or
  // the defaults set above.
  for (const Item& item : items) remoteConfig[item.key] = client.GetLong(item.key);
  // Set last, so that the early return above leaves IsReady false and CopyTo uses its fallbacks.
  remoteConfigInitCompleted = true;
}

std::int64_t RemoteConfigSO::Value(std::string_view key) const {
  // The map compares only std::string keys, so the view has to be copied for the search.
  const auto found = remoteConfig.find(std::string(key));
  if (found == remoteConfig.end()) throw KeyNotFound(fmt::format("The switch {} has no default", key));
  return found->second;
}

void RemoteConfigSO::CopyTo(SaveRecord& record) const {
  for (const auto& [key, field, fallback] : kSwitches) {
    // The fallback applies to all switches together: when not ready, NativeADSwitch becomes 1 and
    // ShowBgInter 0, whatever the items say.
    record.*field = IsReady() ? static_cast<std::int32_t>(Value(key)) : fallback;
  }
}

}  // namespace zembrel::shell
