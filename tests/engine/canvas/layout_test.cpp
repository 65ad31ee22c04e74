/*
 * Builds rows, columns, grids and aspect-fitted objects from XML and compares where their children
 * end up, written as text by Boxes. Beyond the placing itself, the tests pin down when layout
 * happens: a change is settled within one frame, a settled tree costs nothing, and a child moved
 * by hand or by a tween keeps its place until a layout is forced.
 */
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "widget_test.h"

namespace zembrel {
namespace {

class LayoutTest : public test::WidgetTest {
 protected:
  // "left,top widthxheight" of each active child, from the parent's top left corner.
  static std::string Boxes(const Ref<Object>& parent) {
    std::string text;
    for (const Ref<Object>& child : parent->Children()) {
      if (!child->IsActive()) continue;
      // Local y grows upwards, so this is the child's bottom left corner from the parent's. The
      // top is then what remains above the child: 200 - 80 - 40 = 80 for B in the first case.
      const Vec2 corner = Vec2(child->LocalPosition()) + child->LocalRect().min - parent->LocalRect().min;
      text += fmt::format("{}{},{} {}x{}", text.empty() ? "" : "; ", RoundToInt(corner.x),
                          RoundToInt(parent->Size().y - corner.y - child->Size().y), RoundToInt(child->Size().x),
                          RoundToInt(child->Size().y));
    }
    return text;
  }
};

TEST_F(LayoutTest, PlacesChildren) {
  // Spare room is shared by flexible width: of 400, C takes 100 and B its preferred 20, and the
  // other 280 split 3 to 1 into 210 and 20 + 70 = 90. When room is short, widths shrink from
  // preferred towards minimum: 300 lies halfway between 100 and 500, giving 200 and 100. Children
  // taller than their column together, 200 in 150, start at its top.
  const std::pair<const char*, const char*> cases[] = {
      {R"(<RowLayout size="400 200" spacing="20">
            <Object name="A" pivot="0 0"/><Object name="Off" active="false"/><Object name="B" size="60 40"/>
          </RowLayout>)",
       "110,50 100x100; 230,80 60x40"},
      {R"(<RowLayout size="400 200" padding="10 20 30 40" stretch="both"><Object name="A" width="7"/><Object name="B"/>
          </RowLayout>)",
       "10,20 180x140; 190,20 180x140"},
      {R"(<RowLayout size="400 100" reverse="true">
            <LayoutElement name="A" flexibleWidth="3"/><LayoutElement name="B" preferredWidth="20" flexibleWidth="1"/>
            <Object name="C"/>
          </RowLayout>)",
       "190,0 210x100; 100,0 90x100; 0,0 100x100"},
      {R"(<RowLayout size="300 100">
            <LayoutElement name="A" minWidth="100" preferredWidth="300"/><LayoutElement name="B" preferredWidth="200"/>
          </RowLayout>)",
       "0,0 200x100; 200,0 100x100"},
      {R"(<ColumnLayout size="300 150" align="right">
            <Object name="A"/><LayoutElement name="Free" ignore="true" size="10"/>
            <Object name="B" anchor="fill-x" height="100" inset="20"/>
          </ColumnLayout>)",
       "200,0 100x100; 145,70 10x10; 20,100 260x100"},
      {R"(<GridLayout size="120 0" cellSize="50 30" spacing="10 4"><SizeToContent fit="height"/>
            <Object name="A"/><Object name="B"/><Object name="C"/>
          </GridLayout>)",
       "5,0 50x30; 65,0 50x30; 5,34 50x30"},
      {R"(<GridLayout size="120 0" cellSize="50 30" spacing="10 4" fromRight="true"><SizeToContent fit="height"/>
            <Object name="A"/><Object name="B"/><Object name="C"/>
          </GridLayout>)",
       "65,0 50x30; 5,0 50x30; 65,34 50x30"},
      {R"(<Object size="400 100"><AspectFit name="A" ratio="2"/><AspectFit name="B" mode="cover"/>
            <AspectFit name="C" ratio="2" mode="height-from-width"/>
          </Object>)",
       "100,0 200x100; 0,-150 400x400; 150,25 100x50"},
  };
  // In the grids two columns take 50 + 10 + 50 = 110 of 120, so 5 is left at each side, and the
  // second row starts at 30 + 4 = 34.
  for (const auto& [xml, expected] : cases) EXPECT_EQ(Boxes(Show(xml)), expected) << xml;
}

