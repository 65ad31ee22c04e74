#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/async/tween.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/draw_order.h"
#include "engine/core/finally.h"
#include "engine/core/random.h"
#include "engine/render/viewport.h"
#include "frame/deferred_actions.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "older/linked_list_path.h"
#include "older/main_matrix_intro.h"
#include "older/mgr_animation.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using Node = LinkedListPath::Node;
using Singl = LinkedListPath::Node_Singl;

std::vector<std::pair<int, int>> Cells(const Node* head) {
  std::vector<std::pair<int, int>> cells;
  int value = 0;
  for (const Node* node = head; node; node = node->next) {
    EXPECT_EQ(node->value, ++value) << "values run from 1 without gaps";
    cells.emplace_back(node->x, node->y);
  }
  return cells;
}

TEST(OlderPaths, EveryBuilderVisitsEachCellOnceFromItsCornerToItsEnd) {
  const LinkedListPath paths;
  using Build = LinkedListPath::Path (LinkedListPath::*)(int) const;
  const struct {
    const char* name;
    Build build;
    std::pair<int, int> first, second, last;
  } builders[] = {
      {"spiral bottom-left", &LinkedListPath::CreateSpiralLinkedList_FromBottomLeftToCenter, {0, 0}, {0, 1}, {4, 3}},
      {"spiral top-left", &LinkedListPath::CreateSpiralLinkedList_FromTopLeftToCenter, {0, 7}, {1, 7}, {3, 3}},
      {"spiral bottom-right", &LinkedListPath::CreateSpiralLinkedList_FromBottomRightToCenter, {7, 0}, {6, 0}, {4, 4}},
      {"spiral top-right", &LinkedListPath::CreateSpiralLinkedList_FromTopRightToCenter, {7, 7}, {7, 6}, {3, 4}},
      {"snake top-left", &LinkedListPath::BuildSnakePath_FromTopLeftToRight, {0, 7}, {1, 7}, {0, 0}},
      {"snake bottom-left up", &LinkedListPath::BuildSnakePath_FromBottomLeftToTop, {0, 0}, {0, 1}, {7, 0}},
      {"snake bottom-right", &LinkedListPath::BuildSnakePath_FromBottomRightToLeft, {7, 7}, {6, 7}, {7, 0}},
      {"snake top-right", &LinkedListPath::BuildSnakePath_FromTopRightToLeft, {7, 7}, {6, 7}, {7, 0}},
      {"snake bottom-left right", &LinkedListPath::BuildSnakePath_FromBottomLeftToRight, {0, 0}, {1, 0}, {0, 7}},
  };
  for (const auto& b : builders) {
    SCOPED_TRACE(b.name);
    const LinkedListPath::Path path = (paths.*b.build)(8);
    const auto cells = Cells(path.Head());
    ASSERT_EQ(cells.size(), 64u);
    EXPECT_EQ(std::set(cells.begin(), cells.end()).size(), 64u);
    EXPECT_EQ(cells[0], b.first);
    EXPECT_EQ(cells[1], b.second);
    EXPECT_EQ(cells.back(), b.last);
    for (int n : {0, -1}) EXPECT_EQ((paths.*b.build)(n).Head(), nullptr);
    EXPECT_EQ(Cells((paths.*b.build)(1).Head()), (std::vector<std::pair<int, int>>{{0, 0}}));
    for (int n : {2, 3, 5}) EXPECT_EQ(Cells((paths.*b.build)(n).Head()).size(), static_cast<size_t>(n * n)) << n;
  }

  // Where the rings turn inward, and the small boards.
  const auto spiral = Cells(paths.path_Spiral_BottomLeft.Head());
  EXPECT_EQ(spiral[27], std::make_pair(1, 0));
  EXPECT_EQ(spiral[28], std::make_pair(1, 1));
  EXPECT_EQ(Cells(paths.CreateSpiralLinkedList_FromTopLeftToCenter(2).Head()),
            (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(Cells(paths.CreateSpiralLinkedList_FromBottomRightToCenter(2).Head()),
            (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(Cells(paths.CreateSpiralLinkedList_FromTopLeftToCenter(3).Head()).back(), std::make_pair(1, 1));
  EXPECT_EQ(Cells(paths.BuildSnakePath_FromTopLeftToRight(3).Head()),
            (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}}));
  // The lists the component keeps are the builders' orders, and walking them twice gives the same.
  EXPECT_EQ(Cells(paths.path_Snake_TopRightToLeft.Head()), Cells(paths.path_Snake_BottomRightToLeft.Head()));
  EXPECT_EQ(Cells(paths.path_Spiral_TopRight.Head()), Cells(paths.path_Spiral_TopRight.Head()));

  std::vector<std::pair<int, int>> columns;
  for (const Singl* node = paths.path_Col_LeftToRight.Head(); node; node = node->next) {
    columns.emplace_back(node->y, node->value);
  }
  EXPECT_EQ(columns,
            (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}));
  EXPECT_EQ(paths.CreateColList_FromLeftToRight(0).Head(), nullptr);
}

TEST(OlderPaths, CellsAreOrderedAlongAPathAndCurvesAreSampledInSinglePrecision) {
  const LinkedListPath paths;
  using E = Mgr_Animation::Entry;
  // Along the bottom-left spiral (0,0) is at 0, (0,3) at 3; (9,9) is not on it and counts the whole path.
  const Mgr_Animation::Ordered along = Mgr_Animation::SortByDistanceToCurrentNode(
      {{0, {0, 0}}, {1, {0, 3}}, {2, {9, 9}}, {3, {0, 3}}}, paths.path_Spiral_BottomLeft.Head());
  EXPECT_EQ(along, (Mgr_Animation::Ordered{{2, E{9, 9, 64}}, {1, E{0, 3, 3}}, {3, E{0, 3, 3}}, {0, E{0, 0, 0}}}));
  EXPECT_EQ(
      Mgr_Animation::SortByDistanceToCurrentNode({{0, {1, 1}}}, static_cast<const Node*>(nullptr)).front().second.d, 0);
  // By row from the top, then from the right.
  const Mgr_Animation::Ordered byRow = Mgr_Animation::SortByDistanceToCurrentNode(
      {{0, {0, 7}}, {1, {5, 7}}, {2, {3, 2}}}, paths.path_Col_LeftToRight.Head());
  EXPECT_EQ(byRow, (Mgr_Animation::Ordered{{0, E{5, 7, 7}}, {1, E{0, 7, 7}}, {2, E{3, 2, 2}}}));

  EXPECT_EQ(Mgr_Animation::Bezier_n({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 0.5f), Vec3(1, 1, 0));
  EXPECT_EQ(Mgr_Animation::Bezier_n({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 1.5f), Vec3(2, 0, 0));
  EXPECT_EQ(Mgr_Animation::Bezier_n({{3, 4, 5}}, 0.3f), Vec3(3, 4, 5));
  const struct {
    int n;
    size_t samples;
  } sampled[] = {{0, 1}, {4, 5}, {10, 10}, {50, 51}};
  for (const auto& s : sampled) {
    EXPECT_EQ(Mgr_Animation::GetBeizerList_n({{0, 0, 0}, {1, 0, 0}}, s.n).size(), s.samples) << s.n;
  }
  EXPECT_EQ(Mgr_Animation::CalculateStartTimes({3, 1, 2}, 0.5f), (std::vector<float>{0, 1.5f, 2}));

  // The farthest block's time: 0.3 s a step, rounded half to even.
  const struct {
    int distance;
    int seconds;
  } times[] = {{10, 3}, {5, 2}, {15, 4}, {25, 8}, {0, 0}};
  for (const auto& t : times) EXPECT_EQ(MainMatrixIntro::PathTimeFor(t.distance), t.seconds) << t.distance;
}

// Three blocks on an idle classic board: A at (0, 0), B at (5, 0) and C at (7, 7).
class OlderIntroPatterns : public test::EngineTest {
 protected:
  void SetUp() override {
    State().firstPlay = false;
    Build(R"(<scene-older name="Older"/>)");
    RunUntil([] { return PanelGame::Its() && PanelGame::Its()->Data().enableDrag; });
    Wait(1);
    board = Find("Board");
    intro = board->Get<MainMatrixIntro>();
    for (int x = 0; x < kMainLen; ++x) {
      for (int y = 0; y < kMainLen; ++y) blocks.push_back(Cell(x, y)->Child(0));
    }
  }

  Ref<Object> Cell(int x, int y) const { return board->Find(fmt::format("{}-{}", x, y)); }
  // Where it is now: in its cell, or out of it on its way.
  Ref<Object> Block(int x, int y) const { return blocks[static_cast<size_t>(x * kMainLen + y)]; }
  bool OutOfCell(int x, int y) const { return Block(x, y)->Parent() != Cell(x, y); }

  // Back to front, as drawn; -1 when it is not drawn.
  static int DrawIndex(const Object& object) {
    const auto entries = Shared<DrawOrder>().Entries();
    for (size_t k = 0; k < entries.size(); ++k) {
      if (&entries[k].graphic->GetObject() == &object) return static_cast<int>(k);
    }
    return -1;
  }
  // Drawn after every cell's background and every block still in its cell.
  bool DrawnAboveTheCells(const Object& block) const {
    const int at = DrawIndex(block);
    for (int x = 0; x < kMainLen; ++x) {
      for (int y = 0; y < kMainLen; ++y) {
        if (DrawIndex(*Cell(x, y)) > at || (!OutOfCell(x, y) && DrawIndex(*Block(x, y)) > at)) return false;
      }
    }
    return true;
  }

  void Paint(const std::vector<std::pair<int, int>>& filled) {
    for (int x = 0; x < kMainLen; ++x) {
      for (int y = 0; y < kMainLen; ++y) {
        const bool on = std::ranges::find(filled, std::make_pair(x, y)) != filled.end();
        const Ref<Object> block = Block(x, y);
        block->Get<Image>()->SetSprite(on ? FindSprite("red") : Sprite());
        block->Get<Image>()->SetColor(on ? Color::White() : Color::Clear());
        block->SetWorldPosition(Cell(x, y)->WorldPosition());
        block->SetLocalScale(1);
        block->SetLocalRotation(Vec3(0));
      }
    }
  }

  // In its cell as its first child, at full size, unturned, with no sorting of its own.
  bool AtHome(int x, int y) const {
    const Ref<Object> block = Block(x, y);
    if (OutOfCell(x, y) || block->SiblingIndex() != 0 || block->Get<Canvas>()) return false;
    return glm::distance(block->WorldPosition(), Cell(x, y)->WorldPosition()) < 1e-3f &&
           glm::distance(block->LocalScale(), Vec3(1)) < 1e-4f && glm::length(block->LocalRotation()) < 1e-3f;
  }

  // Shrunk to nothing, or wholly beyond the screen's edge.
  bool OutOfSight(int x, int y) const {
    const Ref<Object> block = Block(x, y);
    return block->LocalScale() == Vec3(0) || !ScreenRect(*block).Overlaps({{0, 0}, ScreenSize()});
  }
  // Along each axis as far as `least` or farther, the same way; not at all where it is 0.
  static bool FartherTheSameWay(Vec2 offset, Vec2 least) {
    for (int axis : {0, 1}) {
      if (least[axis] == 0 ? std::abs(offset[axis]) > 1e-3f : offset[axis] / least[axis] < 1 - 1e-4f) return false;
    }
    return true;
  }

  Ref<Object> board;
  Ref<MainMatrixIntro> intro;
  std::vector<Ref<Object>> blocks;  // x-major
};

TEST_F(OlderIntroPatterns, EachPatternBringsItsBlocksHomeInItsOwnOrderTimeAndSound) {
  const std::vector<std::pair<int, int>> abc = {{0, 0}, {5, 0}, {7, 7}};
  const Vec2 hidden{0};  // The blocks vanish to grow back, rather than being pushed away.
  const std::set<std::string> fly = {"BlockPopup"};
  const std::set<std::string> rotate = {"RotateSound_1", "RotateSound_2"};
  const std::set<std::string> bubble = {"BubblePopup"};
  const std::set<std::string> flip = {"FlipSound_1"};
  const std::set<std::string> cards = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3"};
  std::set<std::string> cardsOrLaser = cards;
  cardsOrLaser.insert("LaserShot");
  // Which blocks start their way home together, in order; where A and B stand at the start; how long the pattern's
  // own waits last; which sounds it may make.
  const struct {
    std::string pattern;
    std::string order;
    Vec2 offsetA, offsetB;
    int ms;
    std::set<std::string> sounds;
  } patterns[] = {
      {"Row_BottomToTop_FlyInFromLeft", "AB|C", {-20, 0}, {-20, 0}, 660, fly},
      {"Col_RightToLeft_FlyInFromLeft", "C|B|A", {-20, 0}, {-20, 0}, 740, fly},
      {"Row_BottomToTop_FlyInFromTop", "AB|C", {0, 30}, {0, 30}, 660, fly},
      {"Block_InToOut_Emerge", "C|B|A", hidden, hidden, 1699, bubble},
      {"Block_InToOut_Flip", "C|B|A", hidden, hidden, 1699, flip},
      {"Block_InToOut_Rotate", "C|B|A", hidden, hidden, 1099, rotate},
      {"Block_LeftToRightTopToBottom_Emerge", "C|A|B", hidden, hidden, 1149, bubble},
      {"Block_LeftToRightTopToBottom_Flip", "C|A|B", hidden, hidden, 1149, flip},
      {"Block_LeftToRightTopToBottom_Rotate", "C|A|B", hidden, hidden, 1149, rotate},
      {"Block_LeftToRightTopToBottom_DealingCardFromTop", "C|A|B", hidden, hidden, 1300, cardsOrLaser},
      {"Block_InToOut_DealingCardFromCenter", "C|B|A", hidden, hidden, 650, cards},
      {"Left_Group_Curve1", "AB|C", {-20, 0}, {-20, 0}, 750, fly},
      {"Left_Group_Curve2", "C|AB", {-20, 0}, {-20, 0}, 750, fly},
      {"Left_Group_Curve3", "C|B|A", {-20, 0}, {-20, 0}, 875, fly},
      {"Right_Group_1", "AB|C", {20, 0}, {20, 0}, 660, fly},
      {"Right_Group_2", "A|B|C", {20, 0}, {20, 0}, 740, fly},
      {"Right_Group_Curve1", "AB|C", {20, 0}, {20, 0}, 750, fly},
      {"Right_Group_Curve2", "C|AB", {20, 0}, {20, 0}, 750, fly},
      {"Right_Group_Curve3", "A|B|C", {20, 0}, {20, 0}, 875, fly},
      {"Top_Group_ByCol", "A|B|C", {0, 30}, {0, 30}, 740, fly},
      {"Below_Group_ByRow", "C|AB", {0, -30}, {0, -30}, 660, fly},
      {"Below_Group_ByCol", "C|B|A", {0, -30}, {0, -30}, 740, fly},
      {"Top_Single", "A|B|C", {0, 30}, {0, 30}, 650, fly},
      {"Below_Single", "C|A|B", {0, -30}, {0, -30}, 650, fly},
      {"Zoom_Single_ColByCol", "A|B|C", hidden, hidden, 1499, bubble},
      {"Zoom_Group_ByOutward", "ABC", hidden, hidden, 1180, bubble},
      {"Zoom_Group_ByOutwardFlip", "ABC", hidden, hidden, 1180, flip},
      {"Zoom_Group_ByOutwardRotate", "ABC", hidden, hidden, 1180, {"RotateSound_1"}},
      {"Both_Single_LeftAndRight", "AB|C", {0, 30}, {0, -30}, 1700, {}},
      {"Zoom_Group_AllWrapper", "ABC", hidden, hidden, 1200, bubble},
      {"Zoom_Group_AllFlipWrapper", "ABC", hidden, hidden, 1200, bubble},
      {"Zoom_Group_AllRotateWrapper", "ABC", hidden, hidden, 1200, {"RotateSound_1"}},
  };
  ASSERT_EQ(std::size(patterns), MainMatrixIntro::Catalogue().size());
  // A window of another shape than the reference's widens the screen at its sides or makes it taller.
  const Finally referenceAgain([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  for (const Vec2& window : {kScreenSize, Vec2(1600, 900), Vec2(1080, 2340), Vec2(1080, 2640)}) {
    SetScreenShape(window.x, window.y);
    Frames(2);
    for (const auto& p : patterns) {
      SCOPED_TRACE(fmt::format("{} on a {} by {} window", p.pattern, window.x, window.y));
      ASSERT_NE(std::ranges::find(MainMatrixIntro::Catalogue(), p.pattern), MainMatrixIntro::Catalogue().end());
      Paint(abc);
      TakeSounds();
      const double began = Time::Seconds();
      const Task<> task = intro->Play(p.pattern);
      const auto offset = [this](int x, int y) {
        return Vec2(Block(x, y)->WorldPosition() - Cell(x, y)->WorldPosition());
      };
      const bool hides = p.offsetA == hidden;
      if (hides) {
        for (const auto& [x, y] : abc) EXPECT_EQ(Block(x, y)->LocalScale(), Vec3(0));
      } else {
        for (const auto& [at, table] : {std::pair(offset(0, 0), p.offsetA), std::pair(offset(5, 0), p.offsetB)}) {
          EXPECT_TRUE(window == kScreenSize ? glm::distance(at, table) < 1e-3f : FartherTheSameWay(at, table))
              << at.x << ", " << at.y;
        }
      }
      const std::vector<float> away = {glm::length(offset(0, 0)), glm::length(offset(5, 0)), glm::length(offset(7, 7))};
      // The frame on which each block starts home: it shows again, or it has come nearer.
      std::vector<std::int64_t> started(abc.size(), -1);
      // The blocks seen while they wait to start home.
      std::set<char> inSight;
      const auto look = [&] {
        for (size_t b = 0; b < abc.size(); ++b) {
          if (started[b] < 0 && !OutOfSight(abc[b].first, abc[b].second)) inSight.insert(static_cast<char>('A' + b));
        }
      };
      look();
      while (!task.IsDone()) {
        Frames(1);
        for (size_t b = 0; b < abc.size(); ++b) {
          const auto [x, y] = abc[b];
          const bool moved = hides ? Block(x, y)->LocalScale().x > 0 : glm::length(offset(x, y)) < away[b] - 1e-3f;
          if (moved && started[b] < 0) started[b] = Time::Frame();
        }
        look();
        ASSERT_LT(Time::Seconds() - began, 5);
      }
      const int ms = static_cast<int>(std::lround((Time::Seconds() - began) * 1000));
      EXPECT_GE(ms, p.ms);
      EXPECT_LE(ms, p.ms + p.ms / 10 + 34);
      // Every block has started by the time the pattern ends.
      std::vector<std::int64_t> frames = started;
      std::ranges::sort(frames);
      frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
      std::string order;
      for (std::int64_t frame : frames) {
        if (!order.empty()) order += '|';
        for (size_t b = 0; b < abc.size(); ++b) {
          if (started[b] == frame) order += frame < 0 ? '-' : static_cast<char>('A' + b);
        }
      }
      EXPECT_EQ(order, p.order);
      EXPECT_EQ(std::string(inSight.begin(), inSight.end()), "");

      Wait(1);  // The last blocks come to rest.
      for (const auto& [x, y] : abc) EXPECT_TRUE(AtHome(x, y)) << x << "-" << y;
      const std::vector<std::string> played = TakeSounds();
      for (const std::string& sound : played) EXPECT_TRUE(p.sounds.contains(sound)) << sound;
      EXPECT_EQ(played.empty(), p.sounds.empty());
    }
  }
}

TEST_F(OlderIntroPatterns, AnEmptyBoardCostsOnlyThePatternsOwnWaits) {
  Paint({});
  const struct {
    std::string pattern;
    int ms;
  } waits[] = {{"Row_BottomToTop_FlyInFromLeft", 500}, {"Block_LeftToRightTopToBottom_Emerge", 750},
               {"Block_InToOut_Emerge", 700},          {"Zoom_Group_ByOutward", 1180},
               {"Zoom_Group_AllWrapper", 1200},        {"Block_InToOut_DealingCardFromCenter", 500}};
  TakeSounds();
  for (const auto& w : waits) {
    const double began = Time::Seconds();
    Await(intro->Play(w.pattern));
    const int ms = static_cast<int>(std::lround((Time::Seconds() - began) * 1000));
    EXPECT_GE(ms, w.ms) << w.pattern;
    EXPECT_LE(ms, w.ms + w.ms / 10 + 34) << w.pattern;
  }
  // The group grow makes its one sound even so; the others are silent.
  const std::vector<std::string> played = TakeSounds();
  EXPECT_EQ(played, std::vector<std::string>{"BubblePopup"});
  // The column walk has nothing to walk, and an unknown pattern plays nothing.
  Await(intro->Test());
  Await(intro->Play("Sideways"));
}

// A straight fly-in logs each line as it takes it, after the line's pause, with whether it was empty; a curved one logs
// none.
TEST_F(OlderIntroPatterns, AStraightFlyInLogsEachLineAfterItsPause) {
  const auto lineLog = [this] {
    std::vector<std::string> lines;
    for (const std::string& line : TakeLog(LogLevel::Debug)) {
      if (line.starts_with("============")) lines.push_back(line);
    }
    return lines;
  };
  const auto expected = [](std::initializer_list<int> order, std::set<int> filled) {
    std::vector<std::string> lines;
    for (int line : order)
      lines.push_back(fmt::format("============{}======{}", line, filled.contains(line) ? "False" : "True"));
    return lines;
  };
  Paint({{0, 0}, {5, 0}, {7, 7}});
  TakeLog(LogLevel::Debug);
  const Task<> rows = intro->Play("Row_BottomToTop_FlyInFromLeft");
  Wait(0.5);
  EXPECT_THAT(lineLog(), testing::IsEmpty()) << "the bottom row is logged only once its pause is over";
  Await(rows);
  EXPECT_EQ(lineLog(), expected({0, 1, 2, 3, 4, 5, 6, 7}, {0, 7}));
  Wait(1);

  Paint({{0, 0}, {5, 0}, {7, 7}});
  Await(intro->Play("Col_RightToLeft_FlyInFromLeft"));
  EXPECT_EQ(lineLog(), expected({7, 6, 5, 4, 3, 2, 1, 0}, {0, 5, 7}));
  Wait(1);

  Paint({{0, 0}, {5, 0}, {7, 7}});
  Await(intro->Play("Left_Group_Curve1"));
  EXPECT_THAT(lineLog(), testing::IsEmpty());
}

// A pattern that begins while the last one's blocks are still flying leaves those out: they finish their own way, and
// the pattern passes them by or, once they are home, grows them with the rest.
TEST_F(OlderIntroPatterns, ABlockStillOnItsWayHomeIsLeftOutOfTheNextPattern) {
  const struct {
    std::vector<std::pair<int, int>> painted;
    bool firstHome;  // The next pattern begins once the first block is home.
    int counted;
  } cases[] = {{{{0, 0}, {7, 7}}, true, 1}, {{{0, 0}}, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counted);
    Paint(c.painted);
    Await(intro->Play("Row_BottomToTop_FlyInFromLeft"));
    if (c.firstHome) RunUntil([&] { return !OutOfCell(0, 0); });
    const auto [x, y] = c.painted.back();
    ASSERT_TRUE(OutOfCell(x, y)) << "still on its way";
    const Task<> next = intro->Play("Block_LeftToRightTopToBottom_Emerge");
    EXPECT_EQ(intro->FilledCount(), c.counted);
    EXPECT_EQ(Block(x, y)->LocalScale(), Vec3(1));
    if (c.firstHome) EXPECT_EQ(Block(0, 0)->LocalScale(), Vec3(0));
    Await(next);
    Wait(1);
    for (const auto& [px, py] : c.painted) EXPECT_TRUE(AtHome(px, py)) << px << "-" << py;
  }
}

// A block destroyed on its way home is passed by when the intro stops; the others go back into their cells.
TEST_F(OlderIntroPatterns, AStopPassesByABlockDestroyedOnItsWayHome) {
  const std::vector<std::pair<int, int>> painted = {{0, 0}, {5, 0}, {7, 7}};
  Paint(painted);
  const Task<> task = intro->Play("Row_BottomToTop_FlyInFromLeft");
  const auto away = [&] {
    std::vector<std::pair<int, int>> out;
    for (const auto& [x, y] : painted) {
      if (OutOfCell(x, y)) out.emplace_back(x, y);
    }
    return out;
  };
  RunUntil([&] { return away().size() >= 2; });
  const auto [gx, gy] = away().front();
  Block(gx, gy)->DestroyNow();
  Wait(1);
  intro->Stop();
  Wait(1);
  EXPECT_TRUE(task.IsDone());
  EXPECT_EQ(Cell(gx, gy)->ChildCount(), 0);
  for (const auto& [x, y] : painted) {
    if (x != gx || y != gy) EXPECT_FALSE(OutOfCell(x, y)) << x << "-" << y;
  }
}

// A ring's walk ends on the corner it began with: the block there grows or is dealt again if it is home by then, and
// is passed by while it is still on its way.
TEST_F(OlderIntroPatterns, ARingsCornerGoesAgainOnlyOnceItIsHome) {
  const std::vector<std::pair<int, int>> cornerAndCentre = {{4, 4}, {3, 5}};
  std::vector<std::pair<int, int>> firstRing, everyCell;
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      everyCell.emplace_back(x, y);
      if (std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1) firstRing.emplace_back(x, y);
    }
  }
  const struct {
    std::string pattern;
    std::vector<std::pair<int, int>> painted;
    int leaves;  // how often the corner's block leaves its cell
  } cases[] = {
      {"Block_InToOut_Emerge", cornerAndCentre, 2},                 // 0.5 s a block: home before the walk is back
      {"Block_InToOut_Rotate", everyCell, 1},                       // a frame a block: still growing
      {"Block_InToOut_DealingCardFromCenter", cornerAndCentre, 1},  // 50 ms later: still on its way
      {"Block_InToOut_DealingCardFromCenter", firstRing, 2},        // 350 ms later: home
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} with {} blocks", c.pattern, c.painted.size()));
    Paint(c.painted);
    const Task<> task = intro->Play(c.pattern);
    int leaves = 0;
    bool out = false;
    const double end = Time::Seconds() + 5;
    while (Time::Seconds() < end && !(task.IsDone() && !out)) {
      Frames(1);
      if (OutOfCell(3, 5) && !out) ++leaves;
      out = OutOfCell(3, 5);
    }
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(leaves, c.leaves);
    Wait(1);
    for (const auto& [x, y] : c.painted) EXPECT_TRUE(AtHome(x, y)) << x << "-" << y;
  }
}

// A single block's zoom turns it about the axis facing the player when asked to rotate, else about the upright axis
// when asked to flip, and sounds as a flip whenever it is asked to flip, also while it rotates.
TEST_F(OlderIntroPatterns, ASingleZoomTurnsAndSoundsByItsFlags) {
  const struct {
    bool isRotate, isFlip;
    bool spins, flips;
    std::vector<std::string> sounds;
  } cases[] = {
      {false, false, false, false, {"BubblePopup"}},
      {true, false, true, false, {}},
      {false, true, false, true, {"FlipSound_1"}},
      {true, true, true, false, {"FlipSound_1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("rotate {} flip {}", c.isRotate, c.isFlip));
    Paint({{4, 4}});
    TakeSounds();
    const Task<> task = intro->ZoomRotateItemOnFind(4, 4, 0.1f, c.isRotate, c.isFlip);
    Vec3 turned(0);
    const double end = Time::Seconds() + 1;
    while (Time::Seconds() < end) {
      Frames(1);
      turned = glm::max(turned, glm::abs(Block(4, 4)->LocalRotation()));
    }
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(turned.z > 1, c.spins);
    EXPECT_EQ(turned.y > 1, c.flips);
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_TRUE(AtHome(4, 4));
  }
  // An empty cell is passed by in silence.
  Paint({});
  const Task<> task = intro->ZoomRotateItemOnFind(4, 4, 0.1f, true, true);
  Frames(1);
  EXPECT_TRUE(task.IsDone());
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{});
}

// The settings window, opened while blocks are on their way, covers all of them: a block out of its cell draws in the
// board's own layer, under whatever opens over the play screen.
TEST_F(OlderIntroPatterns, AWindowOpenedDuringAnIntroCoversEveryBlock) {
  const std::vector<std::pair<int, int>> filled = {{0, 0}, {3, 4}, {4, 4}, {6, 7}, {2, 7}, {7, 2}};
  const std::string patterns[] = {"Row_BottomToTop_FlyInFromLeft", "Block_LeftToRightTopToBottom_Flip",
                                  "Block_LeftToRightTopToBottom_DealingCardFromTop", "Test"};
  const auto top = [] { return frame::UiFrame::UiStack().back()->Name(); };
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    Paint(filled);
    const Task<> task = pattern == "Test" ? intro->Test() : intro->Play(pattern);
    const auto anyOut = [&] {
      return std::ranges::any_of(filled, [&](const auto& cell) { return OutOfCell(cell.first, cell.second); });
    };
    RunUntil(anyOut);
    TryTap("PanelGame/Settings");
    RunUntil([&] { return top() == "GroupSettings"; });
    const Ref<Object> settings = Find("GroupSettings");
    int framesOut = 0;
    for (int frame = 0; frame < 20 && !task.IsDone(); ++frame) {
      const auto entries = Shared<DrawOrder>().Entries();
      int under = static_cast<int>(entries.size());
      for (size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].graphic->GetObject().IsInside(*settings)) under = std::min(under, static_cast<int>(k));
      }
      ASSERT_LT(under, static_cast<int>(entries.size())) << "the window is drawn";
      for (const auto& [x, y] : filled) EXPECT_LT(DrawIndex(*Block(x, y)), under) << x << "-" << y;
      if (anyOut()) ++framesOut;
      Frames(1);
    }
    EXPECT_GT(framesOut, 0) << "the window opened while blocks were out of their cells";
    Tap("Window/Close");
    RunUntil([&] { return top() == "PanelGame"; });
    Await(task);
    Wait(2);
    for (const auto& [x, y] : filled) EXPECT_TRUE(AtHome(x, y)) << x << "-" << y;
  }
}

