/*
 * Drives the on-screen buttons, virtual keys, steering pad and simulated mouse with pointer
 * events, and checks what they report. Most tests call OnPointerDown and OnPointerUp directly and
 * move time by frames or by the virtual clock, while a few send whole gestures through the host.
 * The buttons share the state behind UiBtn::Switches() and the rule that one is held at a time, so
 * a press left unfinished can block another button. Several tests therefore end a hold in unusual
 * ways and check that the button, its key and its long press are all let go.
 */
#include "frame/buttons.h"

#include <memory>

#include "engine/assets/assets.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/core/clock.h"
#include "frame/activing.h"
#include "frame/back_key.h"
#include "frame/global.h"
#include "frame/logic_input.h"
#include "frame/res_loader.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using namespace std::chrono_literals;

class FrameButtons : public test::EngineTest {
 protected:
  // The click handler keeps the raw `clicks` pointer, so the counter must outlive every click the
  // button can still receive.
  template <class B = UiBtn>
  Ref<B> MakeButton(const std::string& name, int* clicks) {
    const Ref<Object> object = Build(fmt::format(R"(<Image name="{}" size="200 200"/>)", name), screen->GetObject());
    const Ref<B> button = object->Add<B>();
    button->click = [clicks] { ++*clicks; };
    return button;
  }
  static PointerEvent At(Vec2 position) { return {.position = position}; }
  // The calendar moves by exactly that much, as the button's timestamps read it.
  static void Pass(std::chrono::milliseconds by) {
    VirtualClock& clock = Shared<VirtualClock>();
    clock.SetNow(clock.Now() + by);
  }

  // The frame's clock runs the passes put off to the end of a frame.
  Ref<Activing> clock = Object::Create("Activing")->Add<Activing>();
  Ref<Canvas> screen = Canvas::Create();
};

TEST_F(FrameButtons, AClickNeedsAQuickReleaseCloseToThePress) {
  // A hold of 299 ms clicks and one of 300 does not. Distance is measured in a straight line: (2,
  // 2) is about 2.83 and clicks, while (3, 1) is about 3.16 and does not, though both add up to 4.
  const struct {
    std::chrono::milliseconds held;
    Vec2 moved;
    bool clicks;
  } cases[] = {
      {299ms, {0, 0}, true}, {300ms, {0, 0}, false}, {0ms, {3, 0}, true},
      {0ms, {0, 4}, false},  {100ms, {2, 2}, true},  {100ms, {3, 1}, false},
  };
  int clicks = 0;
  const Ref<UiBtn> button = MakeButton("Button", &clicks);
  for (const auto& c : cases) {
    const int before = clicks;
    button->OnPointerDown(At({500, 500}));
    Pass(c.held);
    button->OnPointerUp(At(Vec2(500, 500) + c.moved));
    EXPECT_EQ(clicks - before, c.clicks ? 1 : 0) << c.held.count() << " ms, moved " << c.moved.x << " " << c.moved.y;
  }

  Frames();
  Tap("Button");
  // Three of the six cases click, and the tap makes the fourth.
  EXPECT_EQ(clicks, 4);
}

