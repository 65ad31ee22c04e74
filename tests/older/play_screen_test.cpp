#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/input.h"
#include "engine/canvas/particle_system.h"
#include "engine/canvas/text.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "engine/host/desktop.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings_file.h"
#include "engine/view/pickers.h"
#include "frame/audio_system.h"
#include "frame/buttons.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "headless/screen.h"
#include "older/debug_menu.h"
#include "older/game_const.h"
#include "older/game_ending.h"
#include "older/group_rate_us.h"
#include "older/main_matrix_intro.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/panel_start.h"
#include "older/saved_state.h"
#include "puzzle/rules/board_mask.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/art/piece_colored.h"
#include "shell/save/migrate.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

class OlderPlay : public test::EngineTest {
 protected:
  // A player who has been through the tutorial, unless the test says otherwise.
  void Start(bool firstPlay = false) {
    if (!firstPlay && !Shared<DataFolder>().Exists(kSaveFile)) State().firstPlay = false;
    Build(R"(<scene-older name="Older"/>)");
    // The start screen shows first, and either its buttons or, a moment later, the board.
    RunUntil([this] { return !frame::UiFrame::UiStack().empty() && (Top() != "PanelStart" || IsVisible("Classic")); });
  }

  // With ZEMBREL_SHOTS set to a folder, leaves a screenshot there.
  static void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS"))
      headless::SaveScreenshot(fmt::format("{}/{}.png", folder, name));
  }

  static std::string Top() { return frame::UiFrame::UiStack().back()->Name(); }

  // The game that the saved-state file holds now, as a launch after a kill would read it; `read` takes the rest.
  static std::optional<SavedGame> OnDisk(std::shared_ptr<AttrGameGlobal>& read) {
    Shared<DataFolder>().WaitUntilIdle();
    read = AttrGameGlobal::Standalone(true);
    return GameOf(*read);
  }

  // Launches on a saved game, for a player past the tutorial.
  void StartOn(const SavedGame& saved) {
    State().firstPlay = false;
    SaveState(State(), &saved);
    Shared<DataFolder>().WaitUntilIdle();
    AttrGameGlobal::SetIts(nullptr);  // The launch reads the file.
    Start();
  }

  // Launches on a saved classic game whose board is dead, for a player whose 200 points earn an offer.
  void StartDead(const SavedGame& saved) {
    State().classicPlayCount = 6;
    StartOn(saved);
    RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
    Wait(1.1);  // Every button is off for the offer's first second.
  }

  // Plays until the board dies: the revive offer or the result road.
  void PlayUntilDead() {
    PanelGame& game = *PanelGame::Its();
    for (int drops = 0; !game.Data().isEnd; ++drops) {
      ASSERT_LT(drops, 500);
      ASSERT_TRUE(PlayAny());
    }
  }

  // Plays the first placement that fits, scanning the trays in order, once the last one's rule has run and a piece is
  // offered. False when none fits.
  bool PlayAny() {
    PanelGame& game = *PanelGame::Its();
    RunUntil([&game] { return game.IsReady() || game.Data().isEnd; });
    for (int idx = 0; idx < kTraySlots; ++idx) {
      for (int x = 0; x < kMainLen; ++x) {
        for (int y = 0; y < kMainLen; ++y) {
          if (game.PlacePiece(idx, {x, y})) return true;
        }
      }
    }
    return false;
  }
};

TEST_F(OlderPlay, ANewPlayerStartsOnTheBoardWithThreePiecesToPlay) {
  Start();
  EXPECT_EQ(Top(), "PanelGame");
  const Ref<Object> lowerLeft = Find("Board/0-0");
  const Ref<Object> lowerRight = Find("Board/7-0");
  const Ref<Object> upperLeft = Find("Board/0-7");
  ASSERT_TRUE(lowerLeft && lowerRight && upperLeft);
  EXPECT_LT(lowerLeft->WorldPosition().x, lowerRight->WorldPosition().x);
  EXPECT_LT(lowerLeft->WorldPosition().y, upperLeft->WorldPosition().y);
  // Cells a tenth of their edge apart, with that much to spare around the board.
  const float edge = lowerLeft->Size().x;
  EXPECT_NEAR(Find("Board/1-0")->AnchoredPosition().x - lowerLeft->AnchoredPosition().x, edge * 1.1f, 1e-3f);
  EXPECT_NEAR(lowerLeft->AnchoredPosition().x - edge / 2 + Find("Board")->Size().x / 2, edge / 10, 1e-3f);

  PanelGame& game = *PanelGame::Its();
  // The board's intro plays first, with the trays out of sight.
  EXPECT_FALSE(game.Data().enableDrag);
  EXPECT_FALSE(IsVisible("Trays/Tray0/Grid"));
  Wait(0.7);
  Look("older-intro");
  RunUntil([&game] { return game.Data().enableDrag; });
  ASSERT_EQ(game.Trays().size(), kTraySlots);
  for (const BottomMatrixData& tray : game.Trays()) EXPECT_FALSE(tray.used);
  Wait(1);  // The last blocks come to rest.
  for (const Ref<Object>& cell : Find("Board")->Children()) {
    const Ref<Object> block = cell->Child(0);
    EXPECT_NEAR(glm::distance(block->WorldPosition(), cell->WorldPosition()), 0, 1e-3) << cell->Name();
    EXPECT_EQ(block->LocalScale(), Vec3(1)) << cell->Name();
  }
  Look("older-game");
  // A spent tray and a cell off the board are refused.
  EXPECT_FALSE(game.PlacePiece(0, {-3, -3}));
  ASSERT_TRUE(PlayAny());
  EXPECT_GT(game.Data().normalScore, 0);
  Wait(0.5);  // The label counts up.
  EXPECT_EQ(TextOf("Score"), std::to_string(game.Data().normalScore));
}

// A running classic game whose rows 0 and 1 each miss their last cell, with single cells in the trays.
SavedGame TwoRowsToClear(int score, int combo) {
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = score, .leftReviveTimes = 2, .combo = combo},
                  .classicData = ClassicData{}};
  for (int x = 0; x < kMainLen - 1; ++x) {
    SetBlockForSpecifiedMatrix(saved.board, true, "red", {x, 0});
    SetBlockForSpecifiedMatrix(saved.board, true, "green", {x, 1});
  }
  SetBlockForSpecifiedMatrix(saved.board, true, "blue", {0, 3});
  for (int i = 0; i < kTraySlots; ++i) saved.trays.push_back({.shape = {{2, 2}}, .blockType = "purple"});
  return saved;
}

// A classic game of 500 points whose only free cells are the board's two diagonals, so that no single cell completes a
// line, with two single cells and a 3 by 3 square offered.
SavedGame Diagonals() {
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = 500, .leftReviveTimes = 2},
                  .classicData = ClassicData{}};
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      if (x != y && x != kMainLen - 1 - y) SetBlockForSpecifiedMatrix(saved.board, true, "green", {x, y});
    }
  }
  saved.trays = {{.shape = {{2, 2}}, .blockType = "red"},
                 {.shape = {{2, 2}}, .blockType = "red"},
                 {.shape = *GetShapeByName("9_D_1"), .blockType = "blue"}};
  return saved;
}

// A classic game of 500 points whose trays hold pieces that fit nowhere on a board with no free 3 by 3.
SavedGame DeadOnArrival() {
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = 500, .leftReviveTimes = 2},
                  .classicData = ClassicData{}};
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      if (x % 3 == 2 || y % 3 == 2) SetBlockForSpecifiedMatrix(saved.board, true, "green", {x, y});
    }
  }
  for (int i = 0; i < kTraySlots; ++i) saved.trays.push_back({.shape = *GetShapeByName("9_D_1"), .blockType = "red"});
  return saved;
}

TEST(OlderFeedback, PopUpsStandAFifthOfTheWayFromTheirLinesToTheBoardsMiddle) {
  const BoardGeometry board{.zero = {100, 200}, .pitch = {10, 20}, .lenX = 8, .lenY = 8};
  EXPECT_EQ(board.KeypadPoint(5), Vec2(135, 270));
  EXPECT_EQ(board.KeypadPoint(3), Vec2(170, 340));
  EXPECT_EQ(board.KeypadPoint(0), board.zero);
  // Row 0's middle is (135, 200): a fifth of the way up to the middle.
  EXPECT_EQ(board.ShowPosFor({}, {0}), Vec2(135, 214));
  // Column 0 and row 0 average to (117.5, 235).
  EXPECT_EQ(board.ShowPosFor({0}, {0}), Vec2(121, 242));

  const struct {
    int count;
    bool allCleared;
    std::string word;
  } words[] = {{0, false, ""},          {1, false, ""},        {2, false, "Good"},       {3, false, "Great"},
               {4, false, "Excellent"}, {7, false, "Amazing"}, {1, true, "Unbelievable"}};
  for (const auto& w : words) EXPECT_EQ(GetPerformanceStringByEliminationCount(w.count, w.allCleared), w.word);
}

TEST_F(OlderPlay, AComboShowsItsBadgeAndPaysItsBonusEvenWhenTheNextClearCutsItShort) {
  State().classicBestScore = 50;
  StartOn(TwoRowsToClear(100, 1));
  ASSERT_EQ(Top(), "PanelGame");
  PanelGame& game = *PanelGame::Its();
  EXPECT_TRUE(IsVisible("ScoreCombo/Light"));  // A continued combo shows at once.
  RunUntil([&game] { return game.Data().enableDrag; });
  const Vec3 rest = game.GetObject().WorldPosition();

  // One cell and one line now; the combo's bonus of 10 x 3 follows its badge. The line's flash pops.
  TakeSounds();
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  std::vector<std::string> played = TakeSounds();
  EXPECT_EQ(std::ranges::count(played, "BubbleSound"), 1);
  EXPECT_EQ(game.Data().normalScore, 111);
  EXPECT_EQ(game.Data().combo, 2);
  Wait(0.1);
  EXPECT_TRUE(IsVisible("Combo/Parent-Count"));
  EXPECT_TRUE(IsVisible("NewRecord/AnimEffectPanelGameNewRecordText"));  // 111 beats the best of 50.
  std::ranges::copy(TakeSounds(), std::back_inserter(played));
  EXPECT_EQ(std::ranges::count(played, "NewHighScore"), 1);
  Look("older-combo");

  // Cuts the first badge short, which pays its bonus at once: 30 + 11 now, 10 x 4 later.
  ASSERT_TRUE(game.PlacePiece(1, {7, 1}));
  EXPECT_EQ(game.Data().normalScore, 152);
  Wait(2);
  EXPECT_EQ(game.Data().normalScore, 111 + 30 + 11 + 40);
  EXPECT_EQ(TextOf("Score"), "192");
  EXPECT_EQ(TextOf("Best/Value"), "192");  // The best follows a record as it is set.
  EXPECT_EQ(State().classicBestScore, 192);
  EXPECT_FALSE(IsVisible("Combo"));
  // Both clears shook the screen, the second before the first had ended: it is back where it stood before them.
  EXPECT_EQ(game.GetObject().WorldPosition(), rest);
  EXPECT_FALSE((game.Board()[Cell{3, 0}].occupied));
  EXPECT_TRUE((game.Board()[Cell{0, 3}].occupied));

  // Three placements without a clear end the combo, and its light goes out.
  for (int drops = 0; game.Data().combo != kNoCombo; ++drops) {
    ASSERT_LT(drops, 12);
    ASSERT_TRUE(PlayAny());
  }
  Wait(1.5);
  EXPECT_EQ(game.Data().combo, kNoCombo);
  EXPECT_FALSE(IsVisible("ScoreCombo"));
}

