/*
 * Plays pointer gestures and key presses against small widget trees and checks what buttons,
 * toggles, sliders and a recording component make of them. Each test builds its tree with Show,
 * which leaves it in root, then either uses the fixture's gesture helpers or calls the shared
 * Input directly and runs Frames before it looks at the result. Expected event lists are compared
 * in order, so a change in the sequence of callbacks fails a test just as a missing one does.
 */
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/slider.h"
#include "engine/canvas/toggle.h"
#include "widget_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Writes down each callback as a word, and for a drag its horizontal delta, so that a whole
// gesture can be compared as one list.
class PointerProbe : public Component, public IPressHandler, public IDragHandler, public IHoverHandler {
 public:
  void OnPointerDown(const PointerEvent&) override { heard.emplace_back("down"); }
  void OnPointerUp(const PointerEvent&) override { heard.emplace_back("up"); }
  void OnBeginDrag(const PointerEvent&) override { heard.emplace_back("begin"); }
  void OnDrag(const PointerEvent& event) override { heard.push_back(fmt::format("drag {}", event.delta.x)); }
  void OnEndDrag(const PointerEvent&) override { heard.emplace_back("end"); }
  void OnPointerEnter(const PointerEvent&) override { heard.emplace_back("enter"); }
  void OnPointerExit(const PointerEvent&) override { heard.emplace_back("exit"); }

  std::vector<std::string> heard;
};

class InputTest : public test::WidgetTest {
 protected:
  // The counting listener is subscribed here, before a test adds its own. Cover comes after the
  // button and fills the parent, so once active it lies over the button.
  Ref<Button> ShowButton() {
    Show(R"(<Object anchor="fill"><CanvasGroup/>
              <Button name="OK"><Image name="Face" size="200"/></Button>
              <Image name="Cover" anchor="fill" active="false"/>
            </Object>)");
    const Ref<Button> button = Named("OK")->Get<Button>();
    button->onClick.Subscribe(button.Get(), [this] { ++clicks; });
    return button;
  }

  int clicks = 0;
};

// The probe sits on the parent, not on the image under the pointer, so events must travel up to
// it. A move of 1 is enough to begin a drag, and the later move of 300 is still delivered after
// the exit.
TEST_F(InputTest, APieceHearsItsWholeGestureFromTheFirstStepAndOutsideItself) {
  Show(R"(<Object><Image name="Piece"/></Object>)");
  const Ref<PointerProbe> probe = root->Add<PointerProbe>();
  Press(Middle("Piece"));
  MoveBy({1, 0}, 1);
  MoveBy({300, 0}, 1);
  Release();
  EXPECT_THAT(probe->heard, ElementsAre("enter", "down", "begin", "drag 1", "exit", "drag 300", "up", "end"));
}

// The probe above the button also wants drags, yet a move of 10 must not take the press from the
// button.
TEST_F(InputTest, AButtonDipsWhileHeldThenSoundsAndClicksDespiteAShakyFinger) {
  ShowButton();
  root->Add<PointerProbe>();
  std::vector<std::string> requested;
  const auto listening = Shared<ButtonSounds>().requested.Subscribe([&](auto name) { requested.push_back(name); });
  const auto dip = [] { return Shared<DrawOrder>().Entries().front().dip; };
  Press(Middle("Face"));
  MoveBy({10, 0});
  EXPECT_GT(dip(), 0);
  EXPECT_EQ(clicks, 0);
  Release();
  EXPECT_EQ(dip(), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_THAT(requested, ElementsAre("Button_UIClick"));
}

TEST_F(InputTest, AButtonDoesNotClickWhenThePressIsSpoilt) {
  // Each entry acts between press and release. The face is 200 wide, so 300 from its middle is
  // well outside, and 40 is far enough for the probe to take the drag, unlike the 10 of the test
  // above.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"disabled", [&] { Named("OK")->Get<Button>()->SetInteractable(false); }},
      {"in a closed group", [&] { root->Get<CanvasGroup>()->SetInteractable(false); }},
      {"covered", [&] { Named("Cover")->SetActive(true); }},
      {"hidden", [&] { Named("OK")->SetActive(false); }},
      {"destroyed", [&] { Named("OK")->DestroyNow(); }},
      {"left", [&] { MoveBy({300, 0}); }},
      {"focus lost", [&] { Shared<Input>().ReleaseAll(); }},
      {"taken over by a drag",
       [&] {
         root->Add<PointerProbe>();
         MoveBy({40, 0});
       }},
  };
  // clicks isn't reset between rounds, so one wrong click also fails the rounds after it.
  for (const auto& [what, spoil] : cases) {
    const Ref<Button> button = ShowButton();
    Press(Middle("Face"));
    spoil();
    Release();
    EXPECT_EQ(clicks, 0) << what;
    // The destroyed case leaves the Ref empty, hence the check before the call.
    EXPECT_FALSE(button && button->IsPressed()) << what;
    root->DestroyNow();
  }
}

