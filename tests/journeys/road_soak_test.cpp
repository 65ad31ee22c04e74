#include <cstdlib>

#include <nlohmann/json.hpp>

#include "boot/panel_loading.h"
#include "boot/utils/scrambler.h"
#include "engine/core/random.h"
#include "engine/host/launch_options.h"
#include "services/roads/boot_startup.h"
#include "support/journey/census.h"
#include "support/journey/journey_test.h"

// The two other ways into the game, the older build alone and the boot road into the home, let loose as the host's
// soak does. Besides what these tests check, the fixture fails them on any unhandled error, and the sanitizers on
// anything that dangles or leaks. docs/driver.md has the command for a long soak.
namespace zembrel::test {
namespace {

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

// A way from the start screen through some screens. A step that holds a blank is a command, and any other a button
// to tap.
using Visit = std::vector<std::string>;

class RoadSoak : public JourneyTest, public testing::WithParamInterface<int> {
 protected:
  explicit RoadSoak(const char* scene) {
    Shared<LaunchOptions>().scene = scene;
    Shared<Random>().Seed(GetParam());
    Shared<LaunchOptions>().seed = GetParam();
  }

  // An older record whose best score meets the Home rule, so that the start screen shows its buttons and the play
  // screen's settings lead back to it.
  static void PlayedTheOlderBuild() {
    const nlohmann::json older = {{"classicBestScore", 4210}, {"btnAdventureClicked", true}};
    Shared<DataFolder>().Write("Temp/Save.txt", boot::scrambler::ScrambleText(older.dump(), "wqoxmtpe"));
  }

  void Pay(const Visit& visit) {
    constexpr double kTransitionSeconds = 0.7;
    for (const std::string& step : visit) {
      if (step.find(' ') != std::string::npos) {
        Drive("{}", step);
      } else {
        Tap(step);
      }
      Wait(kTransitionSeconds);
    }
    Home();
  }

  virtual void Home() { Drive("home"); }

  // Until every sound, pop-up and time-out has run its course.
  void Settle() {
    constexpr double kSettleSeconds = 20;
    Wait(kSettleSeconds);
  }

  // Rounds until the game minutes of the soak have passed.
  void PlayRounds(const std::function<void(int)>& playRound) {
    double secondsLeft = 60.0 * Setting("ZEMBREL_SOAK_MINUTES", 2);
    for (int round = GetParam(); secondsLeft > 0 && !HasFailure(); ++round) {
      const auto firstFrame = Time::Frame();
      ASSERT_NO_THROW(playRound(round)) << "round " << round << "; what can be tapped: " << Drive("buttons");
      secondsLeft -= static_cast<double>(Time::Frame() - firstFrame) / headless::HeadlessHost::kFramesPerSecond;
    }
    RecordProperty("taps", Drive("monkey 0").dump());
  }
};

// The older build alone: its start screen, classic games, the calendar and its daily levels, the settings and both
// results. It plays on the device's own records, so there is no service to lose.
class OlderSoak : public RoadSoak {
 protected:
  OlderSoak() : RoadSoak("older") {}

  void Launch() {
    PlayedTheOlderBuild();
    Start();
    Drive("home");
  }

  void Tour() {
    Pay({"PanelStart/Classic", "autoplay 2", "PanelGame/Settings", "Close", "playout badly", "until PanelClassicOver"});
    Pay({"PanelStart/Adventure", "until PanelCalendar", "Day/Level", "playout badly", "until PanelAdventureOver"});
    Pay({"PanelStart/Settings", "Sound/Switch", "Music/Switch", "Sound/Switch", "Music/Switch", "Window/Close"});
  }

  void PlayRound(int round) {
    Drive("monkey 25");
    Drive("home");
    if (round % 3 == 0) Pay({"PanelStart/Classic", "playout badly"});
    if (round % 3 == 1) Pay({"PanelStart/Adventure", "until PanelCalendar", "Day/Level", "playout well"});
    Drive("monkey 25");
    Drive("home");
    // A new day on the calendar.
    if (round % 4 == 0) Drive("away {}", kLongBreakSeconds);
  }

  static constexpr int kLongBreakSeconds = 31 * 60 * 60;
};

// The tour before the first census makes all that stays for the rest of a run.
TEST_P(OlderSoak, RandomPlayAlwaysFindsTheStartScreenAndLeavesNothingBehind) {
  Launch();
  Tour();
  Settle();
  const Census warm = Census::Take();

  PlayRounds([&](int round) { PlayRound(round); });
  Tour();
  Settle();
  EXPECT_TRUE(Census::Take().Equals(warm));
}

INSTANTIATE_TEST_SUITE_P(Seeds, OlderSoak, testing::Range(1, 1 + Setting("ZEMBREL_SOAK_SEEDS", 1)),
                         testing::PrintToStringParamName());

// The boot road into the home, on the embedded service, whose link is cut or stalled every other round. Even seeds
// start without it, and meet the start screen of its own that opens after 6 s.
class BootSoak : public RoadSoak {
 protected:
  BootSoak() : RoadSoak("boot") {}