// A Replay while blocks are out of their cells paints every cell anew: each block is back in its cell, showing what the
// new board holds there, and the board has no block left over.
TEST_F(OlderIntroPatterns, ARepaintDuringAnIntroLeavesEveryCellPainted) {
  PanelGame& game = *PanelGame::Its();
  const std::string patterns[] = {"Block_LeftToRightTopToBottom_Flip", "Block_InToOut_DealingCardFromCenter",
                                  "Row_BottomToTop_FlyInFromTop", "Test"};
  const auto top = [] { return frame::UiFrame::UiStack().back()->Name(); };
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    std::vector<std::pair<int, int>> all;
    for (int x = 0; x < kMainLen; ++x) {
      for (int y = 0; y < kMainLen; ++y) all.emplace_back(x, y);
    }
    Paint(all);
    const Task<> task = pattern == "Test" ? intro->Test() : intro->Play(pattern);
    RunUntil([&] {
      return std::ranges::count_if(all, [&](const auto& cell) { return OutOfCell(cell.first, cell.second); }) >= 3;
    });
    TryTap("PanelGame/Settings");
    RunUntil([&] { return top() == "GroupSettings"; });
    Tap("Window/Replay");
    RunUntil([&] { return top() == "PanelGame" && task.IsDone() && game.Data().enableDrag; });
    Wait(3);  // The old pattern's last blocks and the new game's intro come to rest.
    EXPECT_EQ(board->ChildCount(), kMainLen * kMainLen) << "no block is left on the board outside its cell";
    for (const auto& [x, y] : all) {
      SCOPED_TRACE(fmt::format("{}-{}", x, y));
      ASSERT_GT(Cell(x, y)->ChildCount(), 0);
      EXPECT_EQ(Cell(x, y)->Child(0), Block(x, y));
      const bool holds = game.Board()[{x, y}].blockType.has_value();
      EXPECT_EQ(static_cast<bool>(Block(x, y)->Get<Image>()->GetSprite()), holds);
      if (holds) {
        EXPECT_LT(glm::distance(Block(x, y)->WorldPosition(), Cell(x, y)->WorldPosition()), 1e-3f);
        EXPECT_LT(glm::distance(Block(x, y)->LocalScale(), Vec3(1)), 1e-4f);
      }
    }
  }
}

