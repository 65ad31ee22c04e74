/*
 * Works a scroll view and a pager with a simulated finger and wheel, and checks where the content
 * comes to rest. The list stands alone in the first tests and inside the pager's middle page in
 * the later ones, where one drag has to go to either the list or the pager by its direction.
 * Positions are read from the content's anchored position, which grows as the list scrolls towards
 * its end. The pages that the pager reports are gathered in a member and compared last.
 */
#include "engine/canvas/button.h"
#include "engine/canvas/snap_pager.h"
#include "engine/scene/object_tweens.h"
#include "widget_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

constexpr Vec2 kMiddle{540, 960};

// The rows are 1000 + 1600 = 2600 high in a view of 600, so the list scrolls from 0 to 2000. The
// first row is a button, so that a drag starting on it could click.
const std::string kList = R"(
  <ScrollView name="List" content="Rows" size="800 600"><Image/><ClipMask/>
    <ColumnLayout name="Rows" anchor="fill-top" stretch="width"><SizeToContent fit="height"/>
      <Image name="First" height="1000"><Button/></Image><Image name="Second" height="1600"/>
    </ColumnLayout>
  </ScrollView>)";

class ScrollTest : public test::WidgetTest {
 protected:
  Ref<ScrollView> List() const { return Named("List")->Get<ScrollView>(); }
  float Scrolled() const { return Named("Rows")->AnchoredPosition().y; }

  Ref<SnapPager> ShowPager() {
    Show(R"(<ScrollView anchor="fill" content="Pages"><Image/><SnapPager startingScreen="1"/>
              <Object name="Pages"><Object name="Left"/><Object name="Home">)" +
         kList + R"(</Object><Object name="Right"/></Object></ScrollView>)");
    const Ref<SnapPager> pager = root->Get<SnapPager>();
    // Subscribed once the pager is shown on page 1, so the vector holds only the turns made after
    // that.
    pager->onPageChanged.Subscribe(pager.Get(), [this](int page) { pages.push_back(page); });
    return pager;
  }

  std::vector<int> pages;
};

TEST_F(ScrollTest, FollowsADragWithoutClickingAndCoastsOnlyWhenFlung) {
  Show(kList);
  Named("First")->Get<Button>()->onClick.Subscribe(screen.Get(), [] { ADD_FAILURE() << "clicked"; });
  // The finger rests before it lifts, so nothing is added to its 200, and its 30 sideways are
  // ignored.
  SlowDrag(kMiddle, {30, 200});
  Wait(1);
  EXPECT_NEAR(Scrolled(), 200, 0.1f);
  EXPECT_EQ(Named("Rows")->AnchoredPosition().x, 0);

  Fling(kMiddle, {0, 200});
  RunUntil([&] { return List()->IsAtRest(); }, 4);
  // The finger accounts for 400 at most; the rest is coasting.
  EXPECT_GT(Scrolled(), 700);

  Fling(kMiddle, {0, 200});
  Press(kMiddle);
  EXPECT_TRUE(List()->IsAtRest()) << "a touch catches it";
}

TEST_F(ScrollTest, ResistsAndSpringsBackAtBothEnds) {
  Show(kList);
  Press(kMiddle);
  MoveBy({0, -400});
  EXPECT_THAT(Scrolled(), testing::AllOf(testing::Lt(-50), testing::Gt(-200)));
  // The finger is now 500 - 400 = 100 beyond its start, and so is the content: the resistance met
  // past the edge leaves no offset behind.
  MoveBy({0, 500});
  EXPECT_NEAR(Scrolled(), 100, 0.1f) << "the content is under the finger again";
  MoveBy({0, -400});
  Release();
  Wait(1);
  EXPECT_EQ(Scrolled(), 0);

  Fling(kMiddle, {0, 900}, 3);
  // Waits until the content has overshot its end, so that the check below is of the way back.
  RunUntil([&] { return Scrolled() > 2000; }, 1);
  Wait(1.5);
  EXPECT_EQ(Scrolled(), 2000);
  EXPECT_TRUE(List()->IsAtRest());
}

TEST_F(ScrollTest, WheelTurnsAddUpAndStopAtTheEnd) {
  Show(kList);
  Shared<Input>().PointerMove(0, kMiddle);
  // Two turns of -1 make 320, or 160 a notch, though the second comes before the first has run
  // out. Two of 5 would then lead to 320 - 1600, and stop at 0.
  for (const auto& [notches, expected] : {std::pair{-1.f, 320.f}, {5.f, 0.f}}) {
    for (int turn = 0; turn < 2; ++turn) {
      Shared<Input>().Wheel({0, notches});
      Frames(2);
    }
    Wait(0.2);
    EXPECT_FLOAT_EQ(Scrolled(), expected);
  }
}