// Both pointer calls come before the single Frames, so the press and release are handled together.
// The counter was subscribed first and has run by the time this listener destroys the tree.
TEST_F(InputTest, ATapWithinOneFrameClicksAndMayDestroyItsButton) {
  ShowButton()->onClick.Subscribe(screen.Get(), [this] { root->DestroyNow(); });
  Shared<Input>().PointerDown(0, Middle("Face"));
  Shared<Input>().PointerUp(0, Middle("Face"));
  Frames();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(root);
}

TEST_F(InputTest, TouchesAndKeysCanBePolledForOneFrame) {
  Input& input = Shared<Input>();
  input.PointerDown(0, {5, 5});
  input.PointerDown(1, {9, 9});
  input.PointerUp(1, {9, 9});
  input.KeyDown("d");
  Frames();
  ASSERT_EQ(input.Touches().size(), 2);
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Began);
  EXPECT_TRUE(input.WasKeyPressed("d"));

  // Touch 1 went down and up within one frame: it was reported as Began there and must still be
  // listed here, as Ended. Touch 0 moved from 5 to 8, a delta of 3.
  input.PointerMove(0, {8, 5});
  // A second KeyDown without a release is a repeat: the key stays held but doesn't count as newly
  // pressed.
  input.KeyDown("d");
  Frames();
  ASSERT_EQ(input.Touches().size(), 2);
  EXPECT_EQ(input.Touches()[0].delta, Vec2(3, 0));
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.IsKeyHeld("d") && !input.WasKeyPressed("d"));
}

TEST_F(InputTest, AGroupKeepsOneToggleOnAndSwitchesTheOldOneOffFirst) {
  Show(R"(<ToggleGroup>
            <Image name="A" pos="-200 0"><Toggle isOn="true" onObjects="PageA"/></Image>
            <Image name="B" pos="200 0"><Toggle offObjects="Hint"/></Image>
            <Object name="PageA" active="false"/><Object name="Hint"/>
          </ToggleGroup>)");
  std::vector<std::string> heard;
  for (const Ref<Toggle>& toggle : root->GetAllInChildren<Toggle>()) {
    toggle->onValueChanged.Subscribe(toggle.Get(), [&heard, toggle](bool on) {
      heard.push_back(toggle->GetObject().Name() + (on ? " on" : " off"));
    });
  }
  // A is on already, and a tap can't switch off the group's only choice, so nothing is heard.
  Tap("A");
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_TRUE(Named("PageA")->IsActive());

  Tap("B");
  EXPECT_THAT(std::exchange(heard, {}), ElementsAre("A off", "B on"));
  EXPECT_FALSE(Named("PageA")->IsActive() || Named("Hint")->IsActive());
  // A copy of a toggle that is on comes out off, or the group would have two on.
  EXPECT_FALSE(Named("B")->Clone(root)->Get<Toggle>()->IsOn());

  // B is hidden while on, and must still be switched off when A takes over.
  Named("B")->SetActive(false);
  Named("A")->Get<Toggle>()->SetIsOn(true);
  EXPECT_THAT(heard, ElementsAre("B off", "A on"));
}

TEST_F(InputTest, ASliderFollowsThePointerWithinItsRange) {
  Show(R"(<Image size="400 60"><Slider fill="Fill" maxValue="10" wholeNumbers="true"/>
            <Image name="Fill" anchor="fill"/>
          </Image>)");
  const Ref<Slider> slider = root->Get<Slider>();
  // The press lands at 200 - 75 = 125 of 400, which is 3.125 of 10 and rounds to 3. The fill
  // follows the rounded value: 0.3 * 400 = 120, not 125.
  Press(ScreenRect(*root).Center() - Vec2(75, 0));
  EXPECT_EQ(slider->Value(), 3);
  EXPECT_FLOAT_EQ(Named("Fill")->Size().x, 120);
  // The pointer is now beyond the right end and off the bar's height, yet the slider keeps
  // following it and stops at its maximum.
  MoveBy({500, 200});
  EXPECT_EQ(slider->Value(), 10);
}

}  // namespace
}  // namespace zembrel
