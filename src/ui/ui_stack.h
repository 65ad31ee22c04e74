#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/canvas/canvas.h"
#include "ui/panel_factory.h"
#include "ui/ui_panel.h"

namespace zembrel::ui {

// The depth of each screen border that the device cannot show, in the stack's units.
struct SafeArea {
  float topOffset = 0;
  float bottomOffset = 0;
  float leftOffset = 0;
  float rightOffset = 0;
};

// The stack that panels live on. It takes no pointer input during a transition, and stays usable when one fails.
//
// A push during a push is queued, and yields its panel at once, inactive; a pop during a pop is queued. A push and a
// pop do not wait for each other: a panel that a pop uncovers while a push enters over it stays covered, by the panel
// entering, and is uncovered when that one leaves. Screens are pushed with `disableUnderPanel`, pop-ups without.
//
//   stack->PushAsync("SettingsPanel", false).Forget();
//   co_await stack->PushAsync<int>("AddCoinPanel", coins, false);                // with an argument
//   bool ok = co_await stack->PushAsync<Config, bool>("OkCancelPanel", config, false);  // and an answer
//   std::string icon = co_await stack->PushAsync<Unit, std::string>("SelectClanIconPanel", {}, false);
class UIStack : public Component {
 public:
  using Operation = Transition::Operation;
  // The answer if one is asked for, otherwise the panel.
  template <class R>
  using Opened = Task<std::conditional_t<std::is_void_v<R>, Ref<UIPanel>, R>>;

  static void Describe(Fields<UIStack>& f);
  // The stack in front: of the shown stacks that hold a panel, the last in the scene's order, as a game's come after
  // the host's and its screens' after its loading screen's. Null where none holds one.
  static Ref<UIStack> Front();

  Task<Ref<UIPanel>> PushAsync(std::string panelName, bool disableUnderPanel = true, CancellationToken token = {}) {
    return DoTransition({std::move(panelName), disableUnderPanel, Operation::Push}, std::move(token));
  }
  // The panel below the replaced one is neither covered nor uncovered. On an empty stack it is a push.
  Task<Ref<UIPanel>> ReplaceAsync(std::string panelName, bool disableUnderPanel = true, CancellationToken token = {}) {
    return DoTransition({std::move(panelName), disableUnderPanel, Operation::Replace}, std::move(token));
  }
  // Throws `KeyNotFound` for a name that the factory does not know.
  Task<Ref<UIPanel>> DoTransition(Transition transition, CancellationToken token = {}) {
    return Open(std::move(transition), nullptr, std::move(token));
  }

  // T is always spelt out, because only a receiver of exactly that type gets the argument.
  template <class T, class R = void>
  Opened<R> PushAsync(std::string panelName, std::type_identity_t<T> arg, bool disableUnderPanel = true,
                      CancellationToken token = {}) {
    return DoTransition<T, R>({std::move(panelName), disableUnderPanel, Operation::Push}, std::move(arg), token);
  }
  template <class T, class R = void>
  Opened<R> ReplaceAsync(std::string panelName, std::type_identity_t<T> arg, bool disableUnderPanel = true,
                         CancellationToken token = {}) {
    return DoTransition<T, R>({std::move(panelName), disableUnderPanel, Operation::Replace}, std::move(arg), token);
  }
  template <class T, class R = void>
  Opened<R> DoTransition(Transition transition, std::type_identity_t<T> arg, CancellationToken token = {}) {
    Opened<R> answer;
    const auto prepare = [&](UIPanel& panel) {
      panel.TransferParameter<T>(std::move(arg));
      // Watched from the start, because the panel may leave while its push still works through the queue.
      if constexpr (!std::is_void_v<R>) answer = panel.ReturnValue<R>(token);
    };
    const Ref<UIPanel> panel = co_await Open(std::move(transition), prepare, token);
    if constexpr (std::is_void_v<R>) {
      co_return panel;
    } else {
      co_return co_await answer;
    }
  }

  // Throws `InvalidArgument`, and changes nothing, if there are fewer panels.
  Task<> Pop(int num = 1);
  Task<> ClearAsync() { return Pop(Count()); }