// Beside the board's outer columns the combo's badge moves in: its word and its count stay whole on the screen.
TEST_F(OlderPlay, AComboBesideAnOuterColumnKeepsItsWordAndCountOnTheScreen) {
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = 100, .leftReviveTimes = 2, .combo = 1},
                  .classicData = ClassicData{}};
  for (int y = 0; y < kMainLen - 1; ++y) {
    SetBlockForSpecifiedMatrix(saved.board, true, "red", {0, y});
    SetBlockForSpecifiedMatrix(saved.board, true, "green", {kMainLen - 1, y});
  }
  SetBlockForSpecifiedMatrix(saved.board, true, "blue", {3, 3});
  for (int i = 0; i < kTraySlots; ++i) saved.trays.push_back({.shape = {{2, 2}}, .blockType = "purple"});
  StartOn(saved);
  PanelGame& game = *PanelGame::Its();
  for (const int column : {0, kMainLen - 1}) {
    RunUntil([&game] { return game.Data().enableDrag; });
    ASSERT_TRUE(game.PlacePiece(column == 0 ? 0 : 1, {column, kMainLen - 1}));
    Wait(0.5);
    ASSERT_TRUE(IsVisible("Combo/Parent-Count")) << column;
    const Rect screen = ScreenRect(*Find("PanelGame"));
    for (const char* part : {"Combo/Txt-Combo/Word", "Combo/Parent-Count"}) {
      const Rect shown = ScreenRect(*Find(part));
      EXPECT_GE(shown.min.x, screen.min.x - 0.5f) << "column " << column << ": " << part;
      EXPECT_LE(shown.Max().x, screen.Max().x + 0.5f) << "column " << column << ": " << part;
    }
    if (column == 0) Look("older-combo-left");
    Wait(2);
  }
}

// A record counts up from the score shown, below the best it beats: the best stands until the count passes it, and
// never goes back on the way.
TEST_F(OlderPlay, TheBestStandsWhileARecordCountsUpPastIt) {
  State().classicBestScore = 105;
  StartOn(TwoRowsToClear(100, 1));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.Data().enableDrag; });
  ASSERT_EQ(TextOf("Best/Value"), "105");
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));  // 11 points: 111 beats 105
  std::vector<int> shown;
  for (int frame = 0; frame < 90; ++frame) {
    Frames();
    shown.push_back(std::stoi(TextOf("Best/Value")));
  }
  EXPECT_GE(std::ranges::min(shown), 105) << fmt::format("{}", shown);
  EXPECT_TRUE(std::ranges::is_sorted(shown)) << fmt::format("{}", shown);
  EXPECT_EQ(TextOf("Best/Value"), TextOf("Score"));
  EXPECT_EQ(std::to_string(State().classicBestScore), TextOf("Best/Value"));
}

// A dragged piece snaps to the cell its first block is over, cutting toward zero: beside the first column it still
// lands there up to one and a half cells out, while past the last one half a cell is the limit.
TEST_F(OlderPlay, ADraggedPieceSnapsTowardZeroAndGoesBackWhereItDoesNotFit) {
  StartOn(TwoRowsToClear(100, 0));
  PanelGame& game = *PanelGame::Its();
  const float pitch = game.FingerToPlace(0, {1, 2}).x - game.FingerToPlace(0, {0, 2}).x;
  ASSERT_GT(pitch, 0);
  const struct {
    Cell cell;
    float pitches;
    bool lands;
  } drops[] = {{{0, 2}, -1.4f, true}, {{0, 4}, -1.6f, false}, {{7, 4}, 0.6f, false}, {{7, 4}, 0.4f, true}};
  for (const auto& d : drops) {
    RunUntil([&game] { return game.IsReady(); });
    const int idx =
        static_cast<int>(std::ranges::find(game.Trays(), false, &BottomMatrixData::used) - game.Trays().begin());
    TakeSounds();
    headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(idx)),
                   game.FingerToPlace(idx, d.cell) + Vec2(d.pitches * pitch, 0));
    const std::vector<std::string> played = TakeSounds();
    EXPECT_EQ(std::ranges::count(played, "BeginDrag"), 1) << d.pitches;
    // The way from the tray may cross other fitting cells; each new one is shown with its sound.
    if (d.lands) EXPECT_GE(std::ranges::count(played, "DragPaint"), 1) << d.pitches;
    headless::LetGo(GetHost());
    Wait(0.05);
    EXPECT_EQ(game.Board()[d.cell].occupied, d.lands) << d.pitches;
    EXPECT_EQ(game.Trays()[idx].used, d.lands) << d.pitches;
  }
}

// A classic game of 100 points on an empty board, its trays offering `shapes`.
SavedGame EmptyBoardOffering(const std::vector<Shape>& shapes) {
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = 100, .leftReviveTimes = 2},
                  .classicData = ClassicData{}};
  for (const Shape& shape : shapes) saved.trays.push_back({.shape = shape, .blockType = "purple"});
  return saved;
}

// A piece belongs to the finger that took it up: a second finger that drags from another tray meanwhile neither
// carries it nor lets it go, and the first finger lands it where it holds it.
TEST_F(OlderPlay, ASecondFingerNeitherCarriesNorDropsThePieceTheFirstHolds) {
  const Shape cell = *GetShapeByName("1_D_1");
  StartOn(EmptyBoardOffering({cell, cell, cell}));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  const Vec2 held = game.FingerToPlace(0, {0, 0});
  const Vec2 elsewhere = game.FingerToPlace(0, {7, 7});
  headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(0)), held);
  constexpr int kSecond = kMouse + 1;
  Input& input = Shared<Input>();
  const Vec2 from = ScreenPosition(*game.TrayHandle(1));
  input.PointerDown(kSecond, from);
  Frames(1);
  for (int step = 1; step <= 10; ++step) {
    input.PointerMove(kSecond, glm::mix(from, elsewhere, static_cast<float>(step) / 10));
    Frames(1);
  }
  input.PointerUp(kSecond, elsewhere);
  Frames(3);
  EXPECT_FALSE(game.Trays()[0].used) << "still held";
  EXPECT_FALSE(game.Trays()[1].used);
  EXPECT_FALSE(game.Board()[Cell(7, 7)].occupied);
  headless::LetGo(GetHost());
  Wait(0.05);
  EXPECT_TRUE(game.Trays()[0].used);
  EXPECT_TRUE(game.Board()[Cell(0, 0)].occupied);
  EXPECT_FALSE(game.Board()[Cell(7, 7)].occupied);
  EXPECT_FALSE(game.Trays()[1].used);
  EXPECT_TRUE(IsVisible("Tray1/Grid")) << "the second tray shows its piece";
}

// The finger carries the drag grid by the middle of its bottom edge, at its own x and at 1.2 times its height less
// 100; the piece snaps by its first cell in column order, not by the first cell of its list. A drop worked out from
// that lands on the cells the rule gives, against each edge of the board, and the finger points that the game offers
// its players by gestures are the same.
TEST_F(OlderPlay, ADropAtAFingerPointLandsOnTheCellsThatTheDragRuleGives) {
  const struct {
    Shape shape;  // In its tray's grid.
    Cell snapping;
    Cell onto;
    std::vector<Cell> lands;
  } drops[] = {
      {{{2, 2}, {1, 2}, {3, 2}}, {1, 2}, {0, 7}, {{0, 7}, {1, 7}, {2, 7}}},
      {{{2, 2}, {1, 2}, {1, 1}}, {1, 1}, {6, 6}, {{6, 6}, {6, 7}, {7, 7}}},
      {{{2, 2}, {1, 2}, {2, 1}}, {1, 2}, {0, 1}, {{0, 1}, {1, 1}, {1, 0}}},
  };
  std::vector<Shape> shapes;
  for (const auto& d : drops) shapes.push_back(d.shape);
  StartOn(EmptyBoardOffering(shapes));
  PanelGame& game = *PanelGame::Its();
  for (int idx = 0; idx < kTraySlots; ++idx) {
    const auto& d = drops[idx];
    RunUntil([&game] { return game.IsReady(); });
    const Vec2 offered = game.FingerToPlace(idx, d.onto + (d.shape.front() - d.snapping));
    const Vec2 probe = ScreenPosition(*game.TrayHandle(idx)) + Vec2(40, 300);
    headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(idx)), probe);
    const Rect grid = ScreenRect(*Find("Dragging"));
    EXPECT_NEAR(grid.Center().x, probe.x, 0.5f) << idx;
    EXPECT_NEAR(grid.min.y, probe.y * 1.2f - 100, 0.5f) << idx;

    const Vec2 held = ScreenPosition(*Find(fmt::format("Dragging/{}-{}", d.snapping.x, d.snapping.y)));
    const Vec2 bottom = ScreenPosition(*Find(fmt::format("Board/{}-{}", d.onto.x, d.onto.y))) -
                        (held - Vec2(grid.Center().x, grid.min.y));
    const Vec2 finger(bottom.x, (bottom.y + 100) / 1.2f);
    EXPECT_NEAR(glm::distance(offered, finger), 0, 0.5f) << idx;
    Shared<Input>().PointerMove(kMouse, finger + Vec2(20, -20));  // A little off the centre, as a hand would be.
    Frames(3);
    headless::LetGo(GetHost());
    Wait(0.05);
    ASSERT_TRUE(game.Trays()[idx].used) << idx;
    for (Cell cell : d.lands) EXPECT_TRUE(game.Board()[cell].occupied) << idx << ": " << cell.x << "," << cell.y;
  }
  int occupied = 0;
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) occupied += game.Board()[Cell{x, y}].occupied ? 1 : 0;
  }
  EXPECT_EQ(occupied, 9);
}

// The longest pieces, across and upright, keep the screen's margin of 48 in their trays, their raised blocks and the
// shadows under them included.
TEST_F(OlderPlay, TheLongestPiecesKeepTheScreensMarginInTheirTrays) {
  const Shape across = *GetShapeByName("5_I_1");
  const Shape upright = *GetShapeByName("5_I_2");
  StartOn(EmptyBoardOffering({across, upright, across}));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  Wait(0.5);  // The pieces have grown to their size.
  Look("older-long-pieces");
  constexpr float kMargin = 48;
  int shown = 0;
  for (int idx = 0; idx < kTraySlots; ++idx) {
    for (const Ref<Object>& cell : Find(fmt::format("Tray{}/Grid", idx))->Children()) {
      for (const Ref<Object>& part : {cell, cell->Child(0)}) {
        const Ref<Image> image = part->Get<Image>();
        if (!image->GetSprite() || image->GetColor().a == 0) continue;
        ++shown;
        const Rect rect = ScreenRect(*part);
        const std::string where = fmt::format("Tray{}/{}/{}", idx, cell->Name(), part->Name());
        EXPECT_GE(rect.min.x, kMargin) << where;
        EXPECT_LE(rect.Max().x, 1080 - kMargin) << where;
        EXPECT_GE(rect.min.y, kMargin) << where;
      }
    }
  }
  EXPECT_EQ(shown, 3 * 5 * 2) << "each cell shows its block and its shadow";
}

// A tray's block stands raised up and to the left over its shadow, so it reaches over the cells above it and to its
// left: those are drawn before it, and their shadows never lie over it.
TEST_F(OlderPlay, ATraysRaisedBlocksAreDrawnOverTheShadowsOfTheCellsThatTheyReachOver) {
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  int trays = 0;
  for (const BlockGrid& grid : PanelGame::Its()->TrayViews()) {
    ++trays;
    const auto order = [&grid](int x, int y) { return grid.View({x, y})->GetObject().SiblingIndex(); };
    for (int x = 0; x < kBottomLen; ++x) {
      for (int y = 0; y < kBottomLen; ++y) {
        if (y + 1 < kBottomLen) EXPECT_LT(order(x, y + 1), order(x, y)) << x << ", " << y << " and the cell above";
        if (x > 0) EXPECT_LT(order(x - 1, y), order(x, y)) << x << ", " << y << " and the cell to the left";
      }
    }
  }
  EXPECT_EQ(trays, kTraySlots);
  Wait(1);  // The pieces have grown into their trays.
  Look("older-trays");
}

