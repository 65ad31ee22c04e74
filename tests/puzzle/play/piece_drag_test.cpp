#include <gmock/gmock.h>

#include "effects/board/board_view.h"
#include "progress_fixture.h"
#include "puzzle/play/tray.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;

class PieceDragTest : public test::ProgressTest {
 protected:
  const MatrixBlock& Shown(Cell cell) const { return The<effects::BoardView>()->Shown()[cell]; }
};

TEST_F(PieceDragTest, ASlotLiftsItsOwnPieceWhateverTheOrderOfTheObjects) {
  Play(ClassicGame(BoardOf({"#"}), {kSingle, {}, kDomino}));
  The<Tray>()->Slot(0).GetObject().SetSiblingIndex(2);
  Drive("drop 0 5 5");
  EXPECT_EQ(std::popcount(MaskOf(Playing().board)), 2) << "the single block, not the domino";
  EXPECT_TRUE(Playing().tray[0].used);
  EXPECT_FALSE(Playing().tray[2].used);
}

// The board on screen may lag behind the game, as it does while a clear fades out.
TEST_F(PieceDragTest, APreviewTintsTheLinesThatTheGameWouldClearNotThoseOnScreen) {
  Play(ClassicGame(BoardOf({".#######", "#......."}), {kSingle}));
  The<effects::BoardView>()->Show(BoardOf({"........", "########"}));
  Drive("hold 0 0 1");
  EXPECT_EQ(Shown({5, 1}).blockType, "blue");
  EXPECT_NE(Shown({5, 0}).blockType, "blue");
  Drive("release");
}

}  // namespace
}  // namespace zembrel::puzzle