TEST_F(OlderIntroPatterns, AHeartbeatFadesToClearAndBackUntilItIsStopped) {
  const Ref<Image> image = Block(0, 0)->Get<Image>();
  image->SetAlpha(1);
  const Task<> beat = MainMatrixIntro::HeartbeatGradualChange(image);
  const struct {
    double at;
    float alpha;
  } samples[] = {{3, 0}, {6, 1}, {9, 0}};
  double elapsed = 0;
  for (const auto& s : samples) {
    Wait(s.at - elapsed);
    elapsed = s.at;
    EXPECT_NEAR(image->GetColor().a, s.alpha, 0.05) << s.at;
  }
  EXPECT_FALSE(beat.IsDone());
  KillTweens(image);
  Frames(1);
  EXPECT_TRUE(beat.IsDone());
}

TEST_F(OlderIntroPatterns, TheColumnWalkStartsEachRowFromTheRightAQuarterSecondAfterTheRowAbove) {
  const std::vector<std::pair<int, int>> filled = {{6, 7}, {2, 7}, {5, 3}, {1, 3}};
  Paint(filled);
  const Task<> walk = intro->Test();
  Frames(2);  // The blocks are pushed 30 to the left and wait for their hops.
  std::vector<Vec3> pushed;
  for (const auto& [x, y] : filled) pushed.push_back(Block(x, y)->WorldPosition());
  EXPECT_NEAR(pushed[0].x - Cell(6, 7)->WorldPosition().x, -30, 1e-3);
  std::vector<double> hopped(filled.size(), -1);
  const double began = Time::Seconds();
  while (std::ranges::find(hopped, -1) != hopped.end()) {
    Frames(1);
    for (size_t b = 0; b < filled.size(); ++b) {
      const Ref<Object> block = Block(filled[b].first, filled[b].second);
      if (hopped[b] < 0 && glm::distance(block->WorldPosition(), pushed[b]) > 1e-3f) {
        hopped[b] = Time::Seconds() - began;
        EXPECT_EQ(block->Parent(), board) << "a hopping block is out of its cell";
        EXPECT_TRUE(DrawnAboveTheCells(*block)) << "a hopping block draws above the cells it crosses";
      }
    }
    ASSERT_LT(Time::Seconds() - began, 3);
  }
  EXPECT_NEAR(hopped[0], 0, 0.04);
  EXPECT_NEAR(hopped[1], 0.3, 0.04);
  EXPECT_NEAR(hopped[2], 0.25, 0.04);
  EXPECT_NEAR(hopped[3], 0.55, 0.04);
  EXPECT_TRUE(walk.IsDone());
  Wait(2);
  for (const auto& [x, y] : filled) EXPECT_TRUE(AtHome(x, y)) << x << "-" << y;
}

