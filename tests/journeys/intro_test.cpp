#include "effects/board/board_view.h"
#include "effects/intro/main_matrix.h"
#include "engine/canvas/camera.h"
#include "launch/loading_panel.h"
#include "puzzle/play/gameplay_panel.h"
#include "support/journey/play_test.h"

namespace zembrel::puzzle {
namespace {

// The seed with which an intro draws that pattern.
int SeedFor(const shell::IntroRow& pattern) {
  int seed = 0;
  while (&shell::IntroRowForDraw(Random(seed).Range(0, shell::kIntroWeightTotal)) != &pattern) ++seed;
  return seed;
}

class IntroJourney : public test::PlayTest {
 protected:
  // Launches from `record` and plays on until `begun` holds for the board. Whether any block stood on the board while
  // the start-up's loading screen still lay over it.
  bool LaunchAndWatchTheBoardUntil(const std::function<bool(const effects::BoardView&)>& begun) {
    Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
    Start();
    bool paintedUnderTheCover = false;
    RunUntil([&] {
      const Ref<effects::BoardView> board = The<effects::BoardView>();
      if (!board || !The<GameplayPanel>()) return false;
      paintedUnderTheCover |= The<launch::LoadingPanel>() && MaskOf(board->Shown()) != 0;
      return begun(*board);
    });
    return paintedUnderTheCover;
  }
};

TEST_F(IntroJourney, EachIntroHoldsThePlayerBackAndEndsWithEveryBlockInItsCell) {
  const Game saved = ClassicGame(test::BoardOf({"#......#", "...##...", ".#######"}), {kSingle, kDomino, kDomino});
  Continue(saved);
  const Ref<effects::BoardView> board = The<effects::BoardView>();

  for (const shell::IntroRow& pattern : shell::IntroRows()) {
    SCOPED_TRACE(pattern.name);
    The<GameplayPanel>()->InitMatrix();
    StoreGame(saved, Dao());
    Shared<Random>().Seed(SeedFor(pattern));
    The<GameplayPanel>()->StartPaint();
    RunUntil([&] { return board->GetObject().ChildCount() > kBoardSize * kBoardSize; }, 1);
    EXPECT_FALSE(Drive("board")["ready"].get<bool>());

    // At once, while the last blocks are still settling.
    UntilReady();
    Drive("drop 0 0 0");
    Wait(0.5);
    EXPECT_EQ(Playing().gameData.normalScore, 11);
    for (const MatrixBlock& block : Playing().board) {
      const Cell cell = {block.x, block.y};
      const Image& image = *board->View(cell)->BlockImage();
      EXPECT_EQ(image.GetSprite().Name(), block.blockType);
      EXPECT_TRUE(image.GetObject().Parent() == &board->View(cell)->GetObject());
      EXPECT_LT(glm::distance(ScreenRect(image.GetObject()).min, ScreenRect(board->View(cell)->GetObject()).min), 0.1f);
    }
  }
}

// At start-up a saved game opens under the loading screen, which fades out a moment later. Its blocks wait for the
// player to see the board before they come in: until then the board is bare, and the intro plays whole.
TEST_F(IntroJourney, AGameContinuedAtStartUpOpensOnceTheLoadingScreenHasGone) {
  const Game saved = ClassicGame(test::BoardOf({"#......#", "...##...", ".#######"}), {kSingle, kDomino, kDomino});
  StoreGame(saved, record);
  const auto introFlying = [](const effects::BoardView& board) {
    return board.GetObject().ChildCount() > kBoardSize * kBoardSize;
  };
  EXPECT_FALSE(LaunchAndWatchTheBoardUntil(introFlying));
  EXPECT_EQ(The<launch::LoadingPanel>(), nullptr) << "the intro began under the loading screen";

  UntilReady();
  EXPECT_EQ(The<effects::BoardView>()->View({1, 0})->BlockImage()->GetSprite().Name(), "red");
}

// The glow of a combo still running starts with the intro, once the loading screen has gone: its flare is not spent
// under the cover.
TEST_F(IntroJourney, AContinuedCombosGlowFlaresOnceTheLoadingScreenHasGone) {
  Game saved = ClassicGame(test::BoardOf({"#......#", "...##...", ".#######"}), {kSingle, kDomino, kDomino});
  saved.gameData.combo = 2;
  StoreGame(saved, record);
  bool glowUnderTheCover = false;
  LaunchAndWatchTheBoardUntil([&](const effects::BoardView& board) {
    glowUnderTheCover |= The<launch::LoadingPanel>() && IsVisible("GameplayPanel/ScoreGlow");
    return board.GetObject().ChildCount() > kBoardSize * kBoardSize;
  });
  EXPECT_FALSE(glowUnderTheCover);
  EXPECT_TRUE(IsVisible("GameplayPanel/ScoreGlow")) << "the glow waits for the intro's end";

  UntilReady();
  EXPECT_TRUE(IsVisible("GameplayPanel/Score"));
  EXPECT_TRUE(IsVisible("GameplayPanel/ScoreGlow"));
}

// A tutorial step that opens at start-up: a new player's first (kNoTutorial), or the last one taken up again.
struct TutorialStart {
  const char* name;
  int savedStep;
};

class TutorialAtStartUp : public IntroJourney, public testing::WithParamInterface<TutorialStart> {};

// The tutorial's board opens under the loading screen too. It stays bare until the loading screen has gone, then fills
// whole and goes down to the step's own blocks.
TEST_P(TutorialAtStartUp, ItsBoardFillsOnceTheLoadingScreenHasGone) {
  const int step = GetParam().savedStep;
  if (step == kNoTutorial) {
    record = shell::SaveRecord(DateTime::Utc(Time::Now()));
  } else {
    Game saved = ClassicGame(test::BoardOf({"#......#", "...##..."}), {kSingle, kDomino, {}});
    saved.tutorialIdx = step;
    StoreGame(saved, record);
  }
  const auto filled = [](const effects::BoardView& board) { return MaskOf(board.Shown()) == ~BoardMask{}; };
  EXPECT_FALSE(LaunchAndWatchTheBoardUntil(filled));
  EXPECT_EQ(The<launch::LoadingPanel>(), nullptr) << "the board filled under the loading screen";

  UntilReady();
  EXPECT_EQ(Playing().tutorialIdx, std::max(step, 0));
  EXPECT_NE(MaskOf(Playing().board), 0u);
  EXPECT_EQ(MaskOf(The<effects::BoardView>()->Shown()), MaskOf(Playing().board));
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialAtStartUp,
                         testing::Values(TutorialStart{"NewPlayer", kNoTutorial},
                                         TutorialStart{"LastStepTakenUpAgain", kLastTutorialStep}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zembrel::puzzle