// A piece comes into its tray growing from a fifth of its size, with a light where it lands. The three pieces after
// the last one placed come 0.2 s later, once the placement's rule has run, not at once.
TEST_F(OlderPlay, PiecesGrowIntoTheirTraysAndTheNextThreeCome0Point2SecondsAfterTheLast) {
  SavedGame saved = TwoRowsToClear(100, 0);
  saved.trays[1].used = saved.trays[2].used = true;
  StartOn(saved);
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  const Ref<Object> tray = game.TrayHandle(0);
  Wait(0.05);  // Taken up again, the saved piece arrives as a dealt one does.
  EXPECT_LT(tray->LocalScale().x, 0.6f);
  Wait(0.25);
  EXPECT_NEAR(tray->LocalScale().x, 1, 1e-3f);
  EXPECT_TRUE(IsVisible("Tray0/AnimEffectBlockAppear"));
  Look("older-block-appear");
  EXPECT_FALSE(game.TrayHandle(1)->Find("AnimEffectBlockAppear")) << "a spent tray has nothing arriving";

  ASSERT_TRUE(game.PlacePiece(0, {3, 5}));
  EXPECT_TRUE(game.Data().enableDrag) << "the rule has run";
  Wait(0.15);
  EXPECT_FALSE(game.IsReady()) << "no piece yet";
  Wait(0.1);
  ASSERT_TRUE(game.IsReady());
  for (const BottomMatrixData& offered : game.Trays()) EXPECT_FALSE(offered.used);
  EXPECT_LT(tray->LocalScale().x, 1);
}

// While a piece is held where it would complete row 0, the whole row shows in the piece's colour.
TEST_F(OlderPlay, APreviewThatCompletesARowShowsTheRowInThePiecesColour) {
  StartOn(TwoRowsToClear(100, 0));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  const auto spriteAt = [this](int x, int y) {
    return Find(fmt::format("Board/{}-{}", x, y))->Child(0)->Get<Image>()->GetSprite().Name();
  };
  headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(0)), game.FingerToPlace(0, {7, 0}));
  EXPECT_EQ(spriteAt(7, 0), "tip_bg");
  EXPECT_EQ(spriteAt(3, 0), "purple");
  EXPECT_EQ(spriteAt(3, 1), "green") << "row 1 is not completed";
  Look("older-preview-row");
  headless::LetGo(GetHost());
  // The drop keeps what the preview showed: the cleared row fades out in the piece's colour.
  Frames(1);
  EXPECT_FALSE((game.Board()[Cell{3, 0}].occupied));
  EXPECT_EQ(spriteAt(3, 0), "purple");
  EXPECT_EQ(spriteAt(7, 0), "purple");
  Wait(0.5);
  EXPECT_EQ(spriteAt(3, 0), "");
  EXPECT_EQ(spriteAt(3, 1), "green");
}

// A chosen clear-effect theme plays the current build's effect along the line, in the colour of the piece that
// cleared it, as the current build's board shows it: a red piece's bubbles are red, a green piece's juice green.
TEST_F(OlderPlay, AChosenThemesLineEffectTakesThePiecesColour) {
  Start();
  PanelGame& game = *PanelGame::Its();
  for (const auto& [theme, colour, isX] :
       {std::tuple{"Bubble", "red", false}, {"Bubble", "purple", true}, {"Beverage", "green", false}}) {
    SCOPED_TRACE(fmt::format("{} {}", theme, colour));
    game.Feedback().ShowEliminateAnimFor(isX, 2, colour, theme);
    const std::string path = fmt::format("Lines/Eliminate{}_{}", isX ? "Col" : "Row", theme);
    const Ref<Object> effect = game.GetObject().Find(path);
    ASSERT_TRUE(effect);
    const std::vector<Ref<shell::PieceColored>> parts =
        effect->GetAllInChildren<shell::PieceColored>(Inactive::Include);
    ASSERT_FALSE(parts.empty());
    for (const Ref<shell::PieceColored>& part : parts) {
      const Ref<ParticleSystem> particles = part->Get<ParticleSystem>();
      const Sprite sprite = particles ? particles->sprites.at(0) : part->Get<Image>()->GetSprite();
      EXPECT_TRUE(sprite.Name().ends_with(colour) || part->Get<Graphic>()->GetColor() != Color::White())
          << part->GetObject().Path() << " shows " << sprite.Name();
    }
    Wait(0.3);
    Look(fmt::format("older-theme-{}-{}", theme, colour));
    Wait(1.8);
    EXPECT_FALSE(game.GetObject().Find(path)) << "the effect goes";
  }
}

// The running game is written twice a second: a kill loses at most the last half second, here the last placement.
// A quit writes at once.
TEST_F(OlderPlay, TheGameIsWrittenTwiceASecondSoAKillLosesAtMostTheLastPlacement) {
  StartOn(TwoRowsToClear(100, 0));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  Wait(1);
  std::shared_ptr<AttrGameGlobal> read;
  ASSERT_TRUE(game.PlacePiece(0, {3, 5}));
  std::optional<SavedGame> onDisk = OnDisk(read);
  ASSERT_TRUE(onDisk);
  EXPECT_FALSE((onDisk->board[Cell{3, 5}].occupied)) << "a kill now loses the placement";
  EXPECT_EQ(onDisk->gameData.normalScore, 100);
  Wait(0.52);
  onDisk = OnDisk(read);
  ASSERT_TRUE(onDisk);
  EXPECT_TRUE((onDisk->board[Cell{3, 5}].occupied));
  EXPECT_EQ(onDisk->gameData.normalScore, 101);

  // Killed right after the next placement: the relaunch has the game as it was half a second before.
  ASSERT_TRUE(game.PlacePiece(1, {4, 5}));
  Shared<DataFolder>().WaitUntilIdle();
  const std::string atTheKill = Shared<DataFolder>().Read(kSaveFile).value();
  RestartWorld([&] { std::ofstream(DataPath() / kSaveFile, std::ios::binary | std::ios::trunc) << atTheKill; });
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  EXPECT_TRUE((PanelGame::Its()->Board()[Cell{3, 5}].occupied));
  EXPECT_FALSE((PanelGame::Its()->Board()[Cell{4, 5}].occupied));
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 101);

  // Quit right after a placement: it is there at the next launch.
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {4, 5}));
  RestartWorld();
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  EXPECT_TRUE((PanelGame::Its()->Board()[Cell{4, 5}].occupied));
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 102);
}

// A combo's bonus comes once its badge has shown. Sent to the background meanwhile, the game is written with it paid,
// and the badge then adds nothing more; quit meanwhile, the next launch has it.
TEST_F(OlderPlay, ABonusOnItsWayIsPaidWhenTheGameGoesToTheBackgroundOrQuits) {
  StartOn(TwoRowsToClear(100, 1));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  std::shared_ptr<AttrGameGlobal> read;
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  ASSERT_EQ(game.Data().normalScore, 111);  // The cell and the line; 10 x 3 once the badge has shown.
  GetHost().SetPaused(true);
  const std::optional<SavedGame> paused = OnDisk(read);
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->gameData.normalScore, 141);
  GetHost().SetPaused(false);
  Wait(2);
  EXPECT_EQ(game.Data().normalScore, 141);
  EXPECT_EQ(TextOf("Score"), "141");

  ASSERT_TRUE(game.PlacePiece(1, {7, 1}));  // 11 now and 10 x 4 after the badge.
  RestartWorld();
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 141 + 11 + 40);
}

// The game is written twice a second while a combo's bonus is on its way, with the bonus paid and the best that it
// raises: a kill then loses neither, and the relaunch does not pay it again. The running game still pays it when its
// badge has shown.
TEST_F(OlderPlay, AKillWhileABonusIsOnItsWayKeepsTheBonusAndTheBestItRaises) {
  State().classicBestScore = 120;
  StartOn(TwoRowsToClear(100, 1));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  ASSERT_EQ(game.Data().normalScore, 111);  // The cell and the line; 10 x 3 once the badge has shown.
  Wait(0.55);                               // A write, with the badge still up.
  ASSERT_EQ(game.Data().normalScore, 111);
  EXPECT_EQ(State().classicBestScore, 120);
  std::shared_ptr<AttrGameGlobal> read;
  const std::optional<SavedGame> onDisk = OnDisk(read);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->gameData.normalScore, 141);
  EXPECT_EQ(read->classicBestScore, 141);
  ASSERT_TRUE(onDisk->classicData);
  EXPECT_TRUE(onDisk->classicData->newRecord);
  const std::string atTheKill = Shared<DataFolder>().Read(kSaveFile).value();

  // The badge pays the bonus, and the record that it sets is announced then.
  TakeSounds();
  Wait(1.5);
  EXPECT_EQ(game.Data().normalScore, 141);
  EXPECT_EQ(State().classicBestScore, 141);
  EXPECT_EQ(std::ranges::count(TakeSounds(), "NewHighScore"), 1);

  RestartWorld([&] { std::ofstream(DataPath() / kSaveFile, std::ios::binary | std::ios::trunc) << atTheKill; });
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  Wait(2);
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 141);
  EXPECT_EQ(State().classicBestScore, 141);

  // A board that dies before the bonus lands is written at once with the best that the bonus raises.
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {7, 1}));  // 11 now and 10 x 4 after the badge.
  PanelGame::Its()->Ending().DealDead();
  EXPECT_FALSE(OnDisk(read));
  EXPECT_EQ(read->classicBestScore, 141 + 11 + 40);
  EXPECT_EQ(State().classicBestScore, 141 + 11);
}

// A board that a clearing placement leaves dead waits a second, for its clears to be seen, before its end is dealt.
// A kill in that second keeps the game: the next launch takes it up, and it ends there, counted once and with its
// revive offer.
TEST_F(OlderPlay, AKillBeforeTheEndOfABoardThatDiedWithAClearIsDealtKeepsTheGame) {
  // Row 0 and column 7 lack only their shared cell, and every other line one cell of the diagonal above row 0, so no
  // 3 by 3 square fits once the two are cleared.
  SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                  .gameData = {.enableDrag = true, .normalScore = 500, .leftReviveTimes = 2},
                  .classicData = ClassicData{}};
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      if (!(x == 7 && y == 0) && y != x + 1) SetBlockForSpecifiedMatrix(saved.board, true, "green", {x, y});
    }
  }
  saved.trays = {{.shape = {{2, 2}}, .blockType = "red"},
                 {.shape = *GetShapeByName("9_D_1"), .blockType = "blue"},
                 {.shape = *GetShapeByName("9_D_1"), .blockType = "blue"}};
  State().classicPlayCount = 6;
  StartOn(saved);
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  ASSERT_EQ(game.Data().normalScore, 521);  // A cell and two lines.
  ASSERT_TRUE(game.Data().isEnd);
  Wait(0.6);  // A write, before the end is dealt.
  ASSERT_FALSE(IsVisible("Revive/ReviveButton"));
  std::shared_ptr<AttrGameGlobal> read;
  const std::optional<SavedGame> kept = OnDisk(read);
  ASSERT_TRUE(kept) << "the game is still under way";
  EXPECT_EQ(kept->gameData.normalScore, 521);
  EXPECT_FALSE((kept->board[Cell{7, 0}].occupied)) << "with its lines cleared";
  EXPECT_EQ(read->classicPlayCount, 6);
  const std::string atTheKill = Shared<DataFolder>().Read(kSaveFile).value();

  RestartWorld([&] { std::ofstream(DataPath() / kSaveFile, std::ios::binary | std::ios::trunc) << atTheKill; });
  Start();
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 521);
  EXPECT_EQ(State().classicPlayCount, 7);
}