  // Empty if the stack is. A panel counts from the end of its enter to the start of its exit.
  Ref<UIPanel> TopPanel() const { return panels.empty() ? nullptr : panels.back().panel; }
  int Count() const { return static_cast<int>(panels.size()); }
  // Whether the panel counts as on the stack, as for `TopPanel`.
  bool Holds(const UIPanel& panel) const;
  bool IsInteractable() const;
  void SetInteractable(bool value);
  // Gives the back key, while the stack takes input and no push or pop has begun in this frame, to a marked button of
  // a window put on the stack's object apart from its panels (`BackKey::PressIn`), or else to the top panel
  // (`UIPanel::PressBack`); false if nothing came of it. A stroke of the key goes to one stack: of those whose top
  // panel takes it, the one that started last, as a game's stacks start after the host's and are drawn over it.
  bool PressBack();
  // Absent until the stack's first frame.
  const std::optional<SafeArea>& GetSafeArea() const { return safeArea; }
  DefaultAnimation* GetDefaultAnimation() const { return defaultAnimation.get(); }
  const Ref<PanelFactory>& Factory() const { return panelFactory; }
  void SetFactory(Ref<PanelFactory> factory) { panelFactory = std::move(factory); }

  // Draws `view`, a child of the stack, over every panel shown on it, whichever layer their canvases sort them on: a
  // view that would sort below the highest of them is sorted just above it until it leaves or asks again. Each panel
  // is drawn so as it is pushed; a view that shows and hides again on the stack, such as an overlay, asks as it shows.
  void DrawOverPanels(Object& view) { DrawOver(view, panels.size()); }

  Observable<Ref<UIPanel>> OnBeginPush() const { return beginPush; }
  Observable<Ref<UIPanel>> OnEndPush() const { return endPush; }
  Observable<Ref<UIPanel>> OnBeginPop() const { return beginPop; }
  Observable<Ref<UIPanel>> OnEndPop() const { return endPop; }

 private:
  struct Entry {
    Ref<UIPanel> panel;
    bool disableUnderPanel = true;
  };

  // What a view was given to be drawn over the panels: a canvas of its own, or its own canvas's sorting before.
  struct Lift {
    Ref<Object> view;
    Ref<Canvas> canvas;
    bool added = false;
    bool overrideSorting = false;
    SortingLayer layer = SortingLayer::Default;
    int order = 0;
  };

  void OnFirstFrame() override;
  void OnUpdate() override;
  void OnDestroy() override;

  // Over the shown panels among the first `under` on the stack.
  void DrawOver(Object& view, size_t under);
  // Gives the view back its own sorting.
  void Unlift(const Object& view);

  Task<> PushScenePanels();
  Task<Ref<UIPanel>> Open(Transition transition, std::function<void(UIPanel&)> prepare, CancellationToken token);
  Task<> Push(Entry entry, CancellationToken token);
  Task<> Replace(Entry entry, CancellationToken token);
  Task<> InternalPush(Entry entry, bool underPanelEnterBackground, CancellationToken token);
  Task<> InternalPop(int num, bool underPanelEnterForeground, CancellationToken token);
  Task<> Leave(Ref<UIPanel> panel, Ref<UIPanel> under, CancellationToken token);
  Task<> PushQueuedAfter(Task<> step, CancellationToken token);
  Task<> PopQueuedAfter(Task<> step);

  Ref<PanelFactory> panelFactory;
  std::shared_ptr<DefaultAnimation> defaultAnimation;

  std::optional<SafeArea> safeArea;
  std::vector<Entry> panels;
  std::vector<Lift> lifts;
  std::deque<Entry> needPushPanels;
  std::deque<int> needPopNums;
  bool isPushing = false;
  bool isPopping = false;
  // The frame in which a push or a pop last began: the back key is not taken in it, as a tap that has just closed a
  // pop-up at once leaves the panel below in view.
  std::int64_t transitionFrame = -1;
  // Pushes under way that cover the top panel, as a replace's does not, and the panel that such a push went on to cover
  // when the one that it covered was popped.
  int coveringPushes = 0;
  Ref<UIPanel> coveredInstead;
  Subject<Ref<UIPanel>> beginPush;
  Subject<Ref<UIPanel>> endPush;
  Subject<Ref<UIPanel>> beginPop;
  Subject<Ref<UIPanel>> endPop;
};

}  // namespace zembrel::ui
