/*
 * Builds small interface components from XML text and drives them with taps, typing and the
 * passing of frames, then reads the outcome from the object tree or the log. What a test puts up
 * through the fixture hangs on one shared canvas and has had frames to run before it is checked.
 * Two tests change the time scale, to tell what follows game time from what goes on without it.
 * The waits build on one another, so changing the length of one moves the moment that later checks
 * look at.
 */
#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "support/engine/engine_test.h"
#include "ui/ui_animation.h"
#include "ui/ui_panel.h"

namespace zembrel::ui {
namespace {

class SmallComponents : public test::EngineTest {
 protected:
  Ref<Object> Show(const std::string& xml) {
    const Ref<Object> shown = Build(xml, screen->GetObject());
    Frames();
    return shown;
  }

  Ref<Canvas> screen = Canvas::Create();
};

// The averages logged since the last time of asking.
std::vector<float> FrameRatesIn(const std::vector<std::string>& lines) {
  constexpr std::string_view kLead = "过去 2 秒的平均 FPS ";
  std::vector<float> rates;
  for (const std::string& line : lines) {
    // Other lines in the log are passed over. std::stof stops at the first character after the
    // number and throws if no number follows the lead.
    if (line.starts_with(kLead)) rates.push_back(std::stof(line.substr(kLead.size())));
  }
  return rates;
}

TEST_F(SmallComponents, TheFrameRateIsLoggedEveryIntervalAsFramesPerSecondOfGameTime) {
  const auto meter = [&] {
    return Build(R"(<Object name="Meter"><DevFrameRateAnalyzer intervalInSeconds="2"/></Object>)");
  };
  const Ref<Object> first = meter();
  // Drops what was logged up to here, so that the next take holds only lines from the wait.
  TakeLog(LogLevel::Info);
  // Two whole intervals of 2 s, with 0.1 s to spare so that the second line is surely out.
  Wait(4.1);
  EXPECT_THAT(FrameRatesIn(TakeLog(LogLevel::Info)),
              testing::ElementsAre(testing::FloatNear(60, 0.5f), testing::FloatNear(60, 0.5f)));
  // With the first meter still alive, its lines would mix with those of the second.
  first->DestroyNow();
  // At half speed two seconds of game time take four, so they hold twice the frames.
  Time::SetScale(0.5f);
  meter();
  // This is 1 s of game time, half an interval, so no line is due. The next wait brings it to 2.05
  // s, and about 240 frames over 2 s of game time make 120.
  Wait(2);
  EXPECT_THAT(FrameRatesIn(TakeLog(LogLevel::Info)), testing::IsEmpty());
  Wait(2.1);
  EXPECT_THAT(FrameRatesIn(TakeLog(LogLevel::Info)), testing::ElementsAre(testing::FloatNear(120, 1)));
}

// Counts its resets and reloads; only they are offered as buttons.
struct Gauge : Component {
  static void Describe(Fields<Gauge>& f) {
    // Peek carries no button attribute and stands between two that do, so a button made for it
    // would show up in both the count and the order.
    f.Method("Reset", &Gauge::Reset, InspectorButtonAttribute("Start over"))
        .Method("Peek", &Gauge::Peek)
        .Method("Reload", &Gauge::Reload, InspectorButtonAttribute("Reload"));
  }
  void Reset() { calls += "reset "; }
  void Peek() { calls += "peek "; }
  void Reload() { calls += "reload "; }
  std::string calls;
};
ZEMBREL_COMPONENT(Gauge);

TEST_F(SmallComponents, AnInspectorOffersAButtonForEachMarkedMethodInOrderAndATapCallsIt) {
  const Ref<Object> panel = Show(R"(<Object name="Inspector" anchor="fill">
    <Object name="Target"><Gauge/></Object>
    <BlueButton name="Prototype" text="" active="false"/>
    <Object name="Buttons" anchor="fill"><ColumnLayout spacing="20"/>
      <InspectorButtons target="Target" prototype="Prototype"/></Object>
  </Object>)");
  Frames();
  const Ref<Object> buttons = panel->Find("Buttons");
  ASSERT_EQ(buttons->ChildCount(), 2);
  EXPECT_EQ(buttons->Child(0)->Name(), "Start over");
  EXPECT_EQ(TextOf("Buttons/Start over"), "Start over");
  EXPECT_EQ(buttons->Child(1)->Name(), "Reload");
  // The taps go against the order of the buttons, so the record shows that each button calls its
  // own method.
  Tap("Reload");
  Tap("Start over");
  EXPECT_EQ(panel->Find("Target")->Get<Gauge>()->calls, "reload reset ");
}

TEST_F(SmallComponents, BothInputFiltersLeaveOnlyPlainLettersDigitsAndSpaces) {
  for (const char* filter : {"RestrictInputField", "InputFieldValidator"}) {
    const Ref<Object> field = Show(fmt::format(
        "<Image name='Entry' size='700 116'><InputField textComponent='Text'/><Text name='Text' anchor='fill'/><{}/>"
        "</Image>",
        filter));
    Tap("Entry");
    // The underscore and the accented letter are dropped while the space stays, which leaves "ab
    // 7".
    Type("a_b é7");
    EXPECT_EQ(field->Get<InputField>()->GetText(), "ab 7") << filter;
    // The next pass builds another Entry, and the tap by name must find that one.
    field->DestroyNow();
  }
}

TEST_F(SmallComponents, JumpButtonsShowWhileAListMovesAwayFromItsTop) {
  const Ref<Object> page = Show(R"(<Object anchor="fill">
    <ScrollViewPortal topButton="Top" bottomButton="Bottom" scrollView="List"/>
    <ScrollList name="List"><Object name="Rows" height="5000"/></ScrollList>
    <RoundButton name="Top" pos="400 500"/> <RoundButton name="Bottom" pos="400 -500"/>
  </Object>)");
  const Ref<ScrollView> list = page->GetInChildren<ScrollView>();
  EXPECT_FALSE(page->Find("Top")->IsActive());
  list->SetOffset({0, 300});
  Frames(2);
  Tap("Bottom");
  Wait(1);
  EXPECT_NEAR(list->VerticalNormalizedPosition(), 0, 1e-3);
  EXPECT_TRUE(page->Find("Top")->IsActive());
  // The list still stands at its bottom here, so it is the end of the movement that hides the
  // button, not a return to the top.
  Wait(2);
  EXPECT_FALSE(page->Find("Top")->IsActive());
}

TEST_F(SmallComponents, ALabelFollowsItsToggle) {
  const Ref<Object> toggle = Show(R"(<Switch name="Sound"><Text name="Caption">
    <ChangeToggleTextMaterial><onMaterial color="#0f0"/><offMaterial color="#f00"/></ChangeToggleTextMaterial>
  </Text></Switch>)");
  const Ref<Text> label = toggle->Find("Caption")->Get<Text>();
  EXPECT_EQ(label->GetColor(), Color::FromRgb(0xff0000));
  Tap("Sound");
  EXPECT_EQ(label->GetColor(), Color::FromRgb(0x00ff00));
}

TEST_F(SmallComponents, APanelPopsWhileGameTimeStandsAndAFlashWaitsForItToRun) {
  // Set before the panel is built, so that its whole entrance runs with game time at a standstill.
  Time::SetScale(0);
  const Ref<Object> panel = Show(R"(<UIPanel>
    <PanelAnimation/> <FlashLightController startTime="0.1" duration="0.1" flashImage="Flash"/> <Object name="Flash"/>
  </UIPanel>)");
  Await(panel->Get<UIPanel>()->Enter());
  RunUntil([&] { return panel->LocalScale().x > 1.04f; }, 1);
  // Longer than the flash's start time of 0.1, yet the flash must stay hidden, since no game time
  // has passed.
  Wait(0.3);
  EXPECT_EQ(panel->LocalScale(), Vec3(1));
  EXPECT_FALSE(panel->Find("Flash")->IsActive());

  Time::SetScale(1);
  RunUntil([&] { return panel->Find("Flash")->IsActive(); }, 1);
  Wait(0.2);
  EXPECT_FALSE(panel->Find("Flash")->IsActive());
}

TEST_F(SmallComponents, TheExitFadeStepsEverySecondFrameAndTheBlackFadeEndsClear) {
  const Ref<Object> panel = Show(R"(<Image color="#000000"><CanvasGroup/></Image>)");
  const Task<> exit = UIAnimation::DoPanelExitAnimation(panel, 0.3f);
  // The first value is checked before any frame has run: the call itself takes the first step,
  // from 1 to 0.7. Each further step of 0.3 needs two frames.
  for (const float alpha : {0.7f, 0.4f, 0.1f}) {
    EXPECT_NEAR(panel->Get<CanvasGroup>()->Alpha(), alpha, 1e-4);
    Frames(2);
  }
  Await(exit);
  Await(UIAnimation::DoBlackFadeIn(panel->Get<Image>(), 0.2f));
  EXPECT_EQ(panel->Get<Image>()->GetColor(), Color::Clear());
}

}  // namespace
}  // namespace zembrel::ui
