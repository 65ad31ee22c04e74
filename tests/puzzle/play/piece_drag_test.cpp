#include <gmock/gmock.h>

#include "effects/board/board_view.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/input.h"
#include "progress_fixture.h"
#include "puzzle/play/piece_drag.h"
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

// The window changes shape under a finger that stays put. The piece stays with the finger at once, as far from it as
// it was, and from there it goes on following the finger as before.
TEST_F(PieceDragTest, AHeldPieceStaysWithTheFingerWhenTheWindowChangesShape) {
  Play(ClassicGame(BoardOf({"#"}), {kSingle}));
  Drive("hold 0 3 3");
  const Ref<Object> hand = The<PieceDrag>()->GetObject().Find("Hand");
  Input& input = Shared<Input>();
  const Vec2 finger = input.PointerPosition();
  const Vec2 apart = ScreenPosition(*hand) - finger;
  const Vec2 step = {30, 40};
  for (const Vec2Int& window : {Vec2Int(1080, 2340), Vec2Int(1920, 1080), Vec2Int(1200, 1600), Vec2Int(1080, 1920)}) {
    const std::string shape = fmt::format("{}x{}", window.x, window.y);
    Drive("window {} {}", window.x, window.y);
    EXPECT_LT(glm::distance(ScreenPosition(*hand) - finger, apart), 0.5f) << shape;
    const Vec2 before = ScreenPosition(*hand);
    input.PointerMove(kMouse, finger + step);
    Frames(2);
    EXPECT_LT(glm::distance(ScreenPosition(*hand) - before, step * Vec2(1.3f, 1.5f)), 0.5f) << shape << ": it jumped";
    input.PointerMove(kMouse, finger);
    Frames(2);
  }
  Drive("release");
  EXPECT_EQ(std::popcount(MaskOf(Playing().board)), 2) << "it lands where it was shown";
  EXPECT_EQ(Shown({3, 3}).blockType, "blue");
}

}  // namespace
}  // namespace zembrel::puzzle