// The movers that no intro plays: each takes the block of (3, 5) out of its cell, hops it along the path, a hop at its
// own pace, and sets it back in its cell once it reaches its own column (or, on a path of cells, its own cell); `Test`
// makes one 3 s move and waits 300 ms, and leaves the block where its last bob put it, up to 0.1 off.
TEST_F(OlderIntroPatterns, TheMoversThatNoIntroPlaysBringTheBlockHomeAtTheirOwnPace) {
  Mgr_Animation& mover = *board->GetOrAdd<Mgr_Animation>();
  const LinkedListPath& paths = intro->Paths();
  const LinkedListPath::Node_Singl* columns = paths.path_Col_LeftToRight.Head();
  const struct {
    const char* name;
    std::function<Task<>()> start;
    double seconds;  // four hops along the columns 0 to 3; twenty along the snake from (0, 7)
    float off = 1e-3f;
  } movers[] = {
      {"DoMoveWhenFind, cells", [&] { return mover.DoMoveWhenFind(3, 5, paths.path_Snake_TopLeftToRight.Head()); },
       20 * 0.3},
      {"DoMoveWhenFind, columns", [&] { return mover.DoMoveWhenFind(3, 5, columns); }, 4 * 0.3},
      {"DoMoveWhenFindByCol", [&] { return mover.DoMoveWhenFindByCol(3, 5, columns); }, 4 * 0.15},
      {"NewDoMoveWhenFindByCol", [&] { return mover.NewDoMoveWhenFindByCol(3, 5, columns); }, 4 * 0.2},
      {"Test_NewDoMoveWhenFindByCol_", [&] { return mover.Test_NewDoMoveWhenFindByCol_(3, 5, columns); }, 4 * 0.6},
      {"Test", [&] { return mover.Test(3, 5, columns); }, 3.3, 0.1f},
  };
  for (const auto& m : movers) {
    Paint({{3, 5}});
    const double began = Time::Seconds();
    const Task<> move = m.start();
    Frames(2);
    EXPECT_TRUE(OutOfCell(3, 5)) << m.name << ": it travels over the board";
    RunUntil([&] { return move.IsDone(); }, 10);
    EXPECT_NEAR(Time::Seconds() - began, m.seconds, 0.1 + m.seconds * 0.1) << m.name;
    EXPECT_FALSE(OutOfCell(3, 5)) << m.name;
    EXPECT_LE(glm::distance(Vec2(Block(3, 5)->WorldPosition()), Vec2(Cell(3, 5)->WorldPosition())), m.off) << m.name;
  }

  // The curve walk: a sample a frame for its time, ending by its completion near the curve's end.
  const Ref<Object> flyer = Block(3, 5);
  bool done = false;
  const Task<> curve =
      Mgr_Animation::BeizerTween(flyer, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 0.5f, [&done] { done = true; }, true);
  RunUntil([&] { return curve.IsDone(); });
  Wait(0.1);
  EXPECT_TRUE(done);
  EXPECT_LT(glm::distance(flyer->WorldPosition(), Vec3(2, 0, 0)), 0.2f);
}

