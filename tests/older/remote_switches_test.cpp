#include <gtest/gtest.h>

#include "engine/core/shared.h"
#include "older/older_state.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/remote_config_so.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using Switches = std::array<int, 9>;

Switches Read(const AttrGameGlobal& s) {
  return {s.interADInterval,  s.ClassicDifficultyConfig, s.FirstGameWithEmptyBoard,
          s.RandomUsePutable, s.EnterGameAnimation,      s.PixelArtBoard,
          s.CustomizeVFX,     s.NativeADSwitch,          s.ShowBgInter};
}

class OlderRemoteSwitches : public test::EngineTest {};

// The switches come only to the older build under the boot, once start-up is done; remote configuration that is not
// ready then gives its fallbacks, which differ from the older build's own values.
TEST_F(OlderRemoteSwitches, ArriveOnceStartUpIsDoneWithTheFallbacksWhileTheConfigurationIsNotReady) {
  const Switches own = Read(AttrGameGlobal{});
  const Switches fallbacks = {0, 0, 1, 1, 0, 0, 0, 0, 0};
  ASSERT_NE(own, fallbacks);
  // Not ready: the service has not answered yet.
  const Ref<Object> holder = Build(R"(<Object name="RemoteConfig"><RemoteConfigSO/></Object>)");
  Provide(holder->Get<shell::RemoteConfigSO>());
  const struct {
    bool selfOnly;
    bool selfInited;
    Switches expected;
  } cases[] = {{true, true, own}, {false, false, own}, {false, true, fallbacks}};
  for (const auto& c : cases) {
    Shared<roads::StartScene>().useSelfOnly = c.selfOnly;
    Shared<roads::BootStartup>().selfInited = c.selfInited;
    AttrGameGlobal state;
    CopyRemoteSwitches(state);
    EXPECT_EQ(Read(state), c.expected) << c.selfOnly << " " << c.selfInited;
  }
}

// The classic difficulty table is the one the switch names, and once start-up is done the switch decides whether random
// pieces come only from shapes that fit.
TEST_F(OlderRemoteSwitches, NameTheDifficultyTableAndDecideOnFittingRandomPieces) {
  Shared<roads::StartScene>().useSelfOnly = false;
  const struct {
    int difficulty;
    int randomUsePutable;
    float progress;
    std::string table;
    bool randomPutable;
  } cases[] = {{0, 1, 1, "ClassicDifficultyConfig_0", true},
               {1, 0, 1, "ClassicDifficultyConfig_1", false},
               {1, 0, 0.5f, "ClassicDifficultyConfig_1", true}};  // Start-up not done: the file's value.
  for (const auto& c : cases) {
    State().ClassicDifficultyConfig = c.difficulty;
    State().RandomUsePutable = c.randomUsePutable;
    Shared<roads::BootStartup>().totalInitProgress = c.progress;
    const RuleTables tables = LoadRuleTables();
    EXPECT_EQ(tables.classicDifficultyName, c.table);
    EXPECT_NE(tables.ClassicDifficulty(), nullptr) << c.table;
    EXPECT_EQ(tables.config.randomPutable, c.randomPutable) << c.difficulty << " " << c.progress;
  }
}

}  // namespace
}  // namespace zembrel::older
