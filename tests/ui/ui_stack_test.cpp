#include "ui/ui_stack.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/scene/templates.h"
#include "support/engine/engine_test.h"
#include "ui/dialog_panel.h"

namespace zembrel::ui {
namespace {

using testing::ElementsAre;
using Steps = std::vector<std::string>;

class TestFactory : public PanelFactory {
  Task<Ref<UIPanel>> CreatePanelAsync(std::string name, CancellationToken) override {
    co_return Shared<Templates>().Has(name) ? Instantiate(name)->Get<UIPanel>() : nullptr;
  }
  // As the game's factory does, the panel is put away before it goes.
  void RecyclePanel(Ref<UIPanel> panel) override {
    Object& object = panel->GetObject();
    object.SetActive(false);
    object.SetParent(nullptr);
    object.Destroy();
  }
  void Dispose() override {}
};

// Takes a few frames over each step, notes it, and fails the one named in `fails`.
class SlowPanel : public UIPanel, public IParameterReceiver<int>, public IReturnValueProvider<int> {
 public:
  static void Describe(Fields<SlowPanel>& f) { f.Base<UIPanel>().Add(FIELD(fails)); }
  void InputParameter(int arg) override { number = arg; }
  int GetReturnValue() const override { return number * 2; }

 private:
  Task<> Step(std::string step) {
    Shared<Steps>().push_back(GetObject().Name() + " " + step);
    co_await DelayFrames(2);
    if (step == fails) throw Error("failed");
    if (step == "enter" && fails == "gone") {
      GetObject().Destroy();
      co_await DelayFrames(1);
      throw Error("gone");
    }
  }
  Task<> OnEnter(CancellationToken) override { return Step("enter"); }
  Task<> OnExit(CancellationToken) override { return Step("exit"); }
  Task<> OnEnterBackground(Ref<UIPanel>, CancellationToken) override { return Step("covered"); }
  Task<> OnEnterForeground(Ref<UIPanel>, CancellationToken) override { return Step("uncovered"); }

  std::string fails;
  int number = 0;
};
ZEMBREL_COMPONENT(SlowPanel);

class PanelStack : public test::EngineTest {
 protected:
  PanelStack() {
    Templates& templates = Shared<Templates>();
    for (const char* name : {"A", "B", "C"}) templates.AddText(name, "<SlowPanel/>");
    templates.AddText("BadEnter", "<SlowPanel fails='enter'><PanelMask/></SlowPanel>");
    templates.AddText("BadExit", "<SlowPanel fails='exit'/>");
    templates.AddText("GoneEnter", "<SlowPanel fails='gone'/>");
    templates.AddText("Pop", "<DialogPanel tapMaskClose='true'/>");
    templates.AddText("Masked", "<UIPanel><PanelColorMask tapMaskClose='true'/></UIPanel>");
    // Their enter lasts a tenth of a second.
    constexpr auto kEntering = R"(<Object><{}/><Animator unscaled="true">
        <clip name="panel_enter" length="0.1"><event call="OnEnterAnimFinish"/></clip></Animator></Object>)";
    templates.AddText("SlowPop", fmt::format(kEntering, "DialogPanel tapMaskClose='true'"));
    templates.AddText("SlowMasked", fmt::format(kEntering, "UIPanel/><PanelColorMask tapMaskClose='true'"));
    templates.AddText("SlowScreen", fmt::format(kEntering, "UIPanel"));
    const Ref<Object> object = Object::Create("Stack", Canvas::Create()->GetObject());
    object->FillParent();
    stack = object->Add<UIStack>();
    stack->SetFactory(object->Add<TestFactory>());
    Await(stack->PushAsync("A"));
    TakeSteps();
  }

  static Steps TakeSteps() { return std::exchange(Shared<Steps>(), {}); }

  // The stack's children from the bottom up; hidden ones in brackets.
  std::string Shown() const {
    std::string names;
    for (const Ref<Object>& child : stack->GetObject().Children()) {
      names += child->IsActive() ? child->Name() + " " : "(" + child->Name() + ") ";
    }
    return names;
  }

  void TapCorner() {
    Shared<Input>().PointerDown(0, {10, 10});
    Shared<Input>().PointerUp(0, {10, 10});
    Frames(5);
  }

