#include <cstdlib>
#include <map>
#include <vector>

#include "engine/core/random.h"
#include "engine/host/launch_options.h"
#include "headless/screen.h"
#include "services/minigames/mini_game.h"
#include "services/minigames/mini_game_manager.h"
#include "social/ui/core/container.h"
#include "support/journey/census.h"
#include "support/journey/journey_test.h"
#include "support/journey/players.h"

// Each mini-game played at random from the host's games page: its download cut halfway, the link to the service lost
// in play, the monkey let loose on the game's own screens and each game's automatic player. Every exit gives the host
// back all that the game took. docs/driver.md has the command for a long soak.
namespace zembrel::test {
namespace {

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

struct MiniGameRoad {
  const char* tag;   // its row on page 3
  const char* root;  // what its gameplay template makes
  const char* home;  // its first panel
  // The buttons from its first panel into a level, its automatic player's command for the level, and what shows
  // once a level is won.
  std::vector<const char*> toALevel;
  const char* player;
  const char* won;
};
const MiniGameRoad kGames[] = {
    {"droviq",
     "DroviqGamePlay",
     "Droviq_HomePanel",
     {"Droviq_HomePanel/Play", "BoosterSelectPanel/Window/Play"},
     "autopick 40",
     "VictoryPanel"},
    {"pavlune",
     "GamePlay_Pavlune",
     "HomePanel_Pavlune",
     {"HomePanel_Pavlune/Play", "BoosterSelectPanel_Pavlune/Window/Play"},
     "autopick 60",
     "VictoryPanel_Pavlune"},
    {"spindrel", "SpindrelGamePlay", "Spindrel_UIPanel", {"Spindrel_UIPanel/Main/Level"}, "autosteer 60", "NextLevel"},
};

// Odd seeds play on the embedded service, even ones on a hosted server, which is stopped or killed in the outages.
class MiniGameSoak : public JourneyTest, public testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  const MiniGameRoad& Game() const { return kGames[std::get<0>(GetParam())]; }
  int Seed() const { return std::get<1>(GetParam()); }

  services::IGame& Descriptor() {
    for (const auto& game : The<services::MiniGameManager>()->games) {
      if (game->GameTag() == Game().tag) return *game;
    }
    throw KeyNotFound(std::string("no mini-game ") + Game().tag);
  }

  void Launch() {
    if (Seed() % 2 == 0) server.emplace();
    Shared<Random>().Seed(Seed());
    Shared<LaunchOptions>().seed = Seed();
    if (server) Shared<LaunchOptions>().server = server->Url();
    StartAtHome();
  }

  // The first download loses its link halfway; once the link is back, a tap on the game's row fetches what is missing.
  void CutTheDownloadHalfway() {
    RunUntil([&] { return Descriptor().DownloadProgress() > 0.3f || Descriptor().IsGameDownload(); }, 120);
    if (Descriptor().IsGameDownload()) return;
    BeginOutage(/*abruptly=*/true);
    Wait(15);
    EndOutage();
    if (!Descriptor().IsGameDownload()) {
      if (!IsVisible(std::string("MiniGames/") + Game().tag)) Tap("MenuBar/3");
      Wait(1);
      Tap(std::string("MiniGames/") + Game().tag);
    }
    RunUntil([&] { return Descriptor().IsGameDownload(); }, 180);
    ASSERT_TRUE(Descriptor().IsGameDownload());
  }

  void Enter() {
    Drive("home");
    if (!IsVisible(std::string("MiniGames/") + Game().tag)) Tap("MenuBar/3");
    Wait(1);
    Tap(std::string("MiniGames/") + Game().tag);
    Until(Game().home);
  }

  void PlayRound(int round) {
    Enter();
    const bool hasOutage = round % 2 == 0;
    if (hasOutage) BeginOutage(/*abruptly=*/round % 4 == 0);
    Drive("monkey 20 {}", Game().root);
    if (round % 3 == 0) PlayALevel(/*carelessly=*/round % 2 == 0);
    if (hasOutage) EndOutage();
    Drive("monkey 20 {}", Game().root);
    Drive("home");
    ASSERT_TRUE(headless::Matches(Game().root).empty()) << Game().root << " is still there at home";
  }

  // From wherever the monkey left it: home, then a level played by the automatic player to its end, well or
  // carelessly, so that some are won and some lost. With the service gone, the way may end at a tip instead.
  void PlayALevel(bool carelessly) {
    Drive("home");
    Enter();
    for (const char* button : Game().toALevel) {
      if (!IsVisible(button)) return;
      Tap(button);
      Wait(1);
    }
    Wait(2);
    Drive("{}{}", Game().player, carelessly ? " careless" : "");
    ++levels["played"];
    // The victory comes a moment after the last pick.
    for (int look = 0; look < 6; ++look, Wait(0.5)) {
      if (IsVisible(Game().won)) return static_cast<void>(++levels[carelessly ? "wonCarelessly" : "won"]);
    }
  }

  // On the embedded service the link is cut; a hosted server is stopped, or killed as a crash would.
  void BeginOutage(bool abruptly) {
    if (!server) return static_cast<void>(Drive("net down"));
    abruptly ? server->Kill() : server->Stop();
    Drive("sync");
  }

  void EndOutage() {
    server ? server->Start(Drive("now")) : static_cast<void>(Drive("net up"));
    Drive("sync");
    Wait(2);
  }

  // Until every toast, sound and time-out has run its course. The social root's one toast and overlay are made on first
  // use and kept, unless they were last shown over a game's panel and went with it, so whether they stand now follows
  // the way the monkey went: they are taken down, to be made again on their next use.
  void Settle() {
    Wait(20);
    Drive("sync");
    social::Prompt().DestroyViews();
  }

  std::optional<Server> server;
  // How the automatic player's levels ended.
  std::map<std::string, int> levels;
};

TEST_P(MiniGameSoak, RandomPlayThroughCutDownloadsAndOutagesLeavesNoMoreBehindThanTheFirstVisits) {
  Launch();
  CutTheDownloadHalfway();
  // The first visits register the game's templates and the engine's physics world, and make what the host keeps once
  // made (the loading overlay, the texts and sprites it has shown): all that stays for the run. What a game builds
  // from its own templates, the art of its screens and levels among it, goes with each exit.
  constexpr int kWarmingRounds = 3;
  for (int round = 1; round <= kWarmingRounds; ++round) PlayRound(round);
  Settle();
  const Census warm = Census::Take();

  double secondsLeft = 60.0 * Setting("ZEMBREL_SOAK_MINUTES", 2);
  for (int round = kWarmingRounds + 1; secondsLeft > 0 && !HasFailure(); ++round) {
    const auto firstFrame = Time::Frame();
    ASSERT_NO_THROW(PlayRound(round)) << "round " << round << "; what can be tapped: " << Drive("buttons");
    secondsLeft -= static_cast<double>(Time::Frame() - firstFrame) / headless::HeadlessHost::kFramesPerSecond;
  }
  RecordProperty("taps", Drive("monkey 0").dump());
  RecordProperty("levels", Json(levels).dump());
  Settle();
  EXPECT_TRUE(Census::Take().Equals(warm));
}

INSTANTIATE_TEST_SUITE_P(Seeds, MiniGameSoak,
                         testing::Combine(testing::Range(0, 3),
                                          testing::Range(1, 1 + Setting("ZEMBREL_SOAK_SEEDS", 1))),
                         [](const auto& test) {
                           return fmt::format("{}_{}", kGames[std::get<0>(test.param)].tag, std::get<1>(test.param));
                         });

}  // namespace
}  // namespace zembrel::test