// The path walk hides every filled block and gathers it 5 left of the path's head, where it stays; the walk then waits
// 30 ms for each block. The path's own print lists its nodes.
TEST_F(OlderIntroPatterns, ThePathWalkLeavesItsBlocksHiddenBesideThePathsHead) {
  const std::vector<std::pair<int, int>> filled = {{0, 0}, {3, 0}, {7, 7}};
  Paint(filled);
  const LinkedListPath::Node* head = intro->Paths().path_Snake_TopLeftToRight.Head();
  ASSERT_EQ(std::make_pair(head->x, head->y), std::make_pair(0, 7));
  const Vec3 beside = Cell(0, 7)->WorldPosition() - Vec3(5, 0, 0);
  const double began = Time::Seconds();
  const Task<> walk = intro->MoveAlongPath(head, 99);
  RunUntil([&] { return walk.IsDone(); });
  EXPECT_GE(Time::Seconds() - began, 3 * 0.03);
  EXPECT_LT(Time::Seconds() - began, 0.3);
  Wait(0.2);
  for (const auto& [x, y] : filled) {
    const Ref<Object> block = Block(x, y);
    EXPECT_EQ(block->LocalScale(), Vec3(0)) << x << "-" << y;
    EXPECT_LT(glm::distance(Vec2(block->WorldPosition()), Vec2(beside)), 1e-3f) << x << "-" << y;
  }
  EXPECT_TRUE(AtHome(4, 4)) << "an empty cell is left alone";

  LinkedListPath::Path path;
  path.Append(std::make_unique<LinkedListPath::Node>(2, 5, 1));
  path.Append(std::make_unique<LinkedListPath::Node>(3, 5, 2));
  TakeLog(LogLevel::Debug);
  LinkedListPath::PrintPath(path.Head());
  EXPECT_EQ(TakeLog(LogLevel::Debug),
            (std::vector<std::string>{"===================== Path: ==========================", "(2, 5) - value: 1",
                                      "(3, 5) - value: 2"}));
  LinkedListPath::PrintPath(static_cast<const LinkedListPath::Node*>(nullptr));
  EXPECT_EQ(TakeLog(LogLevel::Debug).size(), 1u);
}

