#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/render/viewport.h"
#include "headless/screen.h"
#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/ui/core/anim_extensions.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/censor_words_detector.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/geometry.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using testing::HasSubstr;

class PromptsTest : public test::SocialTest {
 protected:
  PromptsTest() { SignIn(); }

  // A button "Ask" whose tap reads a node under the prompt and the default timeout, keeping the call in `calls`.
  Ref<Button> BuildAsk() {
    const auto button = Build(R"(<GreenButton name="Ask"/>)", stack->GetObject())->Get<Button>();
    AddOnClickAsyncListener(button, [this] {
      calls.push_back(WithPrompt(DefaultTimeout(GetValueAsync(DBCache::ClansLeaderboard()))));
      return SuppressException(IgnoreResult(calls.back()));
    });
    return button;
  }

  std::vector<Task<Snapshot>> calls;
};

TEST_F(PromptsTest, AStalledCallShowsTheOverlayThenTheToastAndWorksAgain) {
  const auto button = BuildAsk();

  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Ask");
  Wait(9);
  EXPECT_TRUE(IsVisible("LoadingOverlay"));
  Prompt().ShowLoading(false);
  TryTap("Ask");
  button->Click();  // as a field's Enter does
  Wait(1.5);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(IsError<TimedOut>(calls[0].Failure()));
  EXPECT_THAT(TextOf("PromptToast"), HasSubstr("connection"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(HasSubstr("timed out")));

  me.Client().SetLinkFault(realtime::LinkFault::None);
  Tap("Ask");
  Await(calls.at(1));
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
}

// A notice has one answer, which reads on one line at the size of a dialog's buttons in every language; a question
// shown after it has its two answers side by side again.
TEST_F(PromptsTest, ANoticesOneAnswerReadsOnOneLineAndAQuestionAfterItHasBoth) {
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    const Task<bool> notice = Prompt().ShowOkPanelAsync("Title", "Body", "accountOtherDeviceButton");
    Wait(1);
    const TextLayout& answer = Find("OkCancelPanel/Window/Buttons/OK/Label")->Get<Text>()->Layout();
    EXPECT_EQ(answer.lines.size(), 1u) << language;
    EXPECT_GE(answer.size, 50) << language;
    Tap("OkCancelPanel/Window/Buttons/OK");
    EXPECT_TRUE(Await(notice));

    const Task<bool> question = Prompt().ShowOkCancelPanelAsync("Title", "Body");
    Wait(1);
    const Rect ok = ScreenRect(*Find("OkCancelPanel/Window/Buttons/OK"));
    const Rect cancel = ScreenRect(*Find("OkCancelPanel/Window/Buttons/Cancel"));
    EXPECT_TRUE(ok.Max().x <= cancel.min.x || cancel.Max().x <= ok.min.x) << language;
    Tap("OkCancelPanel/Window/Buttons/Cancel");
    EXPECT_FALSE(Await(question));
  }
}

// A window wider than the interface has a band at each side of it; the cover over a call dims those too.
TEST_F(PromptsTest, TheOverlayCoversTheWholeOfAWideWindow) {
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  SetScreenShape(1920, 1080);
  Frames(2);
  const Vec2 screen = ScreenSize();
  ASSERT_GT(InterfaceArea(screen).min.x, 100);
  Prompt().ShowLoading(true);
  Wait(1);
  ASSERT_TRUE(IsVisible("LoadingOverlay"));
  const Rect cover = ScreenRect(*Find("LoadingOverlay"));
  EXPECT_NEAR(cover.min.x, 0, 0.5f);
  EXPECT_NEAR(cover.Max().x, screen.x, 0.5f);
  Prompt().ShowLoading(false);
}

