#include "boot/panel_loading.h"
#include "engine/async/scheduler.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "launch/game_manager.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/roads/boot_startup.h"
#include "shell/save/game_config_dao.h"
#include "shell/service_locator.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

using testing::HasSubstr;

// The game started through the boot road, on the embedded service without an update waiting.
class BootRoad : public test::JourneyTest {
 protected:
  BootRoad() { Shared<LaunchOptions>().scene = "boot"; }

  static shell::GameConfigDao& Record() { return shell::GetService<shell::GameConfigDao>(); }
  void Launch() {
    Start();
    RunUntil([] { return Shared<roads::BootStartup>().selfInited && !boot::PanelLoading::Showing(); });
    Drive("sync");
  }
  std::string Cloud(const std::string& key) {
    return platform::RealtimeClient().EmbeddedService()->Get("users/" + Uid() + "/" + key).ToJson();
  }
  void SetCloud(const std::string& key, realtime::Value value) {
    platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/" + key, std::move(value));
  }
};

TEST_F(BootRoad, TheBrandPageTheBarAndThenTheFirstGame) {
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/ParentBrand"); });
  const double brandFrom = Time::UnscaledSeconds();
  RunUntil([&] { return IsVisible("PanelLoading/ParentLoading"); });
  EXPECT_GE(Time::UnscaledSeconds() - brandFrom, 1.9) << "the brand page stays up for two seconds";
  RunUntil([] { return !boot::PanelLoading::Showing(); });
  EXPECT_FALSE(Shared<roads::BootStartup>().InitOvertime);
  Until("GameplayPanel");
  EXPECT_THAT(Cloud("name"), testing::Not(HasSubstr("Player_")));
  EXPECT_EQ(Shared<StoredSettings>().GetInt("qyv.Zembrel-MustUpdate", -1), 0);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre());
}

TEST_F(BootRoad, TheLargerBestScoreWinsOnEitherSide) {
  Launch();
  Record().classicBestScore = 500;
  SetCloud("bestScore", 700);
  RestartWorld();
  Launch();
  EXPECT_EQ(Record().classicBestScore, 700);

  Record().classicBestScore = 700;
  SetCloud("bestScore", 500);
  RestartWorld();
  Launch();
  EXPECT_EQ(Cloud("bestScore"), "700");
}

TEST_F(BootRoad, WithoutTheServiceTheLoadingSaysSoAfterSixSecondsAndGoesOnWhenItIsBack) {
  Drive("net down");
  Start();
  Wait(5);
  EXPECT_EQ(TextOf("Txt-Waiting"), "");
  Wait(2);
  EXPECT_TRUE(Shared<roads::BootStartup>().InitOvertime);
  EXPECT_THAT(TextOf("Txt-Waiting"), HasSubstr("The server does not answer yet"));
  EXPECT_EQ(Top(), "") << "nothing reads the player's record before sign-in";
  Drive("net up");
  Until("GameplayPanel");
  EXPECT_FALSE(boot::PanelLoading::Showing());
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

}  // namespace
}  // namespace zembrel
