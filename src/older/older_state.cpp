#include "older/older_state.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/remote_config_so.h"
#include "shell/service_locator.h"

namespace zembrel::older {
namespace {

constexpr int kHomeAfterGames = 5;
constexpr int kHomeAfterScore = 1999;
constexpr std::string_view kDataFolder = "data/older/";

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

std::optional<std::string> ShippedText(const std::string& path) {
  const std::string full = std::string(kDataFolder) + path;
  if (!Shared<Assets>().Has(full)) return std::nullopt;
  return Shared<Assets>().ReadText(full);
}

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
  const nlohmann::json index = nlohmann::json::parse(ShippedText("TextData/index.json").value_or("{}"), nullptr, false);
  RuleTables::Source source{
      .table = [](const std::string& name) { return ShippedText(name + ".json"); },
      .listFolder =
          [index](const std::string& folder) {
            std::vector<std::string> names;
            if (index.is_object() && index.contains(folder)) index[folder].get_to(names);
            return names;
          },
      .file = [](const std::string& folder,
                 const std::string& name) { return ShippedText(folder + "/" + name + ".json"); },
  };
  const OlderState& state = State();
  RuleTables tables = RuleTables::Load(source, state.classicDifficultyConfig);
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
