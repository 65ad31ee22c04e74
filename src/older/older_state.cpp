/*
 * Describes the state's fields and defaults, fills its remote switches and builds the rule tables
 * that depend on them. `CopyRemoteSwitches` writes `ClassicDifficultyConfig` and
 * `RandomUsePutable`, which `LoadRuleTables` later reads through `State()`. `LoadedRuleTables`
 * keeps its first result in the shared `LaunchRuleTables`, so switches copied after that do not
 * reach the kept tables until these are cleared.
 */
#include "older/older_state.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "frame/global.h"
#include "older/game_const.h"
#include "older/main_matrix.h"
#include "older/older_tables.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/remote_config_so.h"

namespace zembrel::older {
namespace {

// Both limits are exclusive: 5 games with a best of 1999 keep `CanToHome` false, while 6 games, or
// a best of 2000, is enough alone.
constexpr int kHomeAfterGames = 5;
constexpr int kHomeAfterScore = 1999;

// `field` points to a member, not to a value, so one loop can fill the switches of whichever state
// it is given.
struct RemoteSwitch {
  std::string_view key;
  int AttrGameGlobal::* field;
  int fallback;
};

// In the order the loading screen sets them.
constexpr RemoteSwitch kRemoteSwitches[] = {
    {"InterDisplayInterval", &AttrGameGlobal::interADInterval, 0},
    {"ClassicDifficultyConfig", &AttrGameGlobal::ClassicDifficultyConfig, 0},
    {"FirstGameWithEmptyBoard", &AttrGameGlobal::FirstGameWithEmptyBoard, 1},
    {"RandomUsePutable", &AttrGameGlobal::RandomUsePutable, 1},
    {"EnterGameAnimation", &AttrGameGlobal::EnterGameAnimation, 0},
    {"CustomizeVFX", &AttrGameGlobal::CustomizeVFX, 0},
    {"PixelArtBoard", &AttrGameGlobal::PixelArtBoard, 0},
    {"ShowBgInter", &AttrGameGlobal::ShowBgInter, 0},
    {"NativeADSwitch", &AttrGameGlobal::NativeADSwitch, 0},
};

}  // namespace

// The header only forward-declares `MainMatrix` and the other records, so the members that hold
// them are built and destroyed here, after the includes.
AttrGameGlobal::AttrGameGlobal() = default;
AttrGameGlobal::~AttrGameGlobal() = default;

std::shared_ptr<AttrGameGlobal> AttrGameGlobal::Standalone(bool fromFile) {
  auto host = std::make_shared<AttrGameGlobal>();
  // Both flags are set before `TryInit`, because the initialisation has to find them in place.
  host->isCopy = true;
  host->standaloneReadsFile = fromFile;
  host->TryInit();
  return host;
}

void AttrGameGlobal::DescribeElements(frame::ElementFields& f) {
  // `Field()` hands over the element itself, so the table and the `StateValue` share one value.
  // `GetExcludedElementNamesForSave` picks fields by these names; rename both together.
  f.Add("version", version.Field())
      .Add("volumeFactor", volumeFactor.Field())
      .Add("volumeON", volumeON.Field())
      .Add("bgmON", bgmON.Field())
      .Add("soundON", soundON.Field())
      .Add("firstPlay", firstPlay.Field())
      .Add("classicBestScore", classicBestScore.Field())
      .Add("classicPlayCount", classicPlayCount.Field())
      .Add("btnHomeClicked", btnHomeClicked.Field())
      .Add("btnAdventureClicked", btnAdventureClicked.Field())
      .Add("timestampLastAppearRateUs", timestampLastAppearRateUs.Field())
      .Add("hasNewRecordExcludeFirstTime", hasNewRecordExcludeFirstTime.Field())
      .Add("gemCollectCount", gemCollectCount.Field())
      .Add("timestampStartGame", timestampStartGame.Field())
      .Add("completes", completes.Field())
      .Add("mainMatrixData", mainMatrixData.Field())
      .Add("bottomMatrixDatas", bottomMatrixDatas.Field())
      .Add("gameData", gameData.Field())
      .Add("classicData", classicData.Field())
      .Add("gemModeData", gemModeData.Field())
      .Add("scoreModeData", scoreModeData.Field())
      .Add("tutorialIdx", tutorialIdx.Field())
      .Add("language", language.Field())
      .Add("dayAdWatched", dayAdWatched.Field())
      .Add("otherGamesClicked", otherGamesClicked.Field())
      .Add("timestampForResetGamesClicked", timestampForResetGamesClicked.Field())
      .Add("timestampForLastPlayClassic", timestampForLastPlayClassic.Field());
}

void AttrGameGlobal::SetMetadata() {
  version.Elm().SetDefultProvider([] { return std::optional<std::string>("6"); });
  volumeFactor.Elm().SetDefultProvider([] { return 1.0f; });
  volumeON.Elm().SetDefultProvider([] { return true; });
  bgmON.Elm().SetDefultProvider([] { return true; });
  soundON.Elm().SetDefultProvider([] { return true; });
  language.Elm().SetDefultProvider([] { return std::optional<std::string>(""); });
}

AttrGameGlobal& State() { return AttrGameGlobal::Its(); }

int PlayedYear() {
  return frame::Global::Its().FromPool<std::array<int, 3>>(GlobalKeys::CurrYearMonthDay, {0, 0, 0})[0];
}

bool CanToHome() {
  const AttrGameGlobal& state = State();
  return state.classicPlayCount > kHomeAfterGames || state.classicBestScore > kHomeAfterScore;
}

void CopyRemoteSwitches(AttrGameGlobal& state) {
  // Returning here leaves the switches as they were, which is not the same as the fallbacks:
  // `EnterGameAnimation` starts at 1, but falls back to 0 below.
  if (Shared<roads::StartScene>().useSelfOnly || !Shared<roads::BootStartup>().selfInited) return;
  const shell::RemoteConfigSO* config = FindShared<shell::RemoteConfigSO>();
  // Asked once before the loop, so one copy never mixes remote values with fallbacks; a
  // configuration that is not found counts as not ready.
  const bool ready = config && config->IsReady();
  for (const auto& [key, field, fallback] : kRemoteSwitches) {
    state.*field = ready ? static_cast<std::int32_t>(config->Value(key)) : fallback;
  }
  LogInfo("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!{}", state.ShowBgInter);
}

RuleTables LoadRuleTables() {
  const AttrGameGlobal& state = State();
  RuleTables tables = ReadRuleTables(state.ClassicDifficultyConfig);
  // Comes after the read, so the difficulty table has already been chosen from the configuration
  // as it stood in the file.
  WhenConfigLoaded(tables.config, Shared<roads::StartScene>().useSelfOnly,
                   Shared<roads::BootStartup>().totalInitProgress, state.RandomUsePutable);
  return tables;
}

const RuleTables& LoadedRuleTables() {
  std::optional<RuleTables>& cached = Shared<LaunchRuleTables>().tables;
  // If the load throws, nothing is kept and the next call tries again. The returned reference
  // lasts only until `ClearRuleTableCaches` resets the tables.
  if (!cached) cached = LoadRuleTables();
  return *cached;
}

}  // namespace zembrel::older