TEST_F(OlderIntroPatterns, AClassicGameOpensWithThePatternOfItsHourAndSpaceStartsANewOne) {
  PanelGame& game = *PanelGame::Its();
  const std::string first = intro->LastPattern();
  Random hour;
  hour.Seed(MainMatrixIntro::HourSeed(frame::GetTimestampForNow()));
  EXPECT_EQ(first, MainMatrixIntro::PatternFor(hour.Range(0, MainMatrixIntro::kWeightTotal)));
  // Within the hour the unweighted choice stays too.
  EXPECT_EQ(intro->GetRandomFunction(), intro->GetRandomFunction());

  // A placement scores; Space reads the tables again and starts afresh, but only with the developer's keys.
  const auto placeAny = [&game] {
    for (int idx = 0; idx < kTraySlots; ++idx) {
      for (int x = 0; x < kMainLen; ++x) {
        for (int y = 0; y < kMainLen; ++y) {
          if (game.PlacePiece(idx, {x, y})) return true;
        }
      }
    }
    return false;
  };
  ASSERT_TRUE(placeAny());
  const int score = game.Data().normalScore;
  ASSERT_GT(score, 0);
  PressKey("space");
  Wait(0.5);
  EXPECT_EQ(game.Data().normalScore, score);
  Shared<roads::StartScene>().useDebug = true;
  PressKey("space");
  RunUntil([&game] { return game.Data().enableDrag; });
  EXPECT_EQ(game.Data().normalScore, 0);
  EXPECT_EQ(std::ranges::count_if(game.Trays(), [](const BottomMatrixData& tray) { return !tray.used; }), kTraySlots);
}