// Replay or Home in the settings while a combo's bonus is on its way gives the game up with the bonus paid, so a
// record that the bonus carries further stands in the best score.
TEST_F(OlderPlay, ReplayOrHomeWhileABonusIsOnItsWayKeepsItInTheBest) {
  for (const char* giveUp : {"Window/Replay", "Window/HomeRow/Home"}) {
    SCOPED_TRACE(giveUp);
    RestartWorld();
    State().classicPlayCount = 6;  // Past the Home rule, so that the settings offer Home.
    State().classicBestScore = 50;
    StartOn(TwoRowsToClear(100, 1));
    if (Top() == "PanelStart") Tap("Classic");
    RunUntil([] { return PanelGame::Its() && PanelGame::Its()->IsReady(); });
    Tap("PanelGame/Settings");
    RunUntil([] { return Top() == "GroupSettings"; });
    PanelGame& game = *PanelGame::Its();
    ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
    ASSERT_EQ(State().classicBestScore, 111);  // The cell and the line; 10 x 3 once the badge has shown.
    Tap(giveUp);
    EXPECT_EQ(State().classicBestScore, 141);
    Wait(2);
    EXPECT_EQ(State().classicBestScore, 141);
    // Paid to the game given up, and not again to the new one.
    if (std::string_view(giveUp) == "Window/Replay") EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
    std::shared_ptr<AttrGameGlobal> read;
    OnDisk(read);
    EXPECT_EQ(read->classicBestScore, 141);
  }
}

// Going to the background writes the game at once, and so does a game over, which keeps no game and counts it.
TEST_F(OlderPlay, APauseAndAGameOverAreWrittenAtOnce) {
  StartOn(Diagonals());
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  std::shared_ptr<AttrGameGlobal> read;
  ASSERT_TRUE(game.PlacePiece(0, {0, 0}));
  GetHost().SetPaused(true);
  const std::optional<SavedGame> paused = OnDisk(read);
  ASSERT_TRUE(paused);
  EXPECT_TRUE((paused->board[Cell{0, 0}].occupied));
  GetHost().SetPaused(false);

  // The square fits nowhere once the other cell has been placed.
  ASSERT_TRUE(game.PlacePiece(1, {1, 1}));
  ASSERT_TRUE(game.Data().isEnd);
  EXPECT_FALSE(OnDisk(read));
  EXPECT_EQ(read->classicPlayCount, 1);
}

// A game given up is gone from the file at once: a kill right after Replay or Home does not bring it back.
TEST_F(OlderPlay, AGameGivenUpByReplayOrHomeIsGoneFromTheFileAtOnce) {
  for (const char* giveUp : {"Window/Replay", "Window/HomeRow/Home"}) {
    if (giveUp != std::string("Window/Replay")) RestartWorld();
    State().classicPlayCount = 6;  // Past the Home rule, so that the settings offer Home.
    StartOn(TwoRowsToClear(100, 0));
    if (Top() == "PanelStart") Tap("Classic");
    RunUntil([] { return PanelGame::Its() && PanelGame::Its()->IsReady(); });
    Wait(1);
    std::shared_ptr<AttrGameGlobal> read;
    ASSERT_TRUE(OnDisk(read)) << giveUp;
    Tap("PanelGame/Settings");
    RunUntil([] { return Top() == "GroupSettings"; });
    Tap(giveUp);
    EXPECT_FALSE(OnDisk(read)) << giveUp;
  }
}

// A daily level left running at the last launch waits for its day; opening the calendar meanwhile keeps it in the file.
TEST_F(OlderPlay, ADailyLevelLeftRunningStaysSavedWhileThePlayerGoesToTheCalendar) {
  State().classicPlayCount = 6;
  SavedGame saved = TwoRowsToClear(100, 0);
  saved.gameData.adventureLevelId = 7;
  saved.classicData.reset();
  saved.scoreModeData = ScoreModeData{500};
  StartOn(saved);
  ASSERT_EQ(Top(), "PanelStart");
  Tap("Adventure");
  RunUntil([] { return Top() == "PanelCalendar"; });
  std::shared_ptr<AttrGameGlobal> read;
  const std::optional<SavedGame> onDisk = OnDisk(read);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->gameData.adventureLevelId, 7);
  EXPECT_EQ(MaskOf(onDisk->board), MaskOf(saved.board));
}

TEST(OlderIntro, PatternsAreDrawnByWeightFromTheHour) {
  const struct {
    int r;
    std::string pattern;
  } draws[] = {{0, "Row_BottomToTop_FlyInFromLeft"},
               {599, "Block_InToOut_Rotate"},
               {600, "Block_LeftToRightTopToBottom_Emerge"},
               {2199, "Block_InToOut_DealingCardFromCenter"}};
  for (const auto& d : draws) EXPECT_EQ(MainMatrixIntro::PatternFor(d.r), d.pattern) << d.r;
  int total = 0;
  for (const auto& pattern : MainMatrixIntro::Patterns()) total += pattern.weight;
  EXPECT_EQ(total, MainMatrixIntro::kWeightTotal);
  // In UTC, as the tests' clock runs: one seed for the whole hour.
  const std::int64_t at1405 = DateTime::Utc(2026, 3, 2, 14, 5).UnixMillis();
  EXPECT_EQ(MainMatrixIntro::HourSeed(at1405), 2026030214);
  EXPECT_EQ(MainMatrixIntro::HourSeed(DateTime::Utc(2026, 3, 2, 14, 55).UnixMillis()), 2026030214);
  EXPECT_EQ(MainMatrixIntro::HourSeed(DateTime::Utc(2026, 3, 2, 15, 0).UnixMillis()), 2026030215);
}

// The board opens alone. A classic game's settings button and scores pop in past their size once its pieces are
// dealt, the score a little further, and settle; the tutorial shows them only from its last step, fading in. The
// developer's button comes with them.
TEST_F(OlderPlay, TheSettingsAndTheScoresComeInOnceTheBoardHasOpened) {
  const auto shown = [this] {
    return std::vector<bool>{IsVisible("PanelGame/Settings"), IsVisible("PanelGame/Best"), IsVisible("PanelGame/Score"),
                             IsVisible("PanelGame/Debug")};
  };
  const std::vector<bool> none(4, false);
  const std::vector<bool> all(4, true);
  Shared<LaunchOptions>().dev = true;
  Start();  // A player below the Home rule: the board opens after a moment.
  PanelGame& game = *PanelGame::Its();
  ASSERT_FALSE(game.IsReady());
  EXPECT_EQ(shown(), none) << "during the board's intro";
  RunUntil([&game] { return game.IsReady(); });
  const auto scales = [this] {
    std::vector<float> found;
    for (const char* path : {"PanelGame/Settings", "PanelGame/Best", "PanelGame/Score"}) {
      found.push_back(Find(path)->LocalScale().x);
    }
    return found;
  };
  for (float scale : scales()) EXPECT_LT(scale, 0.5f) << "growing from nothing";
  std::vector<float> peak(3, 0);
  for (const double began = Time::Seconds(); Time::Seconds() - began < 0.4;) {
    Frames(1);
    const std::vector<float> now = scales();
    for (size_t i = 0; i < now.size(); ++i) peak[i] = std::max(peak[i], now[i]);
  }
  EXPECT_NEAR(peak[0], 1.4f / 1.2f, 0.01f);
  EXPECT_NEAR(peak[1], 1.4f / 1.2f, 0.01f);
  EXPECT_NEAR(peak[2], 1.2f, 0.01f);
  EXPECT_EQ(scales(), std::vector<float>(3, 1));
  EXPECT_EQ(shown(), all);

  RestartWorld([&] { std::filesystem::remove(DataPath() / kSaveFile); });
  Shared<LaunchOptions>().dev = true;
  Start(true);
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
  EXPECT_EQ(shown(), none) << "the first tutorial step";
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {4, 3}));
  RunUntil([] { return PanelGame::Its()->TutorialIdx() == 1 && PanelGame::Its()->Data().enableDrag; });
  EXPECT_EQ(shown(), none) << "the second tutorial step";
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {2, 4}));
  RunUntil([] { return PanelGame::Its()->TutorialIdx() == 2; });
  Frames(2);
  EXPECT_EQ(shown(), all) << "the last tutorial step";
  EXPECT_LT(Find("PanelGame/Score")->Get<Text>()->GetColor().a, 1) << "fading in";
  Wait(0.4);
  EXPECT_EQ(Find("PanelGame/Score")->Get<Text>()->GetColor().a, 1);
}

TEST_F(OlderPlay, ANewPlayerIsShownThreeTutorialStepsThatBecomeAClassicGame) {
  Start(true);
  PanelGame& game = *PanelGame::Its();
  const auto offered = [&game] {
    std::vector<int> slots;
    for (int i = 0; i < kTraySlots; ++i)
      if (!game.Trays()[i].used) slots.push_back(i);
    return slots;
  };
  RunUntil([&game] { return game.Data().enableDrag; });
  EXPECT_EQ(game.TutorialIdx(), 0);
  EXPECT_EQ(offered(), std::vector<int>{1});
  EXPECT_EQ(game.Trays()[1].blockType, "orange");
  EXPECT_FALSE(IsVisible("PanelGame/Settings"));
  Wait(1);
  EXPECT_TRUE(IsVisible("Finger"));
  const Ref<Object> guide = game.TrayHandle(1)->Find("vfx-guide");
  ASSERT_TRUE(guide) << "the middle tray is lit while the hint plays";
  EXPECT_TRUE(guide->IsActive());
  EXPECT_FALSE(game.TrayHandle(1)->Find("AnimEffectBlockAppear"))
      << "the guided steps' piece arrives without its light";
  Look("older-tutorial");
  // The piece goes only where the finger shows, even onto free cells elsewhere.
  EXPECT_FALSE(game.PlacePiece(1, {4, 5}));
  ASSERT_TRUE(game.PlacePiece(1, {4, 3}));
  EXPECT_FALSE(IsVisible("Finger"));
  EXPECT_FALSE(guide->IsActive());
  EXPECT_EQ(game.Data().normalScore, 0);  // The guided steps neither score nor count a combo.
  EXPECT_EQ(game.Data().combo, kNoCombo);

  RunUntil([&game] { return game.TutorialIdx() == 1 && game.Data().enableDrag; });
  EXPECT_EQ(game.Trays()[1].shape, *GetShapeByName("3_I_2"));
  EXPECT_FALSE(game.PlacePiece(1, {4, 4}));
  // Leaving during the second step brings the first back at the next launch.
  RestartWorld();
  Start(true);
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
  EXPECT_EQ(PanelGame::Its()->TutorialIdx(), 0);
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {4, 3}));
  RunUntil([] { return PanelGame::Its()->TutorialIdx() == 1 && PanelGame::Its()->Data().enableDrag; });
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(1, {2, 4}));

  RunUntil([] { return PanelGame::Its()->TutorialIdx() == 2 && PanelGame::Its()->Data().enableDrag; });
  EXPECT_FALSE(State().firstPlay);
  EXPECT_EQ(PanelGame::Its()->Trays()[1].blockType, "blue");
  EXPECT_EQ(PanelGame::Its()->TrayGrids()[1]->LocalScale(), Vec3(1)) << "the guided steps' pulse is over";
  EXPECT_TRUE(IsVisible("PanelGame/Settings"));
  // The last step is taken up again after a relaunch.
  RestartWorld();
  Start(true);
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
  PanelGame& last = *PanelGame::Its();
  EXPECT_EQ(last.TutorialIdx(), 2);
  ASSERT_TRUE(last.PlacePiece(1, {6, 0}));  // Completes the bottom row.
  EXPECT_EQ(last.Data().normalScore, 2 + 10);
  EXPECT_EQ(last.TutorialIdx(), kNoTutorial);
  RunUntil([&last] { return last.IsReady(); });
  for (const BottomMatrixData& tray : last.Trays()) EXPECT_FALSE(tray.used);
}