TEST_F(FrameButtons, ALongPressIsCountedInFrames) {
  int clicks = 0;
  const Ref<UiBtnEx> button = MakeButton<UiBtnEx>("Long", &clicks);
  std::vector<std::string> calls;
  button->pressingStart = [&] { calls.push_back("start " + std::to_string(button->PressingTime())); };
  button->pressing = [&] { calls.push_back("pressing"); };
  button->pressingEnd = [&] { calls.push_back("end"); };
  Frames();

  button->OnPointerDown(At({0, 0}));
  Frames(24);
  button->OnPointerUp(At({0, 0}));
  // The long press starts on frame 21, and `pressing` also runs on that frame, so 24 frames give
  // four calls, for frames 21 to 24. A release that ends a long press does not click as well.
  EXPECT_EQ(calls, (std::vector<std::string>{"start 21", "pressing", "pressing", "pressing", "pressing", "end"}));
  EXPECT_EQ(clicks, 0);

  // Three frames fall short of the long press, so even `pressingEnd` stays silent and the release
  // is an ordinary click.
  calls.clear();
  button->OnPointerDown(At({0, 0}));
  Frames(3);
  button->OnPointerUp(At({0, 0}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(clicks, 1);
}

TEST_F(FrameButtons, OnlyOneButtonIsHeldAtATimeUntilThatModeIsOff) {
  int first = 0;
  int second = 0;
  const Ref<UiBtn> a = MakeButton("A", &first);
  const Ref<UiBtn> b = MakeButton("B", &second);
  // The first button down owns the hold. The press on `b` is ignored, so its release neither
  // clicks nor frees the hold, and `a` can still click afterwards.
  a->OnPointerDown(At({0, 0}));
  b->OnPointerDown(At({0, 0}));
  b->OnPointerUp(At({0, 0}));
  a->OnPointerUp(At({0, 0}));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  UiBtn::Switches().onlyOne = false;
  a->OnPointerDown(At({0, 0}));
  b->OnPointerDown(At({0, 0}));
  b->OnPointerUp(At({0, 0}));
  a->OnPointerUp(At({0, 0}));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

// A button whose presses stop counting while it is held, as an option of a selector that is turned off.
class SwitchableButton : public UiBtn {
 public:
  bool counts = true;

 protected:
  // Changing `counts` only alters this answer and tells the button nothing at that moment, so the
  // ending that uses it must also send a release.
  bool IsEnabled() const override { return counts; }
};

TEST_F(FrameButtons, AHeldButtonThatGoesAwayHoldsNoOtherBack) {
  const std::function<void(UiBtn&)> endings[] = {
      [](UiBtn& held) {
        // The cast is valid because the loop below builds the held button as a SwitchableButton.
        static_cast<SwitchableButton&>(held).counts = false;
        held.OnPointerUp(At({0, 0}));
      },
      [](UiBtn& held) { held.GetObject().SetActive(false); },
      [](UiBtn& held) { held.SetEnabled(false); },
      [](UiBtn& held) {
        // Taps are off for this release alone. They must be on again before the other button is
        // pressed, or that press would fail for a different reason.
        UiBtn::Switches().allow = false;
        held.OnPointerUp(At({0, 0}));
        UiBtn::Switches().allow = true;
      },
  };
  for (const auto& ending : endings) {
    int first = 0;
    int second = 0;
    const Ref<UiBtn> held = MakeButton<SwitchableButton>("Held", &first);
    const Ref<UiBtn> other = MakeButton("Other", &second);
    Frames();
    held->OnPointerDown(At({0, 0}));
    ending(*held);
    other->OnPointerDown(At({0, 0}));
    other->OnPointerUp(At({0, 0}));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    // Both buttons go before the next pass, since their handlers point at this pass's counters and
    // the same names are built again.
    held->GetObject().DestroyNow();
    other->GetObject().DestroyNow();
  }
}

// The back key clicks a marked button as a tap would, and only when a tap would: not while taps are off, nor while a
// finger holds another button, nor once the button is switched off.
TEST_F(FrameButtons, TheBackKeyClicksAMarkedButtonOnlyWhenATapWould) {
  int closes = 0;
  int others = 0;
  const Ref<UiBtn> close = MakeButton("Close", &closes);
  close->GetObject().Add<BackKey>();
  const Ref<UiBtn> other =
      Build(R"(<Image name="Other" size="200 200" pos="400 0"/>)", screen->GetObject())->Add<UiBtn>();
  other->click = [&] { ++others; };
  Frames();
  const auto press = [&] { return ui::BackKey::PressIn(screen->GetObject()); };

  EXPECT_TRUE(press());
  EXPECT_EQ(closes, 1);

  UiBtn::Switches().allow = false;
  EXPECT_FALSE(press()) << "taps are off";
  UiBtn::Switches().allow = true;

  other->OnPointerDown(At({0, 0}));
  EXPECT_FALSE(press()) << "a finger holds another button";
  other->OnPointerUp(At({0, 0}));
  // The refused back key did not disturb the finger's hold, so this release still clicks.
  EXPECT_EQ(others, 1);

  close->SetEnabled(false);
  EXPECT_FALSE(press()) << "switched off";
  close->SetEnabled(true);
  EXPECT_TRUE(press());
  EXPECT_EQ(closes, 2);
}

TEST_F(FrameButtons, APressAnimationEndsAtRestWhenReleasedHalfWay) {
  // A button with an image to darken, and one with nothing to darken, which still dips.
  const struct {
    const char* xml;
    // A rest scale of 2 shows that the animation returns to the button's own scale and not to a
    // fixed 1.
    float rest;
    bool tinted;
  } cases[] = {{R"(<Image name="Anim" size="200 200"/>)", 2, true},
               {R"(<Object name="Plain" size="200 200"/>)", 1, false}};
  // The green here is below full, so an animation that ended at white instead of the image's own
  // colour would be noticed.
  const Color tint = Color::FromRgb(0x80c0ff);
  for (const auto& c : cases) {
    // The button outlives this pass, so its click counts into storage it shares.
    const auto clicks = std::make_shared<int>(0);
    const Ref<UiBtn> button = Build(c.xml, screen->GetObject())->Add<UiBtn>();
    button->click = [clicks] { ++*clicks; };
    button->useBtnAnim = true;
    const Ref<Image> image = button->Get<Image>();
    if (c.tinted) {
      ASSERT_TRUE(image) << c.xml;
      image->SetColor(tint);
    }
    button->GetObject().SetLocalScale(c.rest);
    Frames();

    button->OnPointerDown(At({0, 0}));
    Wait(0.04);
    EXPECT_LT(button->GetObject().LocalScale().x, c.rest) << c.xml;
    button->OnPointerUp(At({0, 0}));
    Wait(0.3);
    EXPECT_NEAR(button->GetObject().LocalScale().x, c.rest, 1e-4) << c.xml;
    if (c.tinted) EXPECT_NEAR(image->GetColor().g, tint.g, 1e-4) << c.xml;
    EXPECT_EQ(*clicks, 1) << c.xml;
  }

  // A release whose press was never animated leaves the scale alone.
  int others = 0;
  const Ref<UiBtn> late = MakeButton("Late", &others);
  late->GetObject().SetLocalScale(1.5f);
  // Taps are off for the press, and `useBtnAnim` is set only after it. By the release everything
  // permits an animation except that no press began one.
  UiBtn::Switches().allow = false;
  late->OnPointerDown(At({0, 0}));
  UiBtn::Switches().allow = true;
  late->useBtnAnim = true;
  late->OnPointerUp(At({0, 0}));
  Wait(0.2);
  EXPECT_EQ(late->GetObject().LocalScale(), Vec3(1.5f));
}

TEST_F(FrameButtons, APressedButtonComesBackToRestWhenTapsGoOffBeforeItsRelease) {
  // Held while a screen turns taps off (a fade, an offer's first moments): the release does not click, but the button
  // must not stay shrunk and dark until it is next pressed.
  int clicks = 0;
  const Ref<UiBtn> button = MakeButton("Held", &clicks);
  button->useBtnAnim = true;
  const Ref<Image> image = button->Get<Image>();
  const Color tint = Color::FromRgb(0x80c0ff);
  image->SetColor(tint);
  Frames();

  button->OnPointerDown(At({0, 0}));
  // This is long enough for the dip to finish, so the scale settles at 0.9 of the rest scale of 1.
  Wait(0.2);
  EXPECT_NEAR(button->GetObject().LocalScale().x, 0.9f, 1e-4);
  UiBtn::Switches().allow = false;
  button->OnPointerUp(At({0, 0}));
  Wait(0.3);
  EXPECT_NEAR(button->GetObject().LocalScale().x, 1, 1e-4);
  EXPECT_NEAR(image->GetColor().g, tint.g, 1e-4);
  EXPECT_EQ(clicks, 0);

  // A second release while taps are still off leaves it at rest.
  button->OnPointerUp(At({0, 0}));
  Wait(0.3);
  EXPECT_NEAR(button->GetObject().LocalScale().x, 1, 1e-4);
  UiBtn::Switches().allow = true;
}

TEST_F(FrameButtons, AButtonForAVirtualKeyHoldsItWhilePressed) {
  int clicks = 0;
  const Ref<UiBtn> button = MakeButton("Jump", &clicks);
  button->virtualKey = "Jump";
  Frames();
  const LogicInput& input = LogicInput::Its();
  button->OnPointerDown(At({0, 0}));
  // "none" is mapped to no key here, so the answer comes from the button's key in the second
  // argument. Down and up each last only for the frame they happen in, while pressing holds from
  // the press to the release.
  EXPECT_TRUE(input.IsKeyDown("none", "Jump"));
  EXPECT_TRUE(input.IsKeyPressing("none", "Jump"));
  Frames();
  EXPECT_FALSE(input.IsKeyDown("none", "Jump"));
  EXPECT_TRUE(input.IsKeyPressing("none", "Jump"));
  button->OnPointerUp(At({0, 0}));
  EXPECT_TRUE(input.IsKeyUp("none", "Jump"));
  EXPECT_FALSE(input.IsKeyPressing("none", "Jump"));
  Frames();
  EXPECT_FALSE(input.IsKeyUp("none", "Jump"));
  EXPECT_FALSE(input.IsKeyDown("Jump"));
}

TEST_F(FrameButtons, AButtonThatGoesAwayWhileHeldLetsGoOfItsKeyAndItsLongPress) {
  // The release never reaches a button that is switched off, and a release while taps are off is not heard.
  const std::pair<const char*, std::function<void(UiBtn&)>> endings[] = {
      {"hidden", [](UiBtn& held) { held.GetObject().SetActive(false); }},
      {"switched off", [](UiBtn& held) { held.SetEnabled(false); }},
      {"released with taps off",
       [](UiBtn& held) {
         UiBtn::Switches().allow = false;
         held.OnPointerUp(At({0, 0}));
         UiBtn::Switches().allow = true;
       }},
  };
  const LogicInput& input = LogicInput::Its();
  for (const auto& [how, ending] : endings) {
    int clicks = 0;
    const Ref<UiBtnEx> button = MakeButton<UiBtnEx>("Boost", &clicks);
    button->virtualKey = "Boost";
    int pressing = 0;
    int ends = 0;
    button->pressing = [&] { ++pressing; };
    button->pressingEnd = [&] { ++ends; };
    Frames();

    button->OnPointerDown(At({0, 0}));
    // The long press starts on frame 21, so by now it is under way and has an end to report.
    Frames(22);
    ASSERT_TRUE(button->IsPressing()) << how;
    ending(*button);
    EXPECT_FALSE(input.IsKeyPressing("none", "Boost")) << how;
    EXPECT_EQ(ends, 1) << how;

    // Shown again, it does not go on pressing with no finger on it.
    button->GetObject().SetActive(true);
    button->SetEnabled(true);
    // Counted after the button is back. The 30 frames that follow exceed the 21 a long press
    // needs, so a hold that had survived would show up here.
    const int before = pressing;
    Frames(30);
    EXPECT_EQ(pressing, before) << how;
    EXPECT_FALSE(input.IsKeyPressing("none", "Boost")) << how;
    // The handlers refer to this pass's locals, so the button must not outlive them.
    button->GetObject().DestroyNow();
  }
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

TEST_F(FrameButtons, AVirtualKeyIsAKeyOfTheKeyboardOnTheDesktopAndItsButtonOnAPhone) {
  LogicInput& input = LogicInput::Its();
  input.AddVitualKey("Jump", "space");
  Input& keys = Shared<Input>();
  // The keyboard's reports are taken in at the next frame.
  const auto key = [&](const char* name, bool down) {
    down ? keys.KeyDown(name) : keys.KeyUp(name);
    Frames();
  };
  key("space", true);
  EXPECT_TRUE(input.IsKeyDown("Jump"));
  // JumpButton is not pressed: the mapped key being held is enough for a yes.
  EXPECT_TRUE(input.IsKeyPressing("Jump", "JumpButton"));
  key("space", false);
  EXPECT_TRUE(input.IsKeyUp("Jump"));
  EXPECT_FALSE(input.IsKeyPressing("Jump"));
  // The mapped key is up: the on-screen button of `uiKey` answers, and a query without one never asks it.
  Frames();
  input.PressUiKey("JumpButton");
  EXPECT_TRUE(input.IsKeyDown("Jump", "JumpButton"));
  EXPECT_FALSE(input.IsKeyDown("Jump"));
  input.ReleaseUiKey("JumpButton");

  // On a phone only the buttons count, by the virtual key's own name.
  Global::Its().SetNowPlatform(Platform::Android);
  key("space", true);
  EXPECT_FALSE(input.IsKeyDown("Jump"));
  input.PressUiKey("Jump");
  // The second argument is not consulted on a phone, so the answer is yes though no button named
  // "ignored" is pressed.
  EXPECT_TRUE(input.IsKeyDown("Jump", "ignored"));
  Frames();
  EXPECT_FALSE(input.IsKeyDown("Jump"));
  EXPECT_TRUE(input.IsKeyPressing("Jump"));
  input.ReleaseUiKey("Jump");
  EXPECT_TRUE(input.IsKeyUp("Jump"));
  EXPECT_FALSE(input.IsKeyPressing("Jump"));
  Global::Its().SetNowPlatform(Platform::Desktop);
  key("space", false);

  key("right", true);
  key("w", true);
  EXPECT_EQ(input.GetInputVectorFromKey(), Vec2(1, 1));
  // Normalised, (1, 1) is divided by its length of about 1.4142, which gives 0.7071 on each axis.
  EXPECT_NEAR(input.GetInputVectorFromKey(true).x, 0.7071f, 1e-4);
  EXPECT_NEAR(input.GetInputVectorFromKey(true).y, 0.7071f, 1e-4);
  key("right", false);
  key("w", false);
  // With no key held the length is 0, and dividing by it would give NaN, so normalising must leave
  // the zero vector as it is.
  EXPECT_EQ(input.GetInputVectorFromKey(true), Vec2(0));
}

TEST_F(FrameButtons, ASteeringPadsKnobTravelsAtMost128Units) {
  const Ref<Object> pad =
      Build(R"(<Image name="Pad" size="400 400"><Image name="Knob" size="100 100"/></Image>)", screen->GetObject());
  const Ref<SteerArea> steer = pad->Add<SteerArea>();
  steer->ball = pad->Find("Knob");
  Frames();
  const Vec2 centre = ScreenPosition(*pad);
  steer->SetSpecifiedPos(centre + Vec2(300, 0));
  // The offset reports the full 300 units from the centre; only the knob is held to 128. Code that
  // reads the offset must not take 128 as its limit.
  EXPECT_NEAR(steer->offset.x, 300, 1e-3);
  EXPECT_NEAR(steer->offset.y, 0, 1e-3);
  EXPECT_NEAR(pad->Find("Knob")->LocalPosition().x, 128, 1e-3);
  steer->TurnOff();
  EXPECT_EQ(steer->offset, Vec2(0));
}

TEST_F(FrameButtons, ASteeringPadHiddenMidDragLetsGoOfItsKnob) {
  const Ref<Object> screenGroup = Build(R"(<Object name="Screen" anchor="fill"><Image name="Pad" size="400 400">
      <Image name="Knob" size="100 100"/></Image></Object>)",
                                        screen->GetObject());
  const Ref<Object> pad = screenGroup->Find("Pad");
  const Ref<SteerArea> steer = pad->Add<SteerArea>();
  steer->ball = pad->Find("Knob");
  Frames();
  // Where a drag has got to.
  static_cast<IDragHandler&>(*steer).OnDrag(At(ScreenPosition(*pad) + Vec2(300, 0)));
  // The drag must have registered first, or the checks for zero below would prove nothing.
  EXPECT_GT(steer->offset.x, 0);
  // The screen goes while the finger is still down; when it comes back the pad is at rest.
  screenGroup->SetActive(false);
  // The parent was hidden, not the pad itself, and the offset is already zero before anything is
  // shown again.
  EXPECT_EQ(steer->offset, Vec2(0));
  screenGroup->SetActive(true);
  EXPECT_EQ(steer->offset, Vec2(0));
  EXPECT_EQ(pad->Find("Knob")->LocalPosition(), Vec3(0));
}

TEST_F(FrameButtons, TheShippedSteeringPadAndPointerAreMadeAndFollowTheFinger) {
  TypesPathsNames::Use(TypesPathsNames::FromJson(Shared<Assets>().ReadText("frame/TypesPathsNames.json")));
  LogicInput& input = LogicInput::Its();
  const Ref<SteerArea> pad = input.CreateSteerArea();
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->GetObject().Parent(), UiFrame::Its().UIParent);
  Frames();
  const Ref<Object> knob = pad->ball;
  ASSERT_TRUE(knob);
  // The shipped knob's rest position is read rather than assumed to be zero, and only after a
  // frame has run.
  const Vec3 rest = knob->LocalPosition();
  const Vec2 centre = ScreenPosition(pad->GetObject());
  headless::Hold(GetHost(), centre + Vec2(40, 0), centre + Vec2(40, 300));
  EXPECT_NEAR(pad->offset.y, 300, 2);
  // The knob must lie kKnobTravel from its rest in the direction of the offset. Using the measured
  // offset keeps this check strict, although the finger's position is only matched to within 2
  // units.
  EXPECT_NEAR(glm::distance(Vec2(knob->LocalPosition() - rest), glm::normalize(pad->offset) * SteerArea::kKnobTravel),
              0, 1e-3);
  headless::LetGo(GetHost());
  Frames();
  EXPECT_EQ(knob->LocalPosition(), rest);
  EXPECT_EQ(pad->offset, Vec2(0));

  const Ref<SimulativeMouse> pointer = input.CreateSimulativeMouse();
  ASSERT_TRUE(pointer);
  Frames();
  const Vec2 from = ScreenPosition(pointer->GetObject());
  Drag("SimulativeMouse", {200, -150});
  Frames();
  // Both the object on screen and the position it reports must follow the drag, as one could move
  // without the other.
  EXPECT_NEAR(glm::distance(ScreenPosition(pointer->GetObject()), from + Vec2(200, -150)), 0, 2);
  EXPECT_NEAR(glm::distance(pointer->Pos(), from + Vec2(200, -150)), 0, 2);
}

}  // namespace
}  // namespace zembrel::frame