// An intro stopped half way, as a new game stops it, still leaves the generator off its hour's sequence, which
// would otherwise deal every game that follows from the same numbers for the rest of the hour; but not when the new
// game's own intro has begun on the hour's numbers in the meantime.
TEST_F(OlderIntroPatterns, AnIntroStoppedHalfWayLeavesTheGeneratorOffItsHoursSequence) {
  Paint({{0, 0}, {3, 4}, {7, 7}});
  const auto onTheHoursSequence = [] {
    return test::DrawsFollowSeed(MainMatrixIntro::HourSeed(frame::GetTimestampForNow()), 2000);
  };

  const Task<> stopped = intro->BlockAnim();
  Wait(0.2);
  intro->Stop();
  // The new game draws its board at once, before the stop has reached the pattern.
  EXPECT_FALSE(onTheHoursSequence());
  Wait(0.1);
  ASSERT_TRUE(stopped.IsDone());
  EXPECT_FALSE(onTheHoursSequence());

  const Task<> first = intro->BlockAnim();
  Wait(0.2);
  intro->Stop();
  const Task<> second = intro->BlockAnim();
  Wait(0.1);
  ASSERT_TRUE(first.IsDone());
  ASSERT_FALSE(second.IsDone());
  EXPECT_TRUE(onTheHoursSequence());
}