  Ref<UIStack> stack;
};

TEST_F(PanelStack, PushesAndPopsQueueBehindTheirOwnKind) {
  const auto first = stack->PushAsync("B");
  const auto queued = stack->PushAsync("C", false);
  EXPECT_FALSE(queued.Result()->GetObject().IsActive());
  EXPECT_FALSE(stack->IsInteractable());
  Await(first);
  EXPECT_THAT(TakeSteps(), ElementsAre("A covered", "B enter", "B covered", "C enter"));
  EXPECT_EQ(Shown(), "(A) B C ");

  EXPECT_THROW(stack->Pop(4).Result(), InvalidArgument);
  const auto pop = stack->Pop();
  EXPECT_TRUE(stack->Pop().IsDone());
  Await(pop);
  EXPECT_THAT(TakeSteps(), ElementsAre("C exit", "B uncovered", "B exit", "A uncovered"));
  EXPECT_EQ(Shown(), "A ");
  EXPECT_TRUE(stack->IsInteractable());
}

// While the panel below takes frames to go into the background, the one coming over it is not drawn: no frame shows it
// as its template has it, before its enter has begun. Then it shows as it was.
TEST_F(PanelStack, APanelIsNotDrawnBeforeItsEnterBegins) {
  const auto push = stack->PushAsync("B");
  Frames(1);
  ASSERT_THAT(Shared<Steps>(), ElementsAre("A covered"));
  const Ref<Object> b = stack->GetObject().Children().back();
  ASSERT_EQ(b->Name(), "B");
  const auto alpha = [&] { return b->Get<CanvasGroup>() ? b->Get<CanvasGroup>()->Alpha() : 1; };
  EXPECT_EQ(alpha(), 0);
  RunUntil([&] { return Shared<Steps>().size() == 2; });
  EXPECT_EQ(Shared<Steps>().back(), "B enter");
  EXPECT_EQ(alpha(), 1);
  Await(push);
  EXPECT_EQ(alpha(), 1);
}

// A panel that leaves without having entered, here because the one below failed to go into the background, is not
// drawn during its exit either.
TEST_F(PanelStack, APanelThatNeverEntersIsNotDrawnAsItLeaves) {
  Shared<Templates>().AddText("BadCovered", "<SlowPanel fails='covered'/>");
  Await(stack->PushAsync("BadCovered"));
  TakeSteps();
  const auto push = stack->PushAsync("B");
  const Ref<Object> b = stack->GetObject().Children().back();
  ASSERT_EQ(b->Name(), "B");
  RunUntil([&] { return Shared<Steps>().size() == 2; });
  EXPECT_THAT(Shared<Steps>(), ElementsAre("BadCovered covered", "B exit"));
  ASSERT_TRUE(b->Get<CanvasGroup>());
  EXPECT_EQ(b->Get<CanvasGroup>()->Alpha(), 0);
  EXPECT_THROW(Await(push), Error);
}

TEST_F(PanelStack, AReplaceLeavesThePanelBelowAloneAndDrainsTheQueue) {
  Await(stack->PushAsync("B"));
  TakeSteps();
  const auto replace = stack->ReplaceAsync("C");
  stack->PushAsync("B", false).Forget();
  Await(replace);
  EXPECT_THAT(TakeSteps(), ElementsAre("B exit", "C enter", "C covered", "B enter"));
  EXPECT_EQ(Shown(), "(A) C B ");
}

// A panel popped while another enters over it leaves the one below it covered, by the one entering, until that one
// leaves in turn; so too when the one entering fails.
TEST_F(PanelStack, APanelUncoveredWhileAnotherEntersOverItStaysCovered) {
  struct Case {
    const char* entering;
    Steps steps;
  };
  for (const auto& [entering, steps] : {
           Case{"C", {"B covered", "B exit", "C enter", "C exit", "A uncovered"}},
           Case{"BadEnter", {"B covered", "B exit", "BadEnter enter", "BadEnter exit", "A uncovered"}},
           Case{"GoneEnter", {"B covered", "B exit", "GoneEnter enter", "A uncovered"}},
       }) {
    SCOPED_TRACE(entering);
    Await(stack->PushAsync("B", false));
    TakeSteps();
    const auto push = stack->PushAsync(entering);
    Await(stack->Pop());
    try {
      Await(push);
      EXPECT_EQ(Shown(), "(A) C ");
      Await(stack->Pop());
    } catch (const Error&) {
    }
    EXPECT_EQ(TakeSteps(), steps);
    EXPECT_EQ(Shown(), "A ");
  }
}

TEST_F(PanelStack, AFailedTransitionLeavesTheStackUsable) {
  EXPECT_THROW(Await(stack->PushAsync("Nobody")), KeyNotFound);
  EXPECT_TRUE(stack->IsInteractable());

  const auto failing = stack->PushAsync("BadEnter");
  stack->PushAsync("BadExit").Forget();
  EXPECT_THROW(Await(failing), Error);
  EXPECT_EQ(Shown(), "(A) BadExit ");
  EXPECT_THROW(Await(stack->Pop()), Error);
  EXPECT_EQ(Shown(), "A ");
  EXPECT_EQ(TakeSteps().back(), "A uncovered");
  EXPECT_TRUE(stack->IsInteractable());
}

TEST_F(PanelStack, APanelTakesItsArgumentAndAnswersWhenItHasLeft) {
  const auto answer = stack->PushAsync<int, int>("B", 21);
  Frames(10);
  const auto wrongTypes = stack->PushAsync<bool, std::string>("C", true);
  Frames(10);
  EXPECT_FALSE(answer.IsDone());
  Await(stack->ClearAsync());
  EXPECT_EQ(answer.Result(), 42);
  EXPECT_EQ(ErrorMessage(wrongTypes.Failure()), "Need implement IReturnValueProvider!");
}

TEST_F(PanelStack, PopUpsOfOneKindShareAMaskThatClosesOnlyTheTopOne) {
  for (const char* name : {"Pop", "Pop", "Masked"}) Await(stack->PushAsync(name, false));
  EXPECT_EQ(Shown(), "A Pop Mask Pop Mask Masked ");
  Await(stack->PushAsync("B"));
  EXPECT_EQ(Shown(), "(A) (Pop) (Mask) (Pop) (Mask) (Masked) B ");
  Await(stack->Pop());
  EXPECT_EQ(Shown(), "A Pop Mask Pop Mask Masked ");
  for (const char* expected : {"A Pop Mask Pop ", "A Mask Pop ", "A "}) {
    TapCorner();
    EXPECT_EQ(Shown(), expected);
  }
}

// A pop-up that hides the one below it, of its own kind, stands on their shared mask: the panel behind them stays in
// view, and the hidden pop-up comes back over it when the other closes.
TEST_F(PanelStack, APopUpThatHidesOneOfItsKindKeepsTheirMaskAndThePanelBehind) {
  for (const char* name : {"Pop", "Masked"}) {
    SCOPED_TRACE(name);
    Await(stack->PushAsync(name, false));
    Await(stack->PushAsync(name, true));
    EXPECT_EQ(Shown(), fmt::format("A ({0}) Mask {0} ", name));
    Await(stack->Pop());
    EXPECT_EQ(Shown(), fmt::format("A Mask {0} ", name));
    Await(stack->Pop());
    Frames(30);
    EXPECT_EQ(Shown(), "A ");
  }
}

// A pop-up closed while another of its kind enters over it, on their shared mask, leaves the mask to the one entering,
// whose tap still closes it.
TEST_F(PanelStack, APopUpClosedWhileAnotherEntersOverItLeavesItTheirMask) {
  for (const auto& [below, above] : {std::pair("Pop", "SlowPop"), std::pair("Masked", "SlowMasked")}) {
    for (const bool onAnother : {false, true}) {
      SCOPED_TRACE(fmt::format("{} over {}{}", above, below, onAnother ? " over another" : ""));
      const std::string under = onAnother ? fmt::format("{} ", below) : "";
      if (onAnother) Await(stack->PushAsync(below, false));
      Await(stack->PushAsync(below, false));
      const auto entering = stack->PushAsync(above, false);
      ASSERT_FALSE(entering.IsDone());
      Await(stack->Pop());
      Await(entering);
      EXPECT_EQ(Shown(), fmt::format("A {}Mask {} ", under, above));
      TapCorner();
      if (onAnother) EXPECT_EQ(Shown(), fmt::format("A Mask {} ", below));
      if (onAnother) TapCorner();
      EXPECT_EQ(Shown(), "A ");
    }
  }
}

// A pop-up closed while another panel enters over it leaves the panel below it covered by the one entering: a screen
// that enters so, or covers the pop-up that entered so, hides the pile below and the panel behind it, and gives them
// back when it closes.
TEST_F(PanelStack, APanelEnteringOverAPopUpThatClosesCoversTheOneBelowIt) {
  for (const auto& [below, above] : {std::pair("Pop", "SlowPop"), std::pair("Masked", "SlowMasked")}) {
    for (const bool closingHides : {false, true}) {
      SCOPED_TRACE(fmt::format("over {}{}", below, closingHides ? ", the one closing hiding" : ""));
      Await(stack->PushAsync(below, false));
      Await(stack->PushAsync(below, false));
      Await(stack->PushAsync(below, closingHides));
      auto entering = stack->PushAsync(above, false);
      ASSERT_FALSE(entering.IsDone());
      Await(stack->Pop());
      Await(entering);
      const std::string pile = fmt::format("A {0} {0} Mask {1} ", below, above);
      EXPECT_EQ(Shown(), pile);
      Await(stack->PushAsync("B"));
      EXPECT_EQ(Shown(), fmt::format("(A) ({0}) ({0}) (Mask) ({1}) B ", below, above));
      Await(stack->Pop());
      EXPECT_EQ(Shown(), pile);

      TapCorner();
      entering = stack->PushAsync("SlowScreen");
      ASSERT_FALSE(entering.IsDone());
      Await(stack->Pop());
      Await(entering);
      EXPECT_EQ(Shown(), fmt::format("(A) (Mask) ({}) SlowScreen ", below));
      Await(stack->Pop());
      EXPECT_EQ(Shown(), fmt::format("A Mask {} ", below));
      TapCorner();
      EXPECT_EQ(Shown(), "A ");
    }
  }
}

// A pop-up closed while a panel of no mask enters over it, without hiding it, takes its mask along and leaves the
// panel behind it in view, once it has been put away.
TEST_F(PanelStack, APopUpClosedWhileAnUnmaskedPanelEntersOverItLeavesThePanelBehindInView) {
  for (const char* below : {"Pop", "Masked"}) {
    SCOPED_TRACE(below);
    Await(stack->PushAsync(below, false));
    const auto entering = stack->PushAsync("SlowScreen", false);
    ASSERT_FALSE(entering.IsDone());
    Await(stack->Pop());
    Await(entering);
    EXPECT_EQ(Shown(), "A SlowScreen ");
    Await(stack->Pop());
    EXPECT_EQ(Shown(), "A ");
  }
}

// A pop-up of a pile that closes as it opens a screen, in either order, leaves nothing of the pile in view under it.
TEST_F(PanelStack, AScreenOpenedByAPopUpThatClosesHidesThePileUnderIt) {
  Shared<Templates>().AddText("QuickLeaving", R"(<Object><DialogPanel/><Animator unscaled="true">
      <clip name="panel_exit" length="0.05"><event call="OnExitAnimFinish"/></clip></Animator></Object>)");
  for (const bool closesFirst : {true, false}) {
    SCOPED_TRACE(closesFirst ? "closes, then opens" : "opens, then closes");
    Await(stack->PushAsync("Pop", false));
    Await(stack->PushAsync("QuickLeaving", false));
    Task<> close = closesFirst ? stack->Pop() : Task<>();
    const auto open = stack->PushAsync("SlowScreen");
    if (!closesFirst) close = stack->Pop();
    Await(close);
    Await(open);
    EXPECT_EQ(Shown(), "(A) (Mask) (Pop) SlowScreen ");
    Await(stack->Pop());
    EXPECT_EQ(Shown(), "A Mask Pop ");
    TapCorner();
    EXPECT_EQ(Shown(), "A ");
  }
}

// A screen over a pile of pop-ups of one kind, each hiding the one below on their shared mask, still hides the panel
// behind the pile, and gives it back when it closes.
TEST_F(PanelStack, AScreenOverAPileOfPopUpsOnOneMaskHidesThePanelBehindThePile) {
  for (const char* name : {"Pop", "Masked"}) {
    for (const int pile : {2, 3}) {
      SCOPED_TRACE(fmt::format("{} x{}", name, pile));
      std::string under;
      Await(stack->PushAsync(name, false));
      for (int i = 1; i < pile; ++i) {
        Await(stack->PushAsync(name, true));
        under += fmt::format("({}) ", name);
      }
      Await(stack->PushAsync("B"));
      EXPECT_EQ(Shown(), fmt::format("(A) {}(Mask) ({}) B ", under, name));
      Await(stack->Pop());
      EXPECT_EQ(Shown(), fmt::format("A {}Mask {} ", under, name));
      Await(stack->Pop(pile));
      Frames(30);
      EXPECT_EQ(Shown(), "A ");
    }
  }
}

// A screen that covers a pop-up while a pop-up below is still on its way out hides the panel behind them, not the one
// leaving, which then ends its exit; the stack still closes them.
TEST_F(PanelStack, AScreenOverAPopUpHidesThePanelBehindAndNotOneLeaving) {
  Shared<Templates>().AddText("Leaving", R"(<Object><DialogPanel/><Animator unscaled="true">
      <clip name="panel_exit" length="0.1"><event call="OnExitAnimFinish"/></clip></Animator></Object>)");
  for (const char* name : {"Pop", "Masked"}) {
    SCOPED_TRACE(name);
    Await(stack->PushAsync("Leaving", false));
    const auto leaving = stack->Pop();
    ASSERT_FALSE(leaving.IsDone());
    Await(stack->PushAsync(name, false));
    Await(stack->PushAsync("B"));
    Await(leaving);
    Frames();
    EXPECT_EQ(Shown(), fmt::format("(A) (Mask) ({}) B ", name));
    Await(stack->Pop());
    EXPECT_EQ(Shown(), fmt::format("A Mask {} ", name));
    Await(stack->Pop());
    Frames();
    EXPECT_EQ(Shown(), "A ");
  }
}

// Where the object's graphic is drawn among all; -1 when it is not.
int DrawnAt(const Ref<Object>& object) {
  const auto entries = Shared<DrawOrder>().Entries();
  const auto at =
      std::ranges::find(entries, object.Get(), [](const auto& entry) { return &entry.graphic->GetObject(); });
  return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
}

// The back key does what the player would do to dismiss the top pop-up, and nothing to a panel that asks for a choice
// or is still entering; one stroke reaches one stack, the one that started last.
TEST_F(PanelStack, TheBackKeyPressesTheTopPanelsBackButtonOrTapsItsMask) {
  Shared<Templates>().AddText("Asks", "<DialogPanel/>");
  // A pop-up shown inside the panel, as a game shows some, is drawn over the panel's own close button.
  Shared<Templates>().AddText("Choice", R"(<Object><UIPanel/>
      <Image name="Leave" size="100 100" pos="-300 0"><Button/><BackKey/></Image>
      <Image name="No" size="100 100" pos="300 0"><Button onClick="Close"/><BackKey/></Image>
      <Image name="Yes" size="100 100"><Button/></Image></Object>)");
  Shared<Templates>().AddText("Locked", R"(<Object><UIPanel/>
      <Image name="No" size="100 100"><Button interactable="false"/><BackKey/></Image>
      <Image name="Hidden" size="100 100" active="false"><Button onClick="Close"/><BackKey/></Image></Object>)");
  struct Case {
    const char* panel;
    const char* key;
    bool closes;
  };
  for (const auto& [panel, key, closes] :
       {Case{"Choice", "escape", true}, Case{"Choice", "ac back", true}, Case{"Choice", "return", false},
        Case{"Pop", "escape", true}, Case{"Masked", "ac back", true}, Case{"Asks", "escape", false},
        Case{"Locked", "escape", false}, Case{"B", "escape", false}}) {
    SCOPED_TRACE(fmt::format("{} {}", panel, key));
    Await(stack->PushAsync(panel, false));
    PressKey(key);
    Frames(5);
    EXPECT_EQ(stack->Count(), closes ? 1 : 2);
    if (!closes) Await(stack->Pop());
  }

  const auto entering = stack->PushAsync("SlowPop", false);
  PressKey("escape");
  Frames(1);
  Await(entering);
  EXPECT_EQ(stack->Count(), 2);
  // Nor through a cover that a tap would meet first.
  const Ref<Object> cover = Build(R"(<Image name="Cover" anchor="fill"/>)", stack->GetObject());
  PressKey("escape");
  Frames(5);
  EXPECT_EQ(stack->Count(), 2);
  cover->DestroyNow();
  // A window put on the stack apart from its panels, as the account dialog is, stands over them and takes it first.
  const Ref<Object> window = Build(R"(<Object name="Window" anchor="fill">
      <Image name="Close" size="100 100"><Button/><BackKey/></Image></Object>)",
                                   stack->GetObject());
  int closed = 0;
  const Subscription counting = window->FindDeep("Close")->Get<Button>()->onClick.Subscribe([&] { ++closed; });
  PressKey("escape");
  Frames(5);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(stack->Count(), 2);
  window->DestroyNow();