// The same, with a write owed for 6 s already when the button is tapped.
TEST_F(PromptsTest, AStalledCallWithAWriteAlreadyOwedStillTimesOutAtItsOwnBound) {
  BuildAsk();

  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  me.Client().Reference("users/" + me.id + "/level").Set(realtime::Value(3), {});
  Wait(6);
  Tap("Ask");
  Wait(9.5);
  EXPECT_TRUE(IsVisible("LoadingOverlay")) << "the call's own bound has not passed";
  Wait(1.5);
  ASSERT_EQ(calls.size(), 1);
  ASSERT_TRUE(calls[0].IsDone());
  EXPECT_TRUE(IsError<TimedOut>(calls[0].Failure()));
  EXPECT_THAT(TextOf("PromptToast"), HasSubstr("connection"));
  TakeLog(LogLevel::Error);
}

TEST_F(PromptsTest, ANewToastReplacesTheOldAndOutlivesItsParent) {
  const Ref<Object> screen = Object::Create("Screen", stack->GetObject());
  Prompt().ShowMsg("First", BaseGlobalPrompt::kToastSeconds, screen);
  Wait(0.3);
  screen->Destroy();
  Frames();
  Prompt().ShowMsg("Second");
  Wait(1);
  Prompt().ShowMsg("Third");
  Wait(2.3);
  EXPECT_EQ(TextOf("PromptToast"), "Third");
  Wait(0.3);
  EXPECT_EQ(stack->GetObject().ChildCount(), 0);
}

// The overlay and the toast stand on the main stack, which outlives the root: a root that goes takes them with it, as
// nothing could hide them after.
TEST_F(PromptsTest, ARootThatGoesTakesItsOverlayAndToastOffTheStack) {
  Prompt().ShowLoading(true);
  Prompt().ShowMsg("Saved");
  Wait(1);
  ASSERT_TRUE(IsVisible("LoadingOverlay"));
  root->GetObject().Destroy();
  Frames(2);
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
  EXPECT_EQ(stack->GetObject().ChildCount(), 0);
}

TEST_F(PromptsTest, AQuestionIsTrueOnlyForOk) {
  for (const std::string button : {"OK", "Cancel", "Close"}) {
    const auto answer = Prompt().ShowOkCancelPanelAsync("Leave", "Are you sure?");
    Tap(button);
    EXPECT_EQ(Await(answer), button == "OK");
  }
}

// A pop-up that sorts above the stack, as the settings over a game do: a question that comes while it is open goes over
// it, and the overlay over the question.
TEST_F(PromptsTest, AQuestionOverAPopUpThatSortsAboveTheStackIsSeenAndAnswered) {
  Shared<Templates>().AddText("Cover",
                              R"(<DialogPanel><Canvas overrideSorting="true" sortingLayer="Cover" sortingOrder="10"/>
      <Image name="Window" anchor="fill"/></DialogPanel>)");
  Await(stack->PushAsync("Cover", false));
  const auto answer = Prompt().ShowOkCancelPanelAsync("Leave", "Are you sure?");
  Frames(30);
  Prompt().ShowLoading(true);
  Wait(1);
  EXPECT_FALSE(headless::IsTappable(*headless::FindOnScreen("OK")));
  Prompt().ShowLoading(false);
  Tap("OK");
  EXPECT_TRUE(Await(answer));
  EXPECT_EQ(stack->TopPanel()->GetObject().Name(), "Cover");

  // Sorted over the pop-up only while it is there: on its own a question sorts with the stack.
  Await(stack->Pop());
  const auto alone = Prompt().ShowOkPanelAsync("Kicked", "You left the clan.");
  Frames(30);
  EXPECT_EQ(stack->TopPanel()->GetObject().GetPtr<Canvas>(), nullptr);
  Tap("OK");
  EXPECT_TRUE(Await(alone));
}

TEST_F(PromptsTest, ADisappearingRowLeavesItsPlaceToTheNext) {
  const Ref<Object> list = Build(R"(<Object anchor="top" size="800 600"><ColumnLayout spacing="10"/>
      <Object name="A"/><Object name="B"/><Object name="C"/></Object>)",
                                 stack->GetObject());
  Frames();
  const Vec3 place = list->Child(1)->LocalPosition();
  Await(PlayAskLifeDisappearAnim(list->Child(1), true));
  Frames();
  EXPECT_EQ(list->Child(1)->LocalScale(), Vec3(0));
  EXPECT_EQ(list->Child(1)->LocalPosition(), place + Vec3(-50, 50, 0));
  EXPECT_EQ(list->Child(2)->LocalPosition(), place);
}

