/*
 * Checks the helpers that place and decorate interface objects: opening a box beside a point,
 * following scene objects, red dots, temporary backgrounds and links in rich text. The first two
 * tests are plain calls on values; the rest use a fixture that sets up UiFrame, and build their
 * objects under its UIParent. They change something, run frames where layout, taps or clean-up
 * need them, then look at positions, counts and callbacks.
 */
#include "frame/ui_tools.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/render/viewport.h"
#include "engine/scene/templates.h"
#include "frame/activing.h"
#include "frame/res_loader.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

// With y upward, the shift moves the centre so that the named spot ends on the point. Type 1 moves
// a 100 by 50 box by (50, -25), which puts its top left corner there; 7 does so for the bottom
// left corner and 6 for the right edge. Type 5 centres the box, and 12 and -1 shift nothing
// either.
TEST(FrameAlignment, TheTypeNamesWhichSpotLiesOnThePoint) {
  const Vec2 size{100, 50};
  const Vec2 screen{1080, 1920};
  const struct {
    int type;
    Vec2 point;
    Vec2 shift;
  } cases[] = {
      {5, {0, 0}, {0, 0}},          {12, {0, 0}, {0, 0}},      {7, {0, 0}, {50, 25}}, {1, {0, 0}, {50, -25}},
      {0, {900, 1500}, {-50, -25}}, {0, {540, 960}, {50, 25}}, {-1, {9, 9}, {0, 0}},  {6, {0, 0}, {-50, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(AlignShift(c.type, size, c.point, screen), c.shift) << c.type;
  // Type 0 opens toward the middle, and a point exactly on the middle opens right and up. On this
  // odd-sized screen the middle is (540.5, 960.5), so the same point gives the same answer.
  EXPECT_EQ(AlignShift(0, size, {540, 960}, {1081, 1921}), Vec2(50, 25));
}

TEST(FrameRichText, LinksAreUnderlinedUntilOneIsLeftOpen) {
  EXPECT_EQ(UiTools::AddUnderlineToAllLinks("Read <link=terms>the terms</link> now"),
            "Read <u><link=terms>the terms</link></u> now");
  // The second link has no closing tag and stays as written, while the finished one before it is
  // still wrapped.
  EXPECT_EQ(UiTools::AddUnderlineToAllLinks("<link=a>A</link> and <link=b>B"), "<u><link=a>A</link></u> and <link=b>B");
}

class FrameUiTools : public test::EngineTest {
 protected:
  FrameUiTools() {
    Object::Create("Activing")->Add<Activing>();
    UiFrame::Its();
  }
  // From centre to edge is 100 across and 50 up, which is where the shifts and dot positions below
  // come from.
  Ref<Object> Make(const std::string& name) {
    return Build(fmt::format(R"(<Image name="{}" size="200 100"/>)", name), UiFrame::Its().UIParent);
  }
};

TEST_F(FrameUiTools, FollowersKeepOneEntryAndDropTheDeadOnePerFrame) {
  UiTools& tools = UiTools::Its();
  const Ref<Object> label = Make("Label");
  const Ref<Object> first = Object::Create("First");
  const Ref<Object> second = Object::Create("Second");
  second->SetWorldPosition({1, 2, 0});
  tools.SetUiThingFollowGameObject(label, first, 5, {0, 0});
  // A second call for the same label swaps its target instead of adding an entry.
  tools.SetUiThingFollowGameObject(label, second, 5, {0, 0});
  EXPECT_EQ(tools.FollowUIsCount(), 1);
  const Vec2 over = UiTools::World2PosToLocalUiPos({1, 2}, UiFrame::Its().UIParent);
  EXPECT_EQ(over, UiTools::World2ToLocalUiPos({1, 2}, UiFrame::Its().UIParent));
  // No frame has run yet: the call itself has already placed the label.
  EXPECT_NEAR(label->LocalPosition().x, over.x, 1e-3);
  EXPECT_NEAR(label->LocalPosition().y, over.y, 1e-3);

  tools.SetUiThingFollowGameObject(Make("A"), first, 5, {0, 0});
  tools.SetUiThingFollowGameObject(Make("B"), first, 5, {0, 0});
  EXPECT_EQ(tools.FollowUIsCount(), 3);
  UiFrame::Its().UIParent->Find("A")->DestroyNow();
  UiFrame::Its().UIParent->Find("B")->DestroyNow();
  // Two followers are dead, but a single pass drops one of them, so the count goes 3, 2, 1.
  Frames();
  EXPECT_EQ(tools.FollowUIsCount(), 2);
  Frames();
  EXPECT_EQ(tools.FollowUIsCount(), 1);
}

// The point (300, 1100) is above the middle of a screen 1920 high, 960, and opens downward by 50.
// At 2340 the middle is 1170, so the same point is below it and opens upward.
TEST_F(FrameUiTools, AnObjectOpensTowardTheMiddleOfTheScreenWhateverTheWindowsShape) {
  // On a taller or a wider window the screen is larger than the reference, and its middle moves with it.
  const struct {
    Vec2 window;
    Vec2 point;  // in the screen of that window
    Vec2 shift;
  } cases[] = {
      {{1080, 1920}, {300, 1100}, {100, -50}},
      {{1080, 2340}, {300, 1100}, {100, 50}},
      {{1600, 900}, {1500, 1500}, {100, -50}},
      {{1600, 900}, {1900, 400}, {-100, 50}},
  };
  // Puts the reference shape back however the test ends, so that later tests don't inherit the
  // last window.
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  const Ref<Object> tip = Make("Tip");
  for (const auto& c : cases) {
    SetScreenShape(c.window.x, c.window.y);
    Frames();
    UiTools::Its().AlignUiToScreenPos(*tip, c.point, 5, {0, 0});
    // Type 5 puts the centre on the point, so subtracting this position leaves the bare shift,
    // free of the parent's coordinates.
    const Vec3 centred = tip->LocalPosition();
    UiTools::Its().AlignUiToScreenPos(*tip, c.point, 0, {0, 0});
    const Vec3 shift = tip->LocalPosition() - centred;
    EXPECT_NEAR(shift.x, c.shift.x, 1e-3) << c.window.x << "x" << c.window.y << " at " << c.point.x << " " << c.point.y;
    EXPECT_NEAR(shift.y, c.shift.y, 1e-3) << c.window.x << "x" << c.window.y << " at " << c.point.x << " " << c.point.y;
  }
}

TEST_F(FrameUiTools, ARedDotIsMadeOnceAtTheTopRightCorner) {
  // Whatever the pivot: an icon pinned to the screen's top right corner has its own pivot there.
  const Ref<Object> corner =
      Build(R"(<Image name="Corner" anchor="top-right" pos="-48 -50" size="116 116"/>)", UiFrame::Its().UIParent);
  const Rect box = ScreenRect(*corner);
  EXPECT_EQ(ScreenPosition(*UiTools::ShowRedDotOn(*corner, 0.6f, -5, -5)), box.Max() - Vec2(5)) << "not off the screen";

  const Ref<Object> icon = Make("Icon");
  const Ref<Object> dot = UiTools::ShowRedDotOn(*icon, 1, 5, 0);
  // The corner is (100, 50) from the icon's centre, and the offset adds (5, 0).
  EXPECT_EQ(dot->LocalPosition(), Vec3(105, 50, 0));
  dot->SetLocalScale(2);
  UiTools::HideRedDotFor(*icon);
  EXPECT_FALSE(dot->IsActive());
  // The hidden dot is found and shown again. The 3 is not applied to it, so the scale of 2 set by
  // hand remains.
  EXPECT_EQ(UiTools::ShowRedDotOn(*icon, 3), dot);
  EXPECT_TRUE(dot->IsActive());
  EXPECT_EQ(dot->LocalScale(), Vec3(2));
}

TEST_F(FrameUiTools, ATemporaryBackgroundGoesWithItsFirstTap) {
  // Made from the resources' "PureBg" template when they have one, else as a plain image.
  for (const bool fromTemplate : {false, true}) {
    if (fromTemplate) {
      Shared<Templates>().AddText("PureBg", R"(<Image name="PureBg"><Text name="Hint" text="tap"/></Image>)");
      TypesPathsNames::Use(TypesPathsNames::FromJson(
          R"({"typeList": [{"type": "UiThing", "relaPaths": ["ui"], "referNames": ["0/PureBg.xml"]}]})"));
    }
    const Ref<Object> window = Make("Window");
    int closed = 0;
    Ref<Object> background;
    const auto close =
        UiTools::CreateTmpPureBgForUI(*window, [&] { ++closed; }, [&](Ref<Object> bg) { background = bg; });
    ASSERT_TRUE(background);
    // One place before the window among its siblings, so the window is drawn over it.
    EXPECT_EQ(background->SiblingIndex(), window->SiblingIndex() - 1);
    EXPECT_EQ(static_cast<bool>(background->Find("Hint")), fromTemplate);
    Frames();
    Tap("PureBg");
    Frames();
    EXPECT_EQ(closed, 1);
    // The Ref turns false once its object is destroyed.
    EXPECT_FALSE(background);
    // Closing again after the tap must not call the handler a second time.
    close();
    EXPECT_EQ(closed, 1);
    window->DestroyNow();
  }

  // Closed in the frame of its tap, through the action handed back, by its own handler or a second call.
  const Ref<Object> window = Make("Window");
  int closed = 0;
  // Declared before it is assigned, so that the handler can capture it by reference and call it
  // from inside itself.
  std::function<void()> close;
  close = UiTools::CreateTmpPureBgForUI(*window, [&] {
    ++closed;
    close();
  });
  close();
  close();
  EXPECT_EQ(closed, 1);
  window->DestroyNow();
}

TEST_F(FrameUiTools, ATapOnALinkNamesItsIdAndATapBesideItNothing) {
  const Ref<Text> label =
      Build(R"(<Text name="Terms" size="1000 200" fontSize="100" richText="true"/>)", UiFrame::Its().UIParent)
          ->Get<Text>();
  // One id is quoted and one is not, and other tags stand around and inside the links; neither may
  // change the id reported.
  label->SetText(R"(<b><link="terms">Terms</link></b> or <link=help>H<i>el</i>p</link>)");
  std::vector<std::string> clicked;
  UiTools::AddClickEventToAllLinksInRichText(*label, [&](const std::string& id) { clicked.push_back(id); });
  Frames();
  // The characters that the words span once the tags are gone: "Terms", "or" and "Help".
  for (const auto [begin, end] : {std::pair(0, 5), std::pair(6, 8), std::pair(9, 13)}) {
    const std::vector<Rect> letters = label->Layout().RangeRects(begin, end);
    const Vec2 middle = (letters.front().min + letters.back().Max()) * 0.5f;
    headless::Tap(GetHost(), LocalToScreen(label->GetObject())(middle));
  }
  EXPECT_THAT(clicked, testing::ElementsAre("terms", "help"));
}

}  // namespace
}  // namespace zembrel::frame
