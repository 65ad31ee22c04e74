/*
 * Builds small trees from XML, lets the layout components size and place them, and compares the
 * outcome with values worked out by hand. Show hangs each tree under a shared canvas and runs
 * frames before returning, so the assertions read a finished layout. The last test changes a child
 * afterwards and requests new passes, to pin down when a request takes effect.
 */
#include "frame/self_layout.h"

#include <limits>

#include "engine/canvas/canvas.h"
#include "engine/canvas/layout_group.h"
#include "frame/activing.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

class FrameSelfLayout : public test::EngineTest {
 protected:
  // Two frames are run because a pass may be put off to the end of a frame; sizes read straight
  // after Build could still be the old ones.
  Ref<Object> Show(const std::string& xml) {
    const Ref<Object> shown = Build(xml, screen->GetObject());
    Frames(2);
    return shown;
  }

  // The frame's clock runs the passes put off to the end of a frame.
  Ref<Activing> clock = Object::Create("Activing")->Add<Activing>();
  Ref<Canvas> screen = Canvas::Create();
};

TEST_F(FrameSelfLayout, AContainerEnclosesItsChildrenAndKeepsItsTop) {
  // A spans 25 to -25 and B -75 to -125, so the children cover 150 and longer adds 20. The top
  // stays at 50, half of the old height, which puts the centre at 50 - 170 / 2 = -35.
  const Ref<Object> box = Show(R"(<Object name="Box" height="100">
    <frame.AutoContentSize longer="20"/>
    <Object name="A" pos="0 0" height="50"/> <Object name="B" pos="0 -100" height="50"/>
  </Object>)");
  EXPECT_EQ(box->SizeDelta().y, 170);
  EXPECT_EQ(box->LocalPosition().y, -35);

  const Ref<Object> empty =
      Show(R"(<Object name="Empty" width="30"><frame.AutoContentSize direction="Horizontal"/></Object>)");
  EXPECT_EQ(empty->SizeDelta().x, 10);
}

TEST_F(FrameSelfLayout, GridCellsAndGapsFillTheWidth) {
  const struct {
    const char* align;
    // The width of one gap, a cell being 3 of them. Four cells make 12 units; top-left adds the 3
    // gaps between them, 15 in all, while the centred alignments also put a gap at each end, 17 in
    // all.
    float unit;
    int count = 4;
  } cases[] = {
      {"top-left", 1000 / 15.0f},
      {"center", 1000 / 17.0f},
      {"top", 1000 / 17.0f},
      // As many cells as an int counts, and a gap beside each of them.
      {"center", 1000 / (4 * 2147483648.0f), std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    const Ref<Object> grid = Show(fmt::format(R"(<GridLayout name="Grid" width="1000" align="{}">
      <frame.AutoGridLayout countInHorizontal="{}" lenRatioInHorizontal="3"/></GridLayout>)",
                                              c.align, c.count));
    const Ref<GridLayout> layout = grid->Get<GridLayout>();
    EXPECT_NEAR(layout->Spacing().x, c.unit, 1e-3) << c.align;
    EXPECT_NEAR(layout->CellSize().x, 3 * c.unit, 1e-3) << c.align;
    grid->DestroyNow();
  }

  // One uncentred cell of ratio 0 leaves nothing to divide the width by: the grid keeps its cells and gaps that way.
  const Ref<Object> none = Show(R"(<GridLayout name="None" width="1000" height="300" align="top-left" cellSize="80 60"
      spacing="5"><frame.AutoGridLayout countInHorizontal="1" lenRatioInHorizontal="0" countInVertical="2"/>
      <Object name="a"/> <Object name="b"/></GridLayout>)");
  const Ref<GridLayout> layout = none->Get<GridLayout>();
  // The height still divides: two cells and the gap between them make 3 equal units of 300 / 3 =
  // 100.
  EXPECT_EQ(layout->CellSize(), Vec2(80, 100));
  EXPECT_EQ(layout->Spacing(), Vec2(5, 100));
}

