#include <gmock/gmock.h>

#include "effects/clear_effects.h"
#include "effects/score_effects.h"
#include "progress_fixture.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;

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

}  // namespace
}  // namespace zembrel::puzzle