  static constexpr double kRenameSeconds = 3;

  void Launch(bool offline) {
    if (offline) Drive("net down");
    Start();
    if (offline) {
      RunUntil([&] { return Shared<roads::BootStartup>().InitOvertime && Top() == "PanelStart"; });
      Drive("monkey 15");
      Drive("home");
      Drive("net up");
      RunUntil([] { return Shared<roads::BootStartup>().selfInited; });
      // The start screen of its own closes on its next showing, and the home follows.
      Drive("tap PanelStart/Classic");
      Until("PanelGame");
    }
    RunUntil([] { return Shared<roads::BootStartup>().selfInited && !boot::PanelLoading::Showing(); });
    Home();
    Drive("sync");
  }

  // A best score under a name that the player did not choose asks for one once the start screen is up, each time it
  // is until a name is saved; a save that fails for the network leaves it to be asked again.
  void Home() override {
    Drive("home");
    Wait(kRenameSeconds);
    Drive("home");
  }

  void Tour() {
    Pay({"StartTab/PanelStart/Classic", "autoplay 2", "playout badly", "until PanelClassicOver"});
    Pay({"StartTab/PanelStart/Adventure", "until PanelCalendar", "Day/Level", "playout badly",
         "until PanelAdventureOver"});
    Pay({"StartTab/PanelStart/Settings", "Sound/Switch", "Music/Switch", "Sound/Switch", "Music/Switch",
         "Window/Close"});
    Pay({"MenuBar/0", "MenuBar/2", "MenuBar/3"});
    Drive("sync");
  }

  // A board is loaded once in a run, and follows the player's own row only if that was on it then. So the boards
  // may differ between two runs by a handler and a query each, and nothing else may differ at all.
  static constexpr int kOwnRowsSlack = 12 * 2;
  struct LastCensus {
    Census whole;
    Census withoutBoards;
  };

  // The game cannot go on afterwards.
  LastCensus TakeLastCensus() {
    Tour();
    Settle();
    Census::DropListRows();
    // The toast and the loading overlay are made the first time one is shown, and stay.
    for (const char* view : {"PromptToast", "LoadingOverlay"}) {
      if (const Ref<Object> made = World::Current().Root().Find(view)) made->DestroyNow();
    }
    // A clan's chat keeps its sent times up to date while it is on screen, and whether it is depends on where the
    // player was on the clan's page; hidden, it keeps nothing running.
    if (const Ref<Object> clans = World::Current().Root().Find("ClansView")) clans->SetActive(false);
    Frames(2);
    const auto counted = [] {
      return Census::Take().Without("callbacks").Without("listeners in the client").Without("listeners in the service");
    };
    const Census whole = counted();
    Find("LeaderboardsPage")->Destroy();
    Frames(2);
    return {whole, counted()};
  }

  void PlayRound(int round) {
    const bool hasOutage = round % 2 == 0;
    if (hasOutage) Drive("net {}", round % 4 == 0 ? "stall" : "down");
    MonkeyOnTheHome(kMonkeySeconds);
    if (hasOutage) {
      Drive("net up");
      Drive("sync");
    }
    if (round % 3 == 0) Pay({"StartTab/PanelStart/Classic", "playout badly"});
    MonkeyOnTheHome(kMonkeySeconds);
    Drive("sync");
  }

  // The monkey roams the home and the older screens over it.
  void MonkeyOnTheHome(int seconds) {
    Drive("monkey {}", seconds);
    Home();
  }

  static constexpr int kMonkeySeconds = 25;
};

// The monkey changes what the home has to show (a clan, friends, an account, its own rows on the boards), so the
// counts to come back to are those of a new run on the same data after the same tour. That tour does not read what
// the monkey may have changed as the host's soak does, so the callbacks and listeners, which follow that data, are
// left to the host's soak.
TEST_P(BootSoak, RandomPlayThroughOutagesAlwaysFindsHomeAndLeavesNothingBehind) {
  PlayedTheOlderBuild();
  Launch(/*offline=*/GetParam() % 2 == 0);
  Tour();
  PlayRounds([&](int round) { PlayRound(round); });
  const LastCensus soaked = TakeLastCensus();

  RestartWorld();
  Launch(/*offline=*/false);
  const LastCensus fresh = TakeLastCensus();
  EXPECT_TRUE(soaked.withoutBoards.Equals(fresh.withoutBoards));
  EXPECT_TRUE(soaked.whole.Equals(fresh.whole, kOwnRowsSlack));
}

INSTANTIATE_TEST_SUITE_P(Seeds, BootSoak, testing::Range(1, 1 + Setting("ZEMBREL_SOAK_SEEDS", 1)),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace zembrel::test
