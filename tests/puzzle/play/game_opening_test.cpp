#include <gmock/gmock.h>

#include "effects/clear_effects.h"
#include "effects/level_effects.h"
#include "effects/score_effects.h"
#include "progress_fixture.h"
#include "puzzle/play/game_session.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;
using testing::Each;

class GameOpeningTest : public test::ProgressTest {};

// A replay tapped while the last clear still plays starts on a board that shows nothing of that clear.
TEST_F(GameOpeningTest, AReplayTakesTheLastClearsEffectsOffTheScreen) {
  Play(ClassicGame(BoardOf({"#", ".#######"}), {kSingle}));
  const Object& lines = The<effects::ClearEffects>()->GetObject();
  const Object& scores = The<effects::ScoreEffects>()->GetObject();
  Drive("drop 0 0 0");
  Wait(0.3);
  ASSERT_GT(lines.ChildCount(), 0) << "the cleared row plays its effect";

  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  Tap("Replay");
  Until("GameplayPanel");
  EXPECT_EQ(lines.ChildCount(), 0);
  EXPECT_EQ(scores.ChildCount(), 0);
}

TEST_F(GameOpeningTest, AReplayTakesTheGemsInFlightOffTheScreen) {
  Launch();
  LevelInfo level;
  for (int x = 1; x < kBoardSize; ++x) level.board.push_back({{x, 0}, "", "red"});
  level.pawn = {"S_1_D_1", "S_1_D_1", "S_1_D_1"};
  level.target = {std::pair("red", 20)};
  OpenDailyLevel(level);
  const Object& flights = The<effects::LevelEffects>()->GetObject();
  Drive("drop 0 0 0");
  Wait(0.3);
  const std::vector<Ref<Image>> inFlight = flights.GetAllInChildren<Image>();
  ASSERT_GT(inFlight.size(), 0);

  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  Tap("Replay");
  Until("GameplayPanel");
  EXPECT_THAT(inFlight, Each(testing::IsFalse()));
}

// A daily level left by its back button keeps its running combo for its own return. Any other game that takes its
// place in the save ends that combo, which no later drop of the level can record.
TEST_F(GameOpeningTest, ADailyLevelLeftWithAComboRunningRecordsItWhenAnotherGameTakesItsPlace) {
  enum class Next { SameLevel, OtherLevel, Classic };
  struct Case {
    const char* name;
    Next next;
    bool recorded;
  };
  for (const auto& [name, next, recorded] :
       {Case{"the same level", Next::SameLevel, false}, Case{"another level", Next::OtherLevel, true},
        Case{"a classic game", Next::Classic, true}}) {
    SCOPED_TRACE(name);
    RestartWorld();
    progress = std::make_shared<test::FakeProgress>();
    PlayDailyLevel(true);
    Playing().gameData.combo = 7;
    The<GameSession>()->SavingStatus();
    Tap("GameplayPanel/Back");
    Until("DailyChallengePixelPanel");

    TempRuntimeDate& chosen = Shared<TempRuntimeDate>();
    chosen.isAdventure = next != Next::Classic;
    chosen.isGemMode = false;
    chosen.adventureLevelId = next == Next::OtherLevel ? 8 : 7;
    OpenPlayScreen();
    EXPECT_EQ(Playing().gameData.combo, next == Next::SameLevel ? 7 : -1);
    EXPECT_EQ(progress->combos, std::vector<int>(recorded ? 1 : 0, 7));
  }
}

}  // namespace
}  // namespace zembrel::puzzle