// A file that the game does not write: the first play over, with a guided step kept whose middle piece the guide
// lets go nowhere, and the step has no settings button and no way back. The tutorial begins again at its first step.
TEST_F(OlderPlay, AGuidedStepKeptAfterTheFirstPlayBeginsTheTutorialAgain) {
  for (const int step : {0, 1}) {
    SCOPED_TRACE(step);
    if (step > 0) RestartWorld([this] { std::filesystem::remove(DataPath() / kSaveFile); });
    SavedGame saved{.board = MainMatrix(kMainLen, kMainLen, true, false),
                    .trays = std::vector<BottomMatrixData>(kTraySlots, {.used = true}),
                    .gameData = {.leftReviveTimes = 2},
                    .classicData = ClassicData{},
                    .tutorialIdx = step};
    saved.trays[1] = {.shape = *GetShapeByName("4_D_1"), .blockType = "orange"};
    StartOn(saved);
    PanelGame& game = *PanelGame::Its();
    RunUntil([&game] { return game.Data().enableDrag; });
    EXPECT_EQ(game.TutorialIdx(), 0);
    EXPECT_FALSE(State().firstPlay) << "the first play stays over";
    ASSERT_TRUE(game.PlacePiece(1, {4, 3})) << "the first step's piece, where its finger shows";
    RunUntil([&game] { return game.TutorialIdx() == 1 && game.Data().enableDrag; });
    ASSERT_TRUE(game.PlacePiece(1, {2, 4}));
    RunUntil([&game] { return game.TutorialIdx() == 2 && game.Data().enableDrag; });
    EXPECT_TRUE(IsVisible("PanelGame/Settings"));
  }
}

// The older build leaves the cross-promotion page's red dots to the current build: its controller shows none, and says
// so each time it is enabled.
TEST_F(OlderPlay, TheCrossPromotionDotControllerShowsNoDotAndSaysSoWhenEnabled) {
  std::vector<std::string> errors;
  const LogListener listener([&errors](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  const Ref<Object> page = Build(R"(<Object name="Page">
    <Object name="Bottom"/>
    <older.CrossPromotePageRedDotController bottomUI="Bottom" gameUiParent="Bottom"/>
  </Object>)");
  page->SetActive(false);
  page->SetActive(true);
  Frames(1);
  EXPECT_EQ(errors, std::vector<std::string>(2, "未重写CrossPromotePageRedDotController"));
  EXPECT_EQ(page->Find("Bottom")->ChildCount(), 0);
}

TEST_F(OlderPlay, ADeadBoardOpensTheResultAndContinueStartsANewGame) {
  Start();
  PlayUntilDead();
  // A newcomer's game below 2000 gets no revive offer: the board fills and says why.
  EXPECT_FALSE(IsVisible("Revive/ReviveButton"));
  Wait(1);
  EXPECT_TRUE(IsVisible("NoSpaceLeft"));
  Look("older-no-space");
  RunUntil([] { return Top() == "PanelClassicOver"; });
  const int score = PanelGame::Its()->Data().normalScore;
  EXPECT_EQ(State().classicBestScore, score);  // The first game always sets the best.
  EXPECT_EQ(State().classicPlayCount, 1);
  EXPECT_FALSE(IsVisible("BestScore/Continue"));
  Wait(2);
  EXPECT_EQ(TextOf("BestScoreAnimation/Value"), std::to_string(score));
  EXPECT_EQ(TextOf("BestScoreAnimation/Caption"), "New best score!") << "as under the current build";
  Look("older-classic-best");
  std::vector<std::string> lines;
  const LogListener listener([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
  Tap("BestScore/Continue");
  EXPECT_EQ(std::ranges::count(lines, std::string("Clicked!")), 1);
  RunUntil([] { return Top() == "PanelGame"; });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
}

// The way to the result of a board that died goes with its game: a new game that the developer's Space starts on it
// stays on the screen, its board its own.
TEST_F(OlderPlay, ANewGameStartedOnTheWayToADeadBoardsResultStaysOnTheScreen) {
  Start();
  PlayUntilDead();
  ASSERT_FALSE(IsVisible("Revive/ReviveButton"));
  Shared<roads::StartScene>().useDebug = true;
  Wait(0.5);
  PressKey("space");
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  const MainMatrix opening = game.Board();
  Wait(4);
  EXPECT_EQ(Top(), "PanelGame");
  EXPECT_FALSE(IsVisible("NoSpaceLeft"));
  EXPECT_TRUE(game.IsReady());
  EXPECT_EQ(game.Board(), opening);
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      const Cell cell{x, y};
      EXPECT_EQ(game.BoardView().cells[cell].occupied, opening[cell].occupied) << x << "-" << y;
    }
  }
}

// A revive offer goes with its game too: a new game that the developer's Space starts while the offer counts down, in
// its first second (with every button held off, and the offer still fading in) or later, plays on with its buttons,
// and the offer's end sends it to no result. The new game's own offer shows whole.
TEST_F(OlderPlay, ANewGameStartedDuringAReviveOfferPlaysOnWithItsButtons) {
  for (const double after : {0.2, 2.0}) {
    RestartWorld();
    State().classicPlayCount = 6;  // A score of 200 earns the offer.
    StartOn(DeadOnArrival());
    Shared<roads::StartScene>().useDebug = true;
    RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
    Wait(after);
    PressKey("space");
    PanelGame& game = *PanelGame::Its();
    RunUntil([&game] { return game.IsReady(); });
    TakeSounds();
    Wait(6);
    EXPECT_EQ(Top(), "PanelGame") << after;
    EXPECT_FALSE(IsVisible("Revive")) << after;
    EXPECT_FALSE(IsVisible("NoSpaceLeft")) << after;
    EXPECT_TRUE(game.IsReady()) << after;
    EXPECT_EQ(std::ranges::count(TakeSounds(), "CountDown"), 0) << after;
    Tap("PanelGame/Settings");
    EXPECT_EQ(Top(), "GroupSettings") << after;

    frame::UiFrame::Pop(1);
    game.Game().gameData.normalScore = 200;
    game.Ending().DealDead();
    Wait(1.5);
    EXPECT_NEAR(Find("Revive/Title")->Get<Text>()->GetColor().a, 1, 0.01) << after;
    EXPECT_NEAR(Find("Revive/Dim")->Get<Image>()->GetColor().a, 0.88, 0.01) << after;
  }
}

TEST_F(OlderPlay, ARevivePlaysOnAndAnOfferLeftToRunOutEndsTheGame) {
  State().classicPlayCount = 6;  // A score of 200 earns the offer.
  StartOn(DeadOnArrival());
  for (int offer = 0; offer < 2; ++offer) {
    if (offer > 0) PlayUntilDead();
    RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
    EXPECT_EQ(State().classicPlayCount, 7);
    if (offer == 0) {
      Wait(1.1);
      EXPECT_EQ(TextOf("Revive/Dial/Second"), "4");
      Look("older-revive");
      Tap("Revive/ReviveButton");
      EXPECT_FALSE(PanelGame::Its()->Data().isEnd);
      EXPECT_EQ(State().classicPlayCount, 6);  // A revived game is not counted.
      for (const BottomMatrixData& tray : PanelGame::Its()->Trays()) EXPECT_FALSE(tray.used);
    } else {
      // Letting the countdown run out leads to the result.
      Wait(4.5);
      EXPECT_EQ(TextOf("Revive/Dial/Second"), "1");
      RunUntil([] { return Top() == "PanelClassicOver"; }, 10);
      EXPECT_EQ(State().classicPlayCount, 7);
      return;
    }
  }
}

TEST_F(OlderPlay, AGameLeftRunningComesBackAfterARelaunchAndTheCurrentBuildMigratesIt) {
  Start();
  ASSERT_TRUE(PlayAny());
  ASSERT_TRUE(PlayAny());
  const PanelGame& before = *PanelGame::Its();
  const puzzle::BoardMask board = MaskOf(before.Board());
  const int score = before.Data().normalScore;
  const int combo = before.Data().combo;
  std::vector<Shape> trays;
  for (const BottomMatrixData& tray : before.Trays()) trays.push_back(tray.used ? Shape{} : tray.shape);

  RestartWorld();
  Start();
  EXPECT_EQ(Top(), "PanelGame");
  const PanelGame& after = *PanelGame::Its();
  EXPECT_EQ(MaskOf(after.Board()), board);
  EXPECT_EQ(after.Data().normalScore, score);
  EXPECT_EQ(after.Data().combo, combo);
  for (int i = 0; i < kTraySlots; ++i) {
    EXPECT_EQ(after.Trays()[i].used ? Shape{} : after.Trays()[i].shape, trays[i]) << "tray " << i;
  }
  EXPECT_EQ(State().classicBestScore, score);

  // The current build takes the older build's file up once, with its best score and its game.
  const std::optional<std::string> file = Shared<DataFolder>().Read(kSaveFile);
  ASSERT_TRUE(file);
  shell::SaveRecord record;
  ASSERT_EQ(shell::Migrate::DataMigrate(*file, SettingsFile::Load("older_build").String("saveKey"), record,
                                        DateTime::FromUnixMillis(frame::GetTimestampForNow())),
            shell::Migrate::Outcome::Migrated);
  EXPECT_EQ(record.classicBestScore, score);
  ASSERT_TRUE(record.mainMatrixData);
  EXPECT_EQ(puzzle::MaskOf(record.mainMatrixData->matrix), board);
}

// Alone, the older build tells the player itself that the disk refuses its file (here a folder stands where the write's
// temporary file goes): a notice over the board for a few seconds, once until the file is written again, and again at
// the next refusal after that.
TEST_F(OlderPlay, ADiskThatRefusesTheFileIsToldOverTheBoardOnceUntilTheFileIsWritten) {
  StartOn(TwoRowsToClear(100, 0));
  const std::filesystem::path inTheWay = DataPath() / (std::string(kSaveFile) + ".tmp");
  ASSERT_TRUE(PlayAny());
  Shared<DataFolder>().WaitUntilIdle();
  std::filesystem::create_directory(inTheWay);
  ASSERT_TRUE(PlayAny());
  RunUntil([this] { return IsVisible("SaveRefused"); });
  EXPECT_THAT(TextOf("SaveRefused/Label"), testing::HasSubstr("progress cannot be saved"));
  const std::optional<Pick> tapped = Shared<Pickers>().PickAt(ScreenPosition(*Find("SaveRefused/Label")));
  ASSERT_TRUE(tapped);
  EXPECT_FALSE(tapped->object->IsInside(*Find("SaveRefused"))) << "a tap goes through the notice";
  Look("older-save-refused");
  Wait(4.5);
  EXPECT_FALSE(IsVisible("SaveRefused"));
  ASSERT_TRUE(PlayAny());
  Wait(1);
  EXPECT_FALSE(IsVisible("SaveRefused")) << "told once while the file is refused";

  std::filesystem::remove(inTheWay);
  ASSERT_TRUE(PlayAny());
  Wait(1);
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_FALSE(IsVisible("SaveRefused"));
  std::filesystem::create_directory(inTheWay);
  ASSERT_TRUE(PlayAny());
  RunUntil([this] { return IsVisible("SaveRefused"); });
  std::filesystem::remove(inTheWay);
  TakeLog(LogLevel::Error);
}

// The settings stand above the board's canvas, and their switches save at once: a refusal told as a switch is flipped
// is drawn over the settings, their dimming included, and not under them.
TEST_F(OlderPlay, ADiskThatRefusesTheFileAsASwitchIsFlippedIsToldOverTheSettings) {
  StartOn(TwoRowsToClear(100, 0));
  ASSERT_TRUE(PlayAny());
  Shared<DataFolder>().WaitUntilIdle();
  Tap("PanelGame/Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  const std::filesystem::path inTheWay = DataPath() / (std::string(kSaveFile) + ".tmp");
  std::filesystem::create_directory(inTheWay);
  Tap("Sound/Switch");
  RunUntil([this] { return IsVisible("SaveRefused"); });
  Frames(2);
  const Ref<Object> settings = Find("GroupSettings");
  const Ref<Object> label = Find("SaveRefused/Label");
  int lastOfTheSettings = -1;
  int notice = -1;
  const auto entries = Shared<DrawOrder>().Entries();
  for (size_t k = 0; k < entries.size(); ++k) {
    const Object& drawn = entries[k].graphic->GetObject();
    if (drawn.IsInside(*settings)) lastOfTheSettings = static_cast<int>(k);
    if (&drawn == label.Get()) notice = static_cast<int>(k);
  }
  ASSERT_GE(lastOfTheSettings, 0) << "the settings are drawn";
  EXPECT_GT(notice, lastOfTheSettings);
  Look("older-save-refused-over-settings");
  std::filesystem::remove(inTheWay);
  TakeLog(LogLevel::Error);
}

TEST_F(OlderPlay, ADamagedSaveIsSetAsideAndThePlayerStartsAfresh) {
  Shared<DataFolder>().Write(kSaveFile, "not a saved state");
  Shared<DataFolder>().WaitUntilIdle();
  Start();
  EXPECT_EQ(Top(), "PanelGame");
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
  EXPECT_TRUE(Shared<DataFolder>().Exists(std::string(kSaveFile) + ".bad"));
}

// A saved piece with a cell off its tray's 5 by 5 grid was never dealt: the game comes back with that tray empty and
// the others as they were, and the player plays on.
TEST_F(OlderPlay, ASavedPieceOffItsTraysGridLeavesThatTrayEmpty) {
  SavedGame saved = TwoRowsToClear(100, 0);
  saved.trays[0].shape = {{2, 2}, {9, 2}};
  saved.trays[1].shape = {{-1, 0}};
  StartOn(saved);
  ASSERT_EQ(Top(), "PanelGame");
  const PanelGame& game = *PanelGame::Its();
  EXPECT_EQ(game.Data().normalScore, 100);
  EXPECT_TRUE(game.Trays()[0].used);
  EXPECT_TRUE(game.Trays()[1].used);
  ASSERT_FALSE(game.Trays()[2].used);
  EXPECT_EQ(game.Trays()[2].shape, (Shape{{2, 2}}));
  ASSERT_TRUE(PlayAny());
}

// A saved piece without a colour leaves its tray empty too; the others play.
TEST_F(OlderPlay, ASavedPieceWithoutAColourLeavesThatTrayEmpty) {
  SavedGame saved = TwoRowsToClear(100, 0);
  saved.trays[0].blockType.reset();
  saved.trays[1].blockType = "";
  StartOn(saved);
  ASSERT_EQ(Top(), "PanelGame");
  const PanelGame& game = *PanelGame::Its();
  EXPECT_TRUE(game.Trays()[0].used);
  EXPECT_TRUE(game.Trays()[1].used);
  ASSERT_FALSE(game.Trays()[2].used);
  ASSERT_TRUE(PlayAny());
  int added = 0;
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) added += game.Board()[{x, y}].occupied - saved.board[{x, y}].occupied;
  }
  EXPECT_EQ(added, 1) << "only the purple cell";
}

// So does a saved gem piece whose gem lies on its tray's grid but beside its cells: placed, the gem would land beside
// the piece, here over the blue block at (0, 3), where the piece's fit was never tried.
TEST_F(OlderPlay, ASavedGemBesideItsPiecesCellsLeavesThatTrayEmpty) {
  SavedGame saved = TwoRowsToClear(100, 0);
  saved.trays[0].gemType = "gem_red";
  saved.trays[0].gemPos = {1, 2};
  saved.trays[1].gemType = "gem_blue";
  saved.trays[1].gemPos = {2, 2};
  StartOn(saved);
  ASSERT_EQ(Top(), "PanelGame");
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.Data().enableDrag; });
  EXPECT_TRUE(game.Trays()[0].used);
  ASSERT_FALSE(game.Trays()[1].used) << "its gem is its one cell";
  EXPECT_EQ(game.Trays()[1].gemType, "gem_blue");
  EXPECT_FALSE(game.PlacePiece(0, {1, 3}));
  ASSERT_TRUE(game.PlacePiece(1, {1, 3}));
  EXPECT_EQ((game.Board()[{0, 3}].blockType), "blue");
  EXPECT_EQ((game.Board()[{1, 3}].blockType), "gem_blue");
}

