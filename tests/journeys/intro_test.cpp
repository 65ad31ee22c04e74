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

using IntroJourney = test::PlayTest;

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
  Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
  Start();

  bool paintedUnderTheCover = false;
  RunUntil([&] {
    const Ref<effects::BoardView> board = The<effects::BoardView>();
    if (!board || !The<GameplayPanel>()) return false;
    const bool covered = The<launch::LoadingPanel>() != nullptr;
    const bool painted = board->View({1, 0})->BlockImage()->GetSprite().operator bool();
    paintedUnderTheCover |= covered && painted;
    return board->GetObject().ChildCount() > kBoardSize * kBoardSize;
  });
  EXPECT_FALSE(paintedUnderTheCover);
  EXPECT_EQ(The<launch::LoadingPanel>(), nullptr) << "the intro began under the loading screen";

  UntilReady();
  EXPECT_EQ(The<effects::BoardView>()->View({1, 0})->BlockImage()->GetSprite().Name(), "red");
}

}  // namespace
}  // namespace zembrel::puzzle