TEST_F(FrameSelfLayout, StackedElementsFollowTheirPreviousSibling) {
  const Ref<Object> row = Show(R"(<Object name="Row" width="1000">
    <Object name="First" pos="0 7" width="100"/>
    <Object name="Second" pos="0 7" width="40"><frame.AutoPos direction="Horizontal" gap="10"/></Object>
    <Object name="Third" pos="0 0" width="20"><frame.AutoPos direction="Horizontal" gap="10"/></Object>
  </Object>)");
  // First ends at x 50; the gap of 10 and half of Second's width of 40 put its centre at 80. Its y
  // of 7 is left alone.
  EXPECT_EQ(row->Find("Second")->LocalPosition(), Vec3(80, 7, 0));
  EXPECT_EQ(row->Find("Third")->LocalPosition().x, 80 + 20 + 10 + 10);
}

TEST_F(FrameSelfLayout, WeightsShareTheColumn) {
  const Ref<Object> column = Show(R"(<ColumnLayout name="Column" width="300" height="400">
    <frame.AutoScaleLayout scales="1 2 1" rate="0.5"/> <Object name="a"/> <Object name="b"/> <Object name="c"/>
  </ColumnLayout>)");
  for (int i = 0; i < 3; ++i) {
    // Weights 1, 2 and 1 split the height of 400, while rate 0.5 takes half of the width of 300.
    EXPECT_EQ(column->Child(i)->SizeDelta(), Vec2(150, i == 1 ? 200 : 100)) << i;
  }
  // Weights whose sum passes an int's top still share the column.
  const Ref<Object> heavy = Show(R"(<ColumnLayout name="Heavy" width="300" height="400">
    <frame.AutoScaleLayout scales="2147483647 2147483647" rate="1"/> <Object name="a"/> <Object name="b"/>
  </ColumnLayout>)");
  EXPECT_EQ(heavy->Child(0)->SizeDelta(), Vec2(300, 200));
  EXPECT_EQ(heavy->Child(1)->SizeDelta(), Vec2(300, 200));
  // Weights that add up to nothing share nothing out.
  const Ref<Object> weightless = Show(R"(<RowLayout name="Weightless" width="300" height="400">
    <frame.AutoScaleLayout scales="0 0"/> <Object name="a" size="30 40"/> <Object name="b" size="50 60"/>
  </RowLayout>)");
  EXPECT_EQ(weightless->Child(0)->SizeDelta(), Vec2(30, 40));
  EXPECT_EQ(weightless->Child(1)->SizeDelta(), Vec2(50, 60));
}

TEST_F(FrameSelfLayout, ARequestWithoutMustRunsOncePerEnable) {
  const Ref<Object> box = Show(R"(<Object name="Box"><frame.AutoContentSize fixTopOrLeft="false"/>
    <Object name="A" height="50"/></Object>)");
  const Ref<AutoContentSize> layout = box->Get<AutoContentSize>();
  EXPECT_EQ(box->SizeDelta().y, 50);
  box->Find("A")->SetSizeDelta({100, 80});
  // The pass that ran in Show has used up this enable, so the child's new height is not picked up.
  layout->TryRefreshLayout(false, false, false);
  EXPECT_EQ(box->SizeDelta().y, 50);

  // Switching off and on counts as a new enable, so the next request runs, here before the call
  // returns.
  box->SetActive(false);
  box->SetActive(true);
  layout->TryRefreshLayout(false, false, true);
  EXPECT_EQ(box->SizeDelta().y, 80);

  box->Find("A")->SetSizeDelta({100, 90});
  // This request is put off: the height is still 80 after the call and reaches 90 once a frame has
  // run.
  layout->TryRefreshLayout(true, true, false);
  EXPECT_EQ(box->SizeDelta().y, 80);
  Frames();
  EXPECT_EQ(box->SizeDelta().y, 90);
}

}  // namespace
}  // namespace zembrel::frame
