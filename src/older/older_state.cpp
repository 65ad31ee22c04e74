#include "older/older_state.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "older/older_tables.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/remote_config_so.h"
#include "shell/service_locator.h"

namespace zembrel::older {
namespace {

constexpr int kHomeAfterGames = 5;
constexpr int kHomeAfterScore = 1999;

struct RemoteSwitch {
  std::string_view key;
  int OlderState::* field;
  int fallback;
};

// In the order the loading screen sets them.
constexpr RemoteSwitch kRemoteSwitches[] = {
    {"InterDisplayInterval", &OlderState::interADInterval, 0},
    {"ClassicDifficultyConfig", &OlderState::classicDifficultyConfig, 0},
    {"FirstGameWithEmptyBoard", &OlderState::firstGameWithEmptyBoard, 1},
    {"RandomUsePutable", &OlderState::randomUsePutable, 1},
    {"EnterGameAnimation", &OlderState::enterGameAnimation, 0},
    {"CustomizeVFX", &OlderState::customizeVFX, 0},
    {"PixelArtBoard", &OlderState::pixelArtBoard, 0},
    {"ShowBgInter", &OlderState::showBgInter, 0},
    {"NativeADSwitch", &OlderState::nativeADSwitch, 0},
};

struct CachedRuleTables {
  std::optional<RuleTables> tables;
};

}  // namespace

OlderState& State() { return Shared<OlderState>(); }

bool CanToHome() {
  const OlderState& state = State();
  return state.classicPlayCount > kHomeAfterGames || state.classicBestScore > kHomeAfterScore;
}

void CopyRemoteSwitches(OlderState& state) {
  if (Shared<roads::StartScene>().useSelfOnly || !Shared<roads::BootStartup>().selfInited) return;
  const shell::RemoteConfigSO* config = Shared<shell::ServiceLocator>().GetService<shell::RemoteConfigSO>();
  const bool ready = config && config->IsReady();
  for (const auto& [key, field, fallback] : kRemoteSwitches) {
    state.*field = ready ? static_cast<std::int32_t>(config->Value(key)) : fallback;
  }
  LogInfo("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!{}", state.showBgInter);
}

RuleTables LoadRuleTables() {
  const OlderState& state = State();
  RuleTables tables = ReadRuleTables(state.classicDifficultyConfig);
  WhenConfigLoaded(tables.config, Shared<roads::StartScene>().useSelfOnly,
                   Shared<roads::BootStartup>().totalInitProgress, state.randomUsePutable);
  return tables;
}

const RuleTables& LoadedRuleTables() {
  std::optional<RuleTables>& cached = Shared<CachedRuleTables>().tables;
  if (!cached) cached = LoadRuleTables();
  return *cached;
}

}  // namespace zembrel::older