// A subscription handed over to a signal lasts until the signal's first value, and then ends.
TEST_F(PromptsTest, ASubscriptionLastsUntilTheSignalsFirstValue) {
  Subject<int> watched;
  Subject<> signal;
  std::vector<int> heard;
  DisposeWhen(Observable<int>(watched).Subscribe([&heard](int value) { heard.push_back(value); }),
              Observable<>(signal));
  watched.Emit(1);
  Frames(1);
  watched.Emit(2);
  signal.Emit();
  Frames(1);
  watched.Emit(3);
  Frames(1);
  EXPECT_THAT(heard, testing::ElementsAre(1, 2));
}

// A point off the canvas's plane, as a thing of the world is, lands on the canvas where its camera shows it: the point
// of the canvas's plane on the camera's ray through it, also for a canvas seen at a slant.
TEST_F(PromptsTest, AWorldPointLandsOnTheCanvasWhereItsCameraShowsIt) {
  const char* perspective = R"(<Camera tag="MainCamera" pos="3 20" rotation="80 10 0" orthographic="false"
      fieldOfView="40"/>)";
  const std::pair<const char*, const char*> cases[] = {
      {R"(<Camera tag="MainCamera" z="-10" orthographicSize="5"/>)",
       R"(<Canvas renderMode="camera" planeDistance="7"/>)"},
      {perspective, R"(<Canvas renderMode="camera" planeDistance="7"/>)"},
      {perspective, R"(<Canvas renderMode="world" pos="0 2" z="1" rotation="60 30 0"/>)"},
  };
  for (const auto& [cameraXml, canvasXml] : cases) {
    const Ref<Object> camera = Build(cameraXml);
    const Ref<Canvas> canvas = Build(canvasXml)->Get<Canvas>();
    Frames();
    for (const Vec3& point : {Vec3(0.5f, 1, 0), Vec3(-2, 3, 6), Vec3(4, 2, -3)}) {
      const Vec2 onCanvas = WorldToScreenPoint(*canvas, point);
      const Vec2 seen(camera->Get<Camera>()->WorldToScreenPoint(point));
      const Vec3 onPlane = canvas->GetObject().LocalToWorld({onCanvas, 0});
      EXPECT_NEAR(glm::distance(Vec2(camera->Get<Camera>()->WorldToScreenPoint(onPlane)), seen), 0, 0.05f)
          << canvasXml << " " << point.x;
    }
    canvas->GetObject().Destroy();
    camera->Destroy();
  }
}

TEST_F(PromptsTest, CensorsWholeWordsAndWordsInsideOthers) {
  CensorWordsDetector detector({.border = {"cat", "a.b", "кот"}, .inside = {"dog"}});
  for (const char* text : {"Cat", "my cat!", "hotDOGs", "a.b", "злой КОТ", "concat cat"}) {
    EXPECT_TRUE(detector.IsCensored(text)) << text;
  }
  for (const char* text : {"concatenate", "cat_1", "axb", "котлета", ""})
    EXPECT_FALSE(detector.IsCensored(text)) << text;
  EXPECT_FALSE(CensorWordsDetector({.border = {}, .inside = {""}}).IsCensored("anything"));

  EXPECT_TRUE(root->IsCensored("Bullshit"));
  EXPECT_FALSE(root->IsCensored("Classic Peacock"));
}

TEST_F(PromptsTest, AReadableTimeHasTheTwoLargestPartsInTheLanguagesUnits) {
  const std::pair<int, const char*> cases[] = {{0, "0s"},     {-5, "0s"},       {59, "59s"},     {250, "4m 10s"},
                                               {10800, "3h"}, {86405, "1d 5s"}, {90061, "1d 1h"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(ToReadableString(TimeSpan::FromSeconds(seconds)), text);

  Await(services::Localization::Instance().Dictionary()->LoadAsync("RU"));
  EXPECT_EQ(ToReadableString(TimeSpan::FromSeconds(250)), "4 мин 10 с");
}

}  // namespace
}  // namespace zembrel::social