TEST_F(ScrollTest, CodeCanScrollToRowsJustAddedOrMoveTheContentItself) {
  Show(kList);
  Object::Create("Third", Named("Rows"));
  List()->SetVerticalNormalizedPosition(0);
  // No frame has passed since the row was added, yet its height of 100 counts: 2600 + 100 - 600 =
  // 2100.
  EXPECT_EQ(Scrolled(), 2100);

  Named("Second")->Destroy();
  Frames(2);
  // What is left is 1000 + 100 high, so the end is at 500.
  EXPECT_EQ(Scrolled(), 500) << "shorter content shows its end at once";

  float heard = 0;
  List()->onScroll.Subscribe(screen.Get(), [&](Vec2 offset) { heard = offset.y; });
  TweenAnchoredPosition(Named("Rows"), {-2000, 125}, 0.1f);
  Wait(1);
  EXPECT_EQ(Named("Rows")->AnchoredPosition(), Vec2(-2000, 125));
  EXPECT_EQ(heard, 125);
  // The position counts from the bottom: 1 - 125 / 500 = 0.75.
  EXPECT_FLOAT_EQ(List()->VerticalNormalizedPosition(), 0.75f);
}

TEST_F(ScrollTest, ThePagerTurnsOnALongDragOrAFlickAndOtherwiseSnapsBack) {
  const Ref<SnapPager> pager = ShowPager();
  // The steps build on each other. A slow 150 is too short to turn the page, while a quick 150 is
  // enough. A fling beyond the last page stays there, an upward drag leaves the pager alone, and a
  // page number out of range changes nothing.
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[] {}, "Home"},
      {[&] { SlowDrag(kMiddle, {-150, 0}); }, "Home"},
      {[&] { SlowDrag(kMiddle, {-400, 30}); }, "Right"},
      {[&] { Fling(kMiddle, {-400, 0}); }, "Right"},
      {[&] { Fling(kMiddle, {150, 0}, 4); }, "Home"},
      {[&] { SlowDrag(kMiddle, {30, 200}); }, "Home"},
      {[&] { pager->GoToScreen(7); }, "Home"},
      {[&] { pager->GoToScreen(0); }, "Left"},
  };
  for (const auto& [act, expected] : steps) {
    act();
    Wait(0.5);
    EXPECT_NEAR(Middle(expected).x, kMiddle.x, 0.01f) << expected;
  }
  // Drags that snap back and calls that change nothing are not reported.
  EXPECT_THAT(pages, ElementsAre(2, 1, 0));
  EXPECT_NEAR(Scrolled(), 200, 0.1f) << "only the upward drag went to the list";
}

// For a screen that runs from the right the first page stands at the right, and the same drag turns the other way.
TEST_F(ScrollTest, PagesLinedUpFromTheRightTurnTheOtherWayAndTheTurnRoundKeepsThePageShown) {
  const Ref<SnapPager> pager = ShowPager();
  Wait(0.1);
  pager->SetFromTheRight(true);
  Frames(1);
  EXPECT_NEAR(Middle("Home").x, kMiddle.x, 0.01f);
  EXPECT_GT(Middle("Left").x, Middle("Right").x);
  SlowDrag(kMiddle, {-400, 30});
  Wait(0.5);
  EXPECT_NEAR(Middle("Left").x, kMiddle.x, 0.01f);
  pager->SetFromTheRight(false);
  Frames(1);
  EXPECT_NEAR(Middle("Left").x, kMiddle.x, 0.01f);
  EXPECT_LT(Middle("Left").x, Middle("Right").x);
  // Turning the order round, both times, is not reported as a change of page; only the drag is.
  EXPECT_THAT(pages, ElementsAre(0));
}

TEST_F(ScrollTest, ThePagerNeverRestsBetweenPages) {
  ShowPager()->GoToScreen(2);
  Frames(3);
  // This touch catches the pager in the middle of its turn, and letting go must still bring it to
  // a page.
  Press(kMiddle);
  Release();
  Wait(0.5);
  EXPECT_NEAR(Middle("Right").x, kMiddle.x, 0.01f);

  Press(kMiddle);
  MoveBy({300, 0});
  // Hidden in mid-drag, with the finger lifted while it is hidden, the pager must stand on a page
  // as soon as it is shown again.
  root->SetActive(false);
  Release();
  root->SetActive(true);
  EXPECT_NEAR(Middle("Right").x, kMiddle.x, 0.01f);
}

}  // namespace
}  // namespace zembrel