// A saved game whose numbers stand at the top of an int plays on from where they are held: a clear scores its cell,
// its line and its combo's bonus above the score held, and the deal after the last piece counts the revives held.
TEST_F(OlderPlay, AGameSavedWithItsNumbersAtTheTopOfAnIntPlaysOnFromWhereTheyAreHeld) {
  constexpr int kTop = std::numeric_limits<int>::max();
  SavedGame saved = TwoRowsToClear(kTop, kTop);
  saved.gameData.leftReviveTimes = kTop;
  StartOn(saved);
  ASSERT_EQ(Top(), "PanelGame");
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.Data().enableDrag; });
  EXPECT_EQ(TextOf("Score"), "1000000000");

  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  EXPECT_EQ(game.Data().normalScore, 1'000'000'011);
  EXPECT_EQ(game.Data().combo, 10'001);
  Wait(2);
  EXPECT_EQ(game.Data().normalScore, 1'000'000'011 + 10 * 10'002);
  EXPECT_EQ(TextOf("Score"), std::to_string(game.Data().normalScore));
  Look("older-numbers-held");

  ASSERT_TRUE(PlayAny());
  ASSERT_TRUE(PlayAny());
  ASSERT_TRUE(PlayAny()) << "the next three pieces are dealt";
  EXPECT_FALSE(game.Data().isEnd);
  EXPECT_EQ(game.Data().leftReviveTimes, 100);
}

TEST_F(OlderPlay, SettingsSwitchesPersistAndReplayAndHomeLeaveTheGame) {
  State().classicPlayCount = 6;
  Start();
  Tap("Classic");
  RunUntil([] { return Top() == "PanelGame"; });
  ASSERT_TRUE(PlayAny());
  Tap("PanelGame/Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  EXPECT_TRUE(IsVisible("Sound/Switch/green"));
  Tap("Sound/Switch");
  EXPECT_FALSE(IsVisible("Sound/Switch/green"));
  EXPECT_TRUE(IsVisible("Window/HomeRow/Home"));
  // Alone the older build speaks English and has no account to link.
  EXPECT_FALSE(IsVisible("Window/LanguageRow/Language"));
  EXPECT_FALSE(IsVisible("Window/SocialRow/AccountLinkButton"));
  Look("older-settings");
  const float fromGame = Find("GroupSettings/Window")->Size().y;
  const Rect card = ScreenRect(*Find("GroupSettings/Window"));
  const Rect close = ScreenRect(*Find("Window/Close"));
  EXPECT_TRUE(glm::all(glm::greaterThanEqual(close.min, card.min - 0.5f)) &&
              glm::all(glm::lessThanEqual(close.Max(), card.Max() + 0.5f)))
      << "Close stands on the card";

  Tap("Window/Replay");
  RunUntil([] { return Top() == "PanelGame"; });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);

  Tap("PanelGame/Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  const auto musicPlays = [] {
    const auto& channels = frame::AudioSystem::Its().BgmPlayers();
    return !channels.empty() && channels.front()->IsPlaying();
  };
  ASSERT_TRUE(musicPlays());
  Tap("Window/HomeRow/Home");
  RunUntil([] { return Top() == "PanelStart"; });
  EXPECT_TRUE(State().btnHomeClicked);
  EXPECT_FALSE(musicPlays()) << "the game's music stops on the way home";

  RestartWorld();
  Start();
  EXPECT_EQ(Top(), "PanelStart");  // No game was left running.
  EXPECT_FALSE(State().soundON);
  Tap("Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  EXPECT_FALSE(IsVisible("Sound/Switch/green"));
  EXPECT_TRUE(IsVisible("Music/Switch/green"));
  EXPECT_FALSE(IsVisible("Window/Replay"));  // From the start screen there is no game to replay.
  EXPECT_LT(Find("GroupSettings/Window")->Size().y, fromGame) << "the window is as tall as its rows";
  // Without a site for the game, the privacy notice says that it is not there yet.
  EXPECT_FALSE(IsVisible("Window/NoLink"));
  Tap("Window/Links/Privacy");
  EXPECT_TRUE(IsVisible("Window/NoLink"));
  Look("older-settings-start");
}

// The settings window opens with a click, from the start screen and from the board, and a tap beside it closes it
// while a tap on it does not. Over a board that has died it does not open: the game's result is on its way.
TEST_F(OlderPlay, SettingsOpenWithAClickAndCloseWithATapBesideButNotOverADeadBoard) {
  State().classicPlayCount = 6;
  Start();
  ASSERT_EQ(Top(), "PanelStart");
  for (const char* settings : {"PanelStart/Settings", "PanelGame/Settings"}) {
    TakeSounds();
    Tap(settings);
    RunUntil([] { return Top() == "GroupSettings"; });
    EXPECT_EQ(std::ranges::count(TakeSounds(), "Button_UIClick"), 1) << settings;  // The clip of "ClickUI".
    TryTap("GroupSettings/Window/Ribbon/Title");
    Wait(0.2);
    EXPECT_EQ(Top(), "GroupSettings") << settings;
    Tap("GroupSettings/Dim");
    RunUntil([] { return Top() != "GroupSettings"; });
    if (Top() == "PanelStart") Tap("Classic");
    RunUntil([] { return Top() == "PanelGame"; });
  }

  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  game.Ending().DealDead();  // No offer for a score below 200.
  TryTap("PanelGame/Settings");
  Wait(0.2);
  EXPECT_EQ(Top(), "PanelGame");
  RunUntil([] { return Top() == "PanelClassicOver"; });
}

// The developer's menu stands over the play screen, and the settings opened beside it stand over the menu, each of
// their buttons within reach.
TEST_F(OlderPlay, TheSettingsOpenOverTheDevelopersMenu) {
  Shared<LaunchOptions>().dev = true;
  Start();
  RunUntil([] { return PanelGame::Its()->IsReady(); });
  Wait(0.5);
  Tap("PanelGame/Debug");
  Tap("PanelGame/Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  for (const char* button : {"Window/Close", "Window/Replay", "Window/Sound/Switch"}) {
    EXPECT_TRUE(headless::IsTappable(*Find(std::string("GroupSettings/") + button))) << button;
  }
  Tap("GroupSettings/Window/Close");
  RunUntil([] { return Top() == "PanelGame"; });
  EXPECT_TRUE(IsVisible("UisDebug"));
}

// Unless a native ad has the room: with its switch at 1 the buttons still wait, but no window opens.
TEST_F(OlderPlay, AScoreOf3000AsksForARatingOnceADayWhereNoNativeAdIsShown) {
  Start();
  const struct {
    int score;
    int nativeADSwitch;
    bool locks;
    bool asks;
  } cases[] = {{2999, 0, false, false},
               {3000, 1, true, false},
               {3000, 0, true, true},
               {5000, 0, false, false}};  // The last is within a day of the one before.
  for (const auto& c : cases) {
    State().NativeADSwitch = c.nativeADSwitch;
    frame::Global::Its().ToPool(GlobalKeys::ToGameOver, true);
    frame::Global::Its().ToPool(GlobalKeys::NormalScore, c.score);
    frame::UiFrame::Push("PanelClassicOver", true);
    Wait(1.6);
    EXPECT_EQ(!frame::UiBtn::Switches().allow, c.locks) << c.score;
    Wait(0.4);
    EXPECT_TRUE(frame::UiBtn::Switches().allow) << c.score;
    EXPECT_EQ(Top() == "GroupRateUs", c.asks) << c.score;
    if (c.asks) {
      Tap("Window/OK");  // No star yet: nothing happens.
      Wait(0.5);
      EXPECT_EQ(Top(), "GroupRateUs");
      Tap("Window/Stars/Star[4]");
      Tap("Window/OK");
      EXPECT_TRUE(IsVisible("Window/NoStore"));
      Look("older-rate-us-five");
      Tap("Window/Stars/Star[2]");
      EXPECT_TRUE(IsVisible("Window/Stars/Star[2]/Filled"));
      EXPECT_FALSE(IsVisible("Window/Stars/Star[3]/Filled"));
      Look("older-rate-us");
      Tap("Window/OK");
      RunUntil([] { return Top() == "PanelClassicOver"; });
    }
    RunUntil([this] { return IsVisible("GameOver/Continue"); });
    EXPECT_EQ(TextOf("GameOver/Score"), std::to_string(c.score));
    if (c.score == 2999) Look("older-classic-over");
    Tap("GameOver/Continue");
    RunUntil([] { return Top() == "PanelGame"; });
  }
}

// Five stars open the platform's store page, as the game's links give it, and the window goes. While the game has no
// page, or its page does not open, the window stays with a notice that says which.
TEST_F(OlderPlay, FiveStarsOpenTheStorePageFromTheGamesLinksOrSayWhyNot) {
  const struct {
    std::string iOSURL;
    std::vector<std::string> opened;
    std::string notice;  // None when the page opens.
  } cases[] = {{"https://store.test/zembrel", {"https://store.test/zembrel"}, ""},
               {"store.test/zembrel", {}, "This page is not available right now."},
               {"", {}, "Thank you! There is no store page to rate the game on."}};
  for (const auto& c : cases) {
    if (&c != cases) RestartWorld();
    Start();
    Provide(std::make_shared<GameLinks>(GameLinks{
        SettingsFile("settings/links.ini",
                     fmt::format("website =\nandroidURL = https://play.test/zembrel\niOSURL = {}\n", c.iOSURL))}));
    State().NativeADSwitch = 0;             // A native ad would have the rating's place.
    State().timestampLastAppearRateUs = 0;  // The case before asked today, and its window is on the disk as it opened.
    frame::Global::Its().ToPool(GlobalKeys::ToGameOver, true);
    frame::Global::Its().ToPool(GlobalKeys::NormalScore, 3000);
    frame::UiFrame::Push("PanelClassicOver", true);
    RunUntil([] { return Top() == "GroupRateUs"; });
    Shared<VirtualDesktop>().openedLinks.clear();  // The desktop outlives the restarts.
    Tap("Window/Stars/Star[4]");
    Tap("Window/OK");
    EXPECT_EQ(Shared<VirtualDesktop>().openedLinks, c.opened) << c.iOSURL;
    if (c.notice.empty()) {
      EXPECT_FALSE(IsVisible("Window/NoStore"));
      RunUntil([] { return Top() == "PanelClassicOver"; });
      continue;
    }
    EXPECT_TRUE(IsVisible("Window/NoStore")) << c.iOSURL;
    EXPECT_EQ(TextOf("Window/NoStore/Label"), c.notice);
    Wait(0.5);
    EXPECT_EQ(Top(), "GroupRateUs") << c.iOSURL;
  }
}

// A rating last asked for at any time that a saved file may hold, the earliest included, was asked more than a day ago.
TEST_F(OlderPlay, ARatingLastAskedForAtTheEarliestStampIsAskedForAgain) {
  Start();
  State().NativeADSwitch = 0;
  for (const std::int64_t stamp : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0}}) {
    State().timestampLastAppearRateUs = stamp;
    frame::Global::Its().ToPool(GlobalKeys::ToGameOver, true);
    frame::Global::Its().ToPool(GlobalKeys::NormalScore, 3000);
    frame::UiFrame::Push("PanelClassicOver", true);
    RunUntil([] { return Top() == "GroupRateUs"; });
    Tap("Window/Close");
    RunUntil([] { return Top() == "PanelClassicOver"; });
    RunUntil([this] { return IsVisible("GameOver/Continue"); });
    Tap("GameOver/Continue");
    RunUntil([] { return Top() == "PanelGame"; });
  }
}