// A piece held as Space starts a new game goes with the game it came from: letting go during the new game's intro
// places nothing on the new board, and the new pieces are picked up as ever once they are dealt.
TEST_F(OlderIntroPatterns, APieceHeldAsANewGameStartsIsLetGoWithTheGameItCameFrom) {
  PanelGame& game = *PanelGame::Its();
  std::optional<puzzle::Cell> onto;
  for (int x = 0; x < kMainLen && !onto; ++x) {
    for (int y = 0; y < kMainLen && !onto; ++y) {
      if (game.CanPlace(0, {x, y})) onto = puzzle::Cell{x, y};
    }
  }
  ASSERT_TRUE(onto);
  headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(0)), game.FingerToPlace(0, *onto));
  Shared<roads::StartScene>().useDebug = true;
  PressKey("space");
  ASSERT_FALSE(game.Data().enableDrag);
  const MainMatrix opening = game.Board();
  headless::LetGo(GetHost());
  Wait(0.1);
  EXPECT_EQ(game.Board(), opening);
  EXPECT_TRUE(std::ranges::all_of(game.Trays(), &BottomMatrixData::used));
  EXPECT_FALSE(IsVisible("Dragging"));
  RunUntil([&game] { return game.IsReady(); });
  EXPECT_EQ(game.Board(), opening);
  std::optional<puzzle::Cell> next;
  for (int x = 0; x < kMainLen && !next; ++x) {
    for (int y = 0; y < kMainLen && !next; ++y) {
      if (game.CanPlace(0, {x, y})) next = puzzle::Cell{x, y};
    }
  }
  ASSERT_TRUE(next);
  headless::Hold(GetHost(), ScreenPosition(*game.TrayHandle(0)), game.FingerToPlace(0, *next));
  EXPECT_TRUE(IsVisible("Dragging"));
  headless::LetGo(GetHost());
  Wait(0.05);
  EXPECT_TRUE(game.Trays()[0].used);
  EXPECT_TRUE(game.Board()[*next].occupied);
}

}  // namespace
}  // namespace zembrel::older