  const Ref<Object> game = Object::Create("Game", Canvas::Create()->GetObject());
  const Ref<UIStack> gameStack = game->Add<UIStack>();
  gameStack->SetFactory(game->Add<TestFactory>());
  Await(gameStack->PushAsync("Pop", false));
  PressKey("escape");
  Frames(5);
  EXPECT_EQ(gameStack->Count(), 0);
  EXPECT_EQ(stack->Count(), 2);
  PressKey("escape");
  Frames(5);
  EXPECT_EQ(stack->Count(), 1);
}

// A pop-up over one that sorts above the stack is drawn over it, with its mask between them, and only while it is.
TEST_F(PanelStack, APanelIsDrawnOverThoseBelowItWhateverTheirSorting) {
  Templates& templates = Shared<Templates>();
  templates.AddText("Cover", R"(<Object size="400 400"><DialogPanel/>
      <Canvas overrideSorting="true" sortingLayer="Cover" sortingOrder="10"/><Image/></Object>)");
  templates.AddText("Note", R"(<Object size="200 200"><DialogPanel/><Image/></Object>)");
  const Ref<UIPanel> cover = Await(stack->PushAsync("Cover", false));
  const Ref<Object> coverMask = Find("Mask");
  const Ref<UIPanel> note = Await(stack->PushAsync("Note", false));
  EXPECT_LT(DrawnAt(cover->GetObject()), DrawnAt(coverMask));
  EXPECT_LT(DrawnAt(coverMask), DrawnAt(note->GetObject()));

  // A screen over the note hides it, yet the cover still shows beneath.
  const Ref<UIPanel> screen = Await(stack->PushAsync("Note"));
  EXPECT_FALSE(note->GetObject().IsActive());
  EXPECT_LT(DrawnAt(cover->GetObject()), DrawnAt(screen->GetObject()));

  Await(stack->Pop(2));
  EXPECT_LT(DrawnAt(coverMask), DrawnAt(cover->GetObject()));
  Await(stack->Pop());
  const Ref<UIPanel> alone = Await(stack->PushAsync("Note", false));
  EXPECT_EQ(alone->GetObject().GetPtr<Canvas>(), nullptr);
  Frames();
  EXPECT_EQ(Find("Mask")->GetPtr<Canvas>(), nullptr);
}

TEST_F(PanelStack, ATemplateBindsButtonsToTransitionsAndSounds) {
  Shared<Templates>().AddText("Menu", R"(<Object anchor="fill"><AudioSource/>
    <UIPanel>
      <bindingTransitions triggerBtn="Over" destPanelName="B" disableUnderPanel="false"/>
      <bindingTransitions triggerBtn="Instead" destPanelName="C" operation="replace"/>
      <bindingBtnSoundEffects btn="Over" audioClip="Put"/>
    </UIPanel>
    <Image name="Over"><Button/></Image><Image name="Instead" pos="0 300"><Button/></Image>
  </Object>)");
  Await(stack->PushAsync("Menu"));
  Tap("Over");
  Frames(10);
  EXPECT_EQ(Shown(), "(A) Menu B ");
  EXPECT_THAT(TakeSounds(), ElementsAre("Put"));
  Await(stack->Pop());
  Tap("Instead");
  Frames(10);
  EXPECT_EQ(Shown(), "(A) C ");
}

}  // namespace
}  // namespace zembrel::ui
