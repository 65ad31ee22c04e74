#include "older/older_state.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/start_scene.h"
#include "shell/save/game_config_dao.h"
#include "shell/service_locator.h"

namespace zembrel::older {
namespace {

constexpr int kHomeAfterGames = 5;
constexpr int kHomeAfterScore = 1999;
constexpr std::string_view kDataFolder = "data/older/";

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
  if (Shared<roads::StartScene>().useSelfOnly) return;
  const shell::GameConfigDao* record = Shared<shell::ServiceLocator>().GetService<shell::GameConfigDao>();
  if (!record) return;
  state.customizeVFX = record->customizeVFX;
  state.showBgInter = record->showBgInter;
  state.enterGameAnimation = record->enterGameAnimation;
  state.pixelArtBoard = record->pixelArtBoard;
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
  return RuleTables::Load(source, 0);
}

const RuleTables& LoadedRuleTables() {
  std::optional<RuleTables>& cached = Shared<CachedRuleTables>().tables;
  if (!cached) cached = LoadRuleTables();
  return *cached;
}

}  // namespace zembrel::older