// The change has to pass from the text to the bubble and on to the column in a single Frames call.
// The bubble is the wrapped 300 plus padding of 20 on both sides; the column adds the spacing of
// 10 and Next's height of 100.
TEST_F(LayoutTest, NewTextWrapsAndResizesEverythingAroundItInTheSameFrame) {
  Show(R"(<ColumnLayout width="900" spacing="10" align="top-left"><SizeToContent fit="height"/>
            <RowLayout name="Bubble" padding="20"><SizeToContent/>
              <Text name="Words" text="Hi"><SizeToContent maxSize="300 0"/></Text>
            </RowLayout>
            <Object name="Next"/>
          </ColumnLayout>)");
  const Vec2 oneLine = Named("Words")->Size();
  EXPECT_LT(oneLine.x, 300);
  Named("Words")->Get<Text>()->SetText("A message that is far too long for one line");
  Frames();
  const Vec2 wrapped = Named("Words")->Size();
  EXPECT_EQ(wrapped.x, 300);
  EXPECT_GT(wrapped.y, 2 * oneLine.y);
  EXPECT_FLOAT_EQ(Named("Bubble")->Size().x, 340);
  EXPECT_FLOAT_EQ(root->Size().y, wrapped.y + 40 + 10 + 100);
}

TEST_F(LayoutTest, FollowsEveryKindOfChangeAndOtherwiseDoesNoWork) {
  Show(R"(<RowLayout size="300 100" align="left"><Object name="A"/><LayoutElement name="B"/></RowLayout>)");
  // The steps run on one tree and build on each other, so their order matters: B's width of 70 is
  // still there when the row grows to 120 and centres its children 10 from the top.
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[&] { Named("A")->SetSize({50, 100}); }, "0,0 50x100; 50,0 100x100"},
      {[&] { Named("B")->SetAsFirstSibling(); }, "0,0 100x100; 100,0 50x100"},
      {[&] { Named("B")->Get<LayoutElement>()->SetPreferredWidth(70); }, "0,0 70x100; 70,0 50x100"},
      {[&] { root->SetSize({300, 120}); }, "0,10 70x100; 70,10 50x100"},
      {[&] { Named("B")->Destroy(); }, "0,10 50x100"},
  };
  for (const auto& [change, expected] : steps) {
    change();
    Frames();
    EXPECT_EQ(Boxes(root), expected);
    Frames();
    // The count is taken after an extra frame, so work left over from the change isn't blamed on
    // the idle frames that follow.
    const int settled = LayoutCount();
    Frames(3);
    EXPECT_EQ(LayoutCount(), settled);
  }
}

TEST_F(LayoutTest, LeavesMovedAndTweenedChildrenAloneUntilForced) {
  Show(R"(<ColumnLayout size="100 400"><Object name="A"/><Object name="B"/><Object name="C"/></ColumnLayout>)");
  Named("A")->SetAnchoredPosition({550, -50});
  // Shrinking C brings a new layout: C is put back at 200 instead of shrinking about its middle to
  // 240. A must stay at 500 all the same.
  Named("C")->SetSize({100, 20});
  Frames();
  EXPECT_EQ(Boxes(root), "500,0 100x100; 0,100 100x100; 0,200 100x20");

  TweenX(Named("B"), Space::Anchored, 110, 1).SetEase(Ease::Linear);
  // Thirty frames are half of the tween's second, so B's middle is halfway from 50 to 110, at 80,
  // and its left edge at 30.
  Frames(30);
  Named("A")->SetSize({100, 50});
  root->SetActive(false);
  // Works at once, without a frame and on an inactive root. A returns to the column, while B keeps
  // the tweened 30 across and only moves up to 50, below the shorter A.
  ForceLayout(root);
  EXPECT_EQ(Boxes(root), "0,0 100x50; 30,50 100x100; 0,150 100x20");
}

}  // namespace
}  // namespace zembrel