// The window shrinks away once, however often it is tapped on its way out: the result below it stays.
TEST_F(OlderPlay, ASecondTapOnARatingWindowOnItsWayOutLeavesTheResultBelowIt) {
  Start();
  State().NativeADSwitch = 0;
  const std::vector<std::string> taps[] = {
      {"Window/Close", "Window/Close"}, {"Window/OK", "Window/OK"}, {"Window/OK", "Window/Close"}};
  for (const std::vector<std::string>& tapped : taps) {
    State().timestampLastAppearRateUs = 0;
    frame::Global::Its().ToPool(GlobalKeys::ToGameOver, true);
    frame::Global::Its().ToPool(GlobalKeys::NormalScore, 3000);
    frame::UiFrame::Push("PanelClassicOver", true);
    RunUntil([] { return Top() == "GroupRateUs"; });
    Tap("Window/Stars/Star[1]");
    for (const std::string& tap : tapped) {
      TryTap(tap);
      Wait(0.1);
    }
    Wait(1);
    ASSERT_EQ(Top(), "PanelClassicOver") << tapped.front() << ", " << tapped.back();
    RunUntil([this] { return IsVisible("GameOver/Continue"); });
    Tap("GameOver/Continue");
    RunUntil([] { return Top() == "PanelGame"; });
  }
}

// The new-best layout: the badge pops, and only then the title effect shows and the caption fades in; confetti flies
// from the badge and T throws it again. Each effect is made once for the screen, however often it shows.
TEST_F(OlderPlay, ANewBestShowsItsEffectsOnceTheBadgeHasPoppedAndFadesItsCaptionIn) {
  Start();
  State().classicBestScore = 4321;
  State().timestampLastAppearRateUs = frame::GetTimestampForNow();  // No rating asked for today.
  frame::Global::Its().ToPool(GlobalKeys::ToGameOver, false);
  frame::Global::Its().ToPool(GlobalKeys::NormalScore, 4321);
  frame::UiFrame::Push("PanelClassicOver", true);
  Frames(1);
  const Ref<Object> screen = Find("PanelClassicOver");
  const Ref<Object> record = screen->Find("BestScore/vfx");
  const Ref<Object> title = screen->Find("BestScore/BestScoreAnimation/vfx-title");
  ASSERT_TRUE(record && title);
  EXPECT_EQ(title->LocalPosition(), Vec3(0, -290, 0));
  EXPECT_TRUE(record->Get<ParticleSystem>()->IsPlaying());
  Wait(0.45);  // The badge's pop takes half a second.
  EXPECT_FALSE(title->IsActiveInHierarchy());
  EXPECT_FALSE(IsVisible("BestScoreAnimation/Caption"));
  Wait(0.25);
  EXPECT_TRUE(IsVisible("BestScore/BestScoreAnimation/vfx-title/Ribbon"));
  const auto captionAlpha = [this] { return Find("BestScoreAnimation/Caption")->Get<Text>()->GetColor().a; };
  EXPECT_GT(captionAlpha(), 0.1f);
  EXPECT_LT(captionAlpha(), 0.7f);
  Wait(0.6);
  EXPECT_FLOAT_EQ(captionAlpha(), 1);
  RunUntil([this] { return IsVisible("BestScore/Continue"); });
  Look("older-classic-new-best");

  RunUntil([&record] { return !record->Get<ParticleSystem>()->IsPlaying(); });
  PressKey("t");
  Wait(0.4);
  EXPECT_GT(record->Get<ParticleSystem>()->ParticleCount(), 0);

  screen->SetActive(false);
  screen->SetActive(true);
  Frames(1);
  const auto named = [](const Object& parent, std::string_view name) {
    return std::ranges::count_if(parent.Children(), [name](const Ref<Object>& child) { return child->Name() == name; });
  };
  EXPECT_EQ(named(*screen->Find("BestScore"), "vfx"), 1);
  EXPECT_EQ(named(*screen->Find("BestScore/BestScoreAnimation"), "vfx-title"), 1);
}

// Where no native ad can show (its switch at 0, a player short of the Home rule, or, as in the older build alone, no
// native ad loaded), the title and the best score's texts take its room, 300 above where the template has them.
TEST_F(OlderPlay, TheResultsTitlesRiseWhereNoNativeAdIsShown) {
  Start();
  State().timestampLastAppearRateUs = frame::GetTimestampForNow();
  const struct {
    int nativeADSwitch;
    int classicPlayCount;  // More than five meets the Home rule.
    bool gameOver;
    bool rises;
  } cases[] = {{0, 6, true, true},  {1, 6, true, true},  {1, 0, true, true}, {2, 6, true, true},
               {0, 6, false, true}, {1, 6, false, true}, {1, 2, false, true}};
  for (const auto& c : cases) {
    State().NativeADSwitch = c.nativeADSwitch;
    State().classicPlayCount = c.classicPlayCount;
    frame::Global::Its().ToPool(GlobalKeys::ToGameOver, c.gameOver);
    frame::Global::Its().ToPool(GlobalKeys::NormalScore, 100);
    frame::UiFrame::Push("PanelClassicOver", true);
    Frames(1);
    const auto at = [this](const std::string& path) { return Find("PanelClassicOver")->Find(path)->LocalPosition(); };
    const float rise = c.rises ? 300 : 0;
    const std::string what = fmt::format("switch {}, {} games", c.nativeADSwitch, c.classicPlayCount);
    if (c.gameOver) {
      EXPECT_EQ(at("GameOver/Title"), Vec3(0, 420 + rise, 0)) << what;
      EXPECT_EQ(at("GameOver/Score"), Vec3(0, 0, 0)) << what;
    } else {
      EXPECT_EQ(at("BestScore/BestScoreAnimation/Caption"), Vec3(0, -720 + rise, 0)) << what;
      EXPECT_EQ(at("BestScore/BestScoreAnimation/Value"), Vec3(0, -900 + rise, 0)) << what;
      EXPECT_EQ(at("BestScore/Badge"), Vec3(0, 560, 0)) << what;
    }
    RunUntil([this, &c] { return IsVisible(c.gameOver ? "GameOver/Continue" : "BestScore/Continue"); });
    if (c.rises && c.classicPlayCount == 2) Look("older-classic-new-best-risen");
    if (!c.rises && !c.gameOver) Look("older-classic-new-best-ad-room");
    if (!c.rises && c.gameOver) Look("older-classic-over-ad-room");
    Tap(c.gameOver ? "GameOver/Continue" : "BestScore/Continue");
    RunUntil([] { return Top() == "PanelGame"; });
  }
}

TEST_F(OlderPlay, TheDevelopersMenuScoresDealsRaisesTheComboSwitchesAdsAndEndsTheGame) {
  Start();
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
  EXPECT_FALSE(IsVisible("PanelGame/Debug"));  // Only with the developer's keys.
  State().classicPlayCount = 6;
  ASSERT_TRUE(PlayAny());
  RestartWorld();
  Shared<LaunchOptions>().dev = true;
  Start();
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.Data().enableDrag; });
  Tap("PanelGame/Debug");
  ASSERT_TRUE(IsVisible("UisDebug"));
  Look("older-debug-menu");
  EXPECT_EQ(TextOf("UisDebug/Options"), fmt::format("{}", fmt::join(PlayDebugOptions(), " ")));
  const auto option = [](int i) { return fmt::format("UisDebug/Options/DebugOption[{}]", i); };

  const int score = game.Data().normalScore;
  Tap(option(1));
  EXPECT_EQ(game.Data().normalScore, score + 100);
  RunUntil([&game] { return game.Data().enableDrag; });
  const int combo = game.Data().combo;
  Tap(option(3));
  EXPECT_EQ(game.Data().combo, combo + 1);
  EXPECT_EQ(game.Data().noCombo, 0);
  ASSERT_TRUE(PlayAny());
  Tap(option(2));  // A new deal fills every tray again.
  for (const BottomMatrixData& tray : game.Trays()) EXPECT_FALSE(tray.used);
  const bool ads = Shared<roads::StartScene>().useAd;
  Tap(option(5));
  EXPECT_NE(Shared<roads::StartScene>().useAd, ads);
  Tap(option(0));  // A game over: the menu closes, and the board dies as it would.
  EXPECT_TRUE(game.Data().isEnd);
  EXPECT_FALSE(IsVisible("UisDebug"));
  EXPECT_EQ(State().classicPlayCount, 7);
  Tap("PanelGame/Debug");  // Nothing while the game is over.
  EXPECT_FALSE(IsVisible("UisDebug"));
}

// The board is measured once the screen's first frame has laid it out: points that come before any piece is dragged
// show the new record over the board's upper half, not at the screen's corner.
TEST_F(OlderPlay, TheFirstPointsBeforeAnyDragShowTheNewRecordOverTheBoard) {
  Shared<LaunchOptions>().dev = true;
  State().classicBestScore = 50;
  Start();
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.Data().enableDrag; });
  ASSERT_EQ(game.Data().normalScore, 0);
  Tap("PanelGame/Debug");
  Tap("UisDebug/Options/DebugOption[1]");
  RunUntil([this] { return IsVisible("NewRecord"); });
  Wait(0.4);
  const Vec2 banner = ScreenRect(*Find("NewRecord")).Center();
  const Vec2 lowerLeft = ScreenPosition(*Find("Board/0-0"));
  const Vec2 upperRight = ScreenPosition(*Find("Board/7-7"));
  EXPECT_NEAR(banner.x, (lowerLeft.x + upperRight.x) / 2, 1);
  EXPECT_GT(banner.y, (lowerLeft.y + upperRight.y) / 2);
  EXPECT_LT(banner.y, upperRight.y);
}

TEST_F(OlderPlay, UntilTheHomeRuleHoldsTheStartScreenGivesWayToTheBoardAfterItsMoment) {
  // Five games and a best of 1999 are not enough yet.
  State().classicPlayCount = 5;
  State().classicBestScore = 1999;
  Build(R"(<scene-older name="Older"/>)");
  RunUntil([] { return !frame::UiFrame::UiStack().empty(); });
  EXPECT_EQ(Top(), "PanelStart");
  Wait(0.7);
  EXPECT_EQ(Top(), "PanelStart");
  EXPECT_FALSE(IsVisible("Classic"));
  Wait(0.15);
  EXPECT_EQ(Top(), "PanelGame");
}

TEST_F(OlderPlay, APlayerWhoMeetsTheHomeRuleChoosesOnTheStartScreenAndTheAdventureDotGoesAtItsFirstTap) {
  State().classicPlayCount = 6;
  Start();
  EXPECT_EQ(Top(), "PanelStart");
  for (const char* button : {"Settings", "Classic", "Adventure"}) EXPECT_TRUE(IsVisible(button)) << button;
  EXPECT_TRUE(IsVisible("Adventure/red-dot"));
  // A finger drags as the mouse does, so the hint names neither, in any language.
  EXPECT_EQ(TextOf("Hint"), "Drag the pieces onto the board");
  const std::vector<std::string> languages = Shared<Assets>().List("lang");
  EXPECT_EQ(languages.size(), 8u);
  for (const std::string& language : languages) {
    const std::string text = Shared<Assets>().ReadJson(language).at("olderHintDrag");
    for (const char* device : {"mouse", "finger", "ratón", "dedo", "Maus", "Finger", "souris", "doigt", "мыш", "пальц",
                               "マウス", "指", "鼠标", "手指", "الفأرة", "إصبع"}) {
      EXPECT_EQ(text.find(device), std::string::npos) << language << ": " << device;
    }
  }
  Look("older-start");
  Tap("Adventure");
  RunUntil([] { return Top() == "PanelCalendar"; });
  Tap("PanelCalendar/Back");
  RunUntil([] { return Top() == "PanelStart"; });
  // Back from another screen, the buttons pop in a moment later, the dot gone.
  EXPECT_FALSE(IsVisible("Classic"));
  RunUntil([this] { return IsVisible("Classic"); });
  EXPECT_FALSE(IsVisible("Adventure/red-dot"));
  RestartWorld();
  Start();
  EXPECT_FALSE(IsVisible("Adventure/red-dot"));  // For good.
  Tap("Classic");
  RunUntil([] { return Top() == "PanelGame"; });
}

TEST_F(OlderPlay, AStandAloneStartScreenClosesItselfAtItsNextShowingOnceStartUpHasFinished) {
  Start();
  ASSERT_EQ(Top(), "PanelGame");  // Over the start screen, which sent the player on.
  PanelStart::existTmp() = true;
  Shared<roads::BootStartup>().totalInitProgress = 1.01f;
  frame::UiFrame::Pop(1);
  Frames(2);
  EXPECT_TRUE(frame::UiFrame::UiStack().empty());
  EXPECT_FALSE(PanelStart::existTmp());
}

TEST_F(OlderPlay, ADeadBoardOffersTwoRevivesAndTheThirdGoesStraightToTheResultWithoutANewBest) {
  State().classicBestScore = 100000;
  State().timestampLastAppearRateUs = frame::GetTimestampForNow();  // Asked for a rating today already.
  State().classicPlayCount = 6;                                     // A score of 200 earns the offer.
  StartOn(DeadOnArrival());
  PanelGame& game = *PanelGame::Its();
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  EXPECT_EQ(State().classicPlayCount, 7);  // Counted, until a revive takes it back.
  Tap("Revive/ReviveButton");
  EXPECT_TRUE(game.Data().isEnd) << "every button is off for the offer's first second";
  Wait(1.1);
  Tap("Revive/ReviveButton");
  EXPECT_FALSE(game.Data().isEnd);
  EXPECT_EQ(State().classicPlayCount, 6);
  EXPECT_EQ(game.Data().normalScore, 500);
  for (const BottomMatrixData& tray : game.Trays()) EXPECT_FALSE(tray.used);

  // The second offer is taken too; the third dead board gets none.
  PlayUntilDead();
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  Wait(1.1);
  Tap("Revive/ReviveButton");
  EXPECT_FALSE(game.Data().isEnd);
  PlayUntilDead();
  Wait(2);  // The notice fades in, after the last lines have gone.
  EXPECT_FALSE(IsVisible("Revive/ReviveButton"));
  EXPECT_TRUE(IsVisible("NoSpaceLeft"));
  RunUntil([] { return Top() == "PanelClassicOver"; }, 10);
  EXPECT_EQ(State().classicPlayCount, 7);
  // No new best: the game-over layout, with the best beside the score.
  RunUntil([this] { return IsVisible("GameOver/Continue"); });
  EXPECT_FALSE(IsVisible("BestScore"));
  EXPECT_EQ(TextOf("GameOver/Score"), std::to_string(game.Data().normalScore));
  Tap("GameOver/Continue");
  RunUntil([] { return Top() == "PanelGame" && PanelGame::Its()->Data().enableDrag; });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
}

// A revive whose new deal fits nowhere: the board dies again once, and that is the last offer.
TEST_F(OlderPlay, ARevivedBoardThatStaysDeadIsCountedOnceAndOfferedOnceMore) {
  SavedGame full = DeadOnArrival();
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) SetBlockForSpecifiedMatrix(full.board, true, "green", {x, y});
  }
  StartDead(full);
  PanelGame& game = *PanelGame::Its();
  EXPECT_EQ(State().classicPlayCount, 7);
  Tap("Revive/ReviveButton");
  Wait(0.5);
  EXPECT_EQ(State().classicPlayCount, 7);
  EXPECT_EQ(game.Data().leftReviveTimes, 0);
  EXPECT_TRUE(IsVisible("Revive/ReviveButton"));
  Wait(3.5);
  EXPECT_EQ(Top(), "PanelGame") << "the second offer runs its five seconds";
  RunUntil([] { return Top() == "PanelClassicOver"; }, 10);
  EXPECT_EQ(State().classicPlayCount, 7);
}

// Without the switch the ad revive takes the coin revive's room; with it the coins stand beside it, and the older
// build alone, which has no coins, cannot pay.
TEST_F(OlderPlay, TheCoinReviveStandsBesideTheAdReviveOnlyWhileItsSwitchIsOn) {
  StartDead(DeadOnArrival());
  PanelGame& game = *PanelGame::Its();
  EXPECT_FALSE(IsVisible("Revive/CoinRevive"));
  EXPECT_FALSE(IsVisible("Revive/OwnedCoin"));
  const float alone = Find("Revive/ReviveButton")->Size().x;
  Tap("Revive/ReviveButton");
  ASSERT_FALSE(game.Data().isEnd);

  State().ShowBgInter = 1;
  PlayUntilDead();
  RunUntil([this] { return IsVisible("Revive/CoinRevive"); });
  Wait(1.1);  // The offer fades in.
  EXPECT_TRUE(IsVisible("Revive/OwnedCoin"));
  EXPECT_EQ(TextOf("Revive/OwnedCoin/Amount"), "0");
  EXPECT_EQ(Find("Revive/ReviveButton")->Size().x, alone - 150);
  Look("older-revive-coins");
  Tap("Revive/CoinRevive");
  EXPECT_TRUE(game.Data().isEnd) << "a hundred coins are needed";
  EXPECT_TRUE(IsVisible("Revive/ReviveButton"));
}

// No interstitial, no rewarded ad and no network: the ad revive fails, says so, and the result follows.
TEST_F(OlderPlay, AnAdReviveOfflineWithNoAdFailsWithANoticeAndTheResultFollows) {
  StartDead(DeadOnArrival());
  Shared<VirtualDesktop>().reachability = NetworkReachability::NotReachable;
  Shared<roads::StartScene>().useAd = true;  // On, with none ready.
  Tap("Revive/ReviveButton");
  EXPECT_TRUE(PanelGame::Its()->Data().isEnd);
  EXPECT_FALSE(IsVisible("Revive/ReviveButton"));
  Wait(0.6);
  EXPECT_TRUE(IsVisible("AdFail"));
  Look("older-ad-failed");
  RunUntil([] { return Top() == "PanelClassicOver"; }, 10);
  EXPECT_EQ(State().classicPlayCount, 7);
}

// The ad-fail notice goes with its game: a new game that the developer's Space starts under it plays without it, and
// the new game's own notice fades in whole.
TEST_F(OlderPlay, ANewGameStartedUnderTheAdFailNoticeTakesItAway) {
  StartDead(DeadOnArrival());
  Shared<VirtualDesktop>().reachability = NetworkReachability::NotReachable;
  Shared<roads::StartScene>().useAd = true;  // On, with none ready.
  Shared<roads::StartScene>().useDebug = true;
  Tap("Revive/ReviveButton");
  Wait(0.2);
  ASSERT_TRUE(IsVisible("AdFail"));
  PressKey("space");
  Frames(2);
  EXPECT_FALSE(IsVisible("AdFail"));
  PanelGame& game = *PanelGame::Its();
  RunUntil([&game] { return game.IsReady(); });
  Wait(4);
  EXPECT_EQ(Top(), "PanelGame");
  EXPECT_FALSE(IsVisible("AdFail"));

  game.Game().gameData.normalScore = 200;
  State().classicPlayCount = 6;  // A score of 200 earns the offer.
  game.Ending().DealDead();
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  Wait(1.1);
  Tap("Revive/ReviveButton");
  Wait(0.6);
  for (const Ref<Graphic>& graphic : Find("AdFail")->GetAllInChildren<Graphic>()) {
    EXPECT_GT(graphic->GetColor().a, 0.01f) << graphic->GetObject().Name();
  }
}

}  // namespace
}  // namespace zembrel::older
