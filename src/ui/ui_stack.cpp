#include "ui/ui_stack.h"

#include <algorithm>

#include "engine/canvas/canvas_group.h"
#include "engine/scene/world.h"

namespace zembrel::ui {
namespace {

// Waits for the task and answers its error instead of raising it.
Task<std::exception_ptr> Outcome(Task<> task) {
  try {
    co_await task;
  } catch (...) {
    co_return std::current_exception();
  }
  co_return nullptr;
}

// Keeps an object from being drawn until it is lifted or goes out of scope, and then gives it back the opacity that it
// had.
class Veil {
 public:
  Veil() = default;
  Veil(const Veil&) = delete;
  Veil& operator=(const Veil&) = delete;
  ~Veil() { Lift(); }

  void Hide(Object& object) {
    group = object.GetOrAdd<CanvasGroup>();
    alpha = group->Alpha();
    group->SetAlpha(0);
  }
  void Lift() {
    if (const Ref<CanvasGroup> hidden = std::exchange(group, {})) hidden->SetAlpha(alpha);
  }

 private:
  Ref<CanvasGroup> group;
  float alpha = 1;
};

// The first error goes to the caller; a later one has nobody to go to.
void NoteError(std::exception_ptr& first, std::exception_ptr error) {
  if (error && first) ReportUnhandled(error);
  if (!first) first = std::move(error);
}

// The layer and order that the object's graphics are sorted by: those of the nearest canvas above it that sorts its
// tree apart, or else of the outermost.
std::pair<SortingLayer, int> SortingOf(const Object& object) {
  const Canvas* sorting = nullptr;
  for (const Object* at = &object; at; at = at->ParentPtr()) {
    const Canvas* canvas = at->GetPtr<Canvas>();
    if (!canvas) continue;
    sorting = canvas;
    if (canvas->OverrideSorting()) break;
  }
  if (!sorting) return {SortingLayer::Default, 0};
  return {sorting->GetSortingLayer(), sorting->SortingOrder()};
}

// The stacks that have started, in that order. Each stroke of the back key goes to one of them, in the frame in which
// a running stack sees it.
class BackKeyStacks {
 public:
  void Add(Ref<UIStack> stack) {
    std::erase_if(stacks, [](const Ref<UIStack>& started) { return !started; });
    stacks.push_back(std::move(stack));
  }

  void Route(std::int64_t frame) {
    if (std::exchange(routedFrame, frame) == frame) return;
    // A button's handler may start a stack.
    const std::vector<Ref<UIStack>> started = stacks;
    for (auto stack = started.rbegin(); stack != started.rend(); ++stack) {
      if (*stack && (*stack)->PressBack()) return;
    }
  }

 private:
  std::vector<Ref<UIStack>> stacks;
  std::int64_t routedFrame = -1;
};

}  // namespace

ZEMBREL_COMPONENT(UIStack);

void UIStack::Describe(Fields<UIStack>& f) { f.Add(FIELD(panelFactory)).Add(FIELD(defaultAnimation)); }

Ref<UIStack> UIStack::Front() {
  Ref<UIStack> front;
  for (const Ref<UIStack>& stack : World::Current().Root().GetAllInChildren<UIStack>()) {
    if (stack->Count() > 0) front = stack;
  }
  return front;
}

void UIStack::OnFirstFrame() {
  // The screen is letterboxed into its window, so no border of it is ever cut off.
  safeArea = SafeArea();
  Shared<BackKeyStacks>().Add(this);
  if (!isPushing && panels.empty()) PushScenePanels().Forget();
}

void UIStack::OnUpdate() {
  // Polled, so that a run without input is given none.
  if (BackKey::WentDown()) Shared<BackKeyStacks>().Route(Time::Frame());
}

void UIStack::OnDestroy() {
  if (panelFactory) panelFactory->Dispose();
}

bool UIStack::Holds(const UIPanel& panel) const {
  return std::ranges::any_of(panels, [&](const Entry& entry) { return entry.panel.Get() == &panel; });
}

bool UIStack::IsInteractable() const {
  const Ref<CanvasGroup> group = Get<CanvasGroup>();
  return !group || group->BlocksRaycasts();
}

bool UIStack::PressBack() {
  if (!IsRunning() || !IsInteractable() || !CanvasGroup::AllowsInteraction(GetObject())) return false;
  if (transitionFrame == Time::Frame()) return false;
  // A window that is put on the stack's object apart from any panel, such as the account dialog, stands over them.
  const std::vector<Ref<Object>> children = GetObject().Children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (*child && !(*child)->GetPtr<UIPanel>() && BackKey::PressIn(**child)) return true;
  }
  const Ref<UIPanel> top = TopPanel();
  return top && top->PressBack();
}

void UIStack::SetInteractable(bool value) { GetObject().GetOrAdd<CanvasGroup>()->SetBlocksRaycasts(value); }

Task<> UIStack::PushScenePanels() {
  for (const Ref<UIPanel>& panel : GetObject().GetAllInChildren<UIPanel>()) co_await Push({panel, true}, {});
}

Task<Ref<UIPanel>> UIStack::Open(Transition transition, std::function<void(UIPanel&)> prepare,
                                 CancellationToken token) {
  SetInteractable(false);
  Ref<UIPanel> panel;
  try {
    panel = co_await panelFactory->CreatePanelAsync(transition.destPanelName, token);
    if (!panel) throw KeyNotFound(fmt::format("There is no panel named '{}'", transition.destPanelName));
    if (prepare) prepare(*panel);
  } catch (...) {
    if (panel) panelFactory->RecyclePanel(panel);
    if (!isPushing && !isPopping) SetInteractable(true);
    throw;
  }
  const Entry entry{panel, transition.disableUnderPanel};
  co_await (transition.operation == Operation::Push ? Push(entry, token) : Replace(entry, token));
  co_return panel;
}

Task<> UIStack::Push(Entry entry, CancellationToken token) {
  if (!isPushing) return PushQueuedAfter(InternalPush(entry, true, token), token);
  entry.panel->GetObject().SetActive(false);
  needPushPanels.push_back(entry);
  return {};
}

Task<> UIStack::Pop(int num) {
  if (num > Count()) throw InvalidArgument(fmt::format("{} panels cannot be popped from a stack of {}", num, Count()));
  if (isPopping) {
    needPopNums.push_back(num);
  } else {
    co_await PopQueuedAfter(InternalPop(num, true, {}));
  }
}

Task<> UIStack::Replace(Entry entry, CancellationToken token) {
  const Task<> pop = InternalPop(std::min(1, Count()), false, token);
  const Task<> push = InternalPush(entry, false, token);
  return PopQueuedAfter(PushQueuedAfter(WhenAll(pop, push), token));
}

Task<> UIStack::PushQueuedAfter(Task<> step, CancellationToken token) {
  std::exception_ptr error = co_await Outcome(step);
  while (!needPushPanels.empty() && !isPushing) {
    const Entry next = needPushPanels.front();
    needPushPanels.pop_front();
    if (!next.panel) continue;
    next.panel->GetObject().SetActive(true);
    NoteError(error, co_await Outcome(InternalPush(next, true, error ? CancellationToken() : token)));
  }
  if (error) std::rethrow_exception(error);
}

Task<> UIStack::PopQueuedAfter(Task<> step) {
  std::exception_ptr error = co_await Outcome(step);
  while (!needPopNums.empty() && !isPopping) {
    const int num = needPopNums.front();
    needPopNums.pop_front();
    NoteError(error, co_await Outcome(Pop(num)));
  }
  if (error) std::rethrow_exception(error);
}

Task<> UIStack::InternalPush(Entry entry, bool underPanelEnterBackground, CancellationToken token) {
  const Ref<UIPanel> panel = entry.panel;
  beginPush.Emit(panel);
  isPushing = true;
  transitionFrame = Time::Frame();
  SetInteractable(false);

  const Ref<UIPanel> covered = underPanelEnterBackground ? TopPanel() : nullptr;
  if (underPanelEnterBackground) ++coveringPushes;
  std::exception_ptr error;
  // Until its enter begins, the panel is not drawn: while the one below takes frames to go into the background, or the
  // safe area is still unknown, it would show as its template has it, without its mask or enter animation. One that
  // leaves before its enter has begun is not drawn as it goes either.
  Veil veil;
  try {
    panel->uiStack = this;
    panel->GetObject().SetParent(GetObject());
    // A screen hides the panel that it covers, which then needs no drawing over.
    DrawOver(panel->GetObject(), panels.size() - (entry.disableUnderPanel && !panels.empty() ? 1 : 0));
    const Task<> background = covered ? covered->EnterBackground(panel, token) : Task<>();
    if (!background.IsDone() || !safeArea) veil.Hide(panel->GetObject());
    co_await background;
    if (!safeArea) co_await WaitUntil([self = Ref(this)] { return self->safeArea.has_value(); }, token);
    veil.Lift();
    co_await panel->Enter(token);
    if (TopPanel() && entry.disableUnderPanel) TopPanel()->GetObject().SetActive(false);
    panels.push_back(entry);
  } catch (...) {
    error = std::current_exception();
  }
  Ref<UIPanel> wakes = covered;
  if (underPanelEnterBackground && --coveringPushes == 0 && coveredInstead) wakes = std::exchange(coveredInstead, {});
  // A panel that could not enter leaves again, so that it takes its mask along and answers whoever waits for it, and
  // wakes the panel that it covered, or the one that it went on covering when that one was popped.
  // One destroyed on its way in leaves nothing to take along, but the panel below is woken all the same.
  if (error) co_await Outcome(Leave(panel, wakes, {}));

  SetInteractable(!isPopping);
  isPushing = false;
  if (error) std::rethrow_exception(error);
  endPush.Emit(panel);
}

Task<> UIStack::InternalPop(int num, bool underPanelEnterForeground, CancellationToken token) {
  isPopping = true;
  transitionFrame = Time::Frame();
  SetInteractable(false);
  std::exception_ptr error;
  for (; num > 0 && !panels.empty(); --num) {
    const Entry entry = panels.back();
    panels.pop_back();
    beginPop.Emit(entry.panel);
    const Ref<UIPanel> under = TopPanel();
    if (under && entry.disableUnderPanel) under->GetObject().SetActive(true);
    NoteError(error, co_await Outcome(Leave(entry.panel, underPanelEnterForeground ? under : nullptr, token)));
    endPop.Emit(entry.panel);
  }
  // Whoever got the panel's answer may have opened the next one, whose buttons would close the panel below it.
  SetInteractable(!isPushing);
  isPopping = false;
  if (error) std::rethrow_exception(error);
}

void UIStack::DrawOver(Object& view, size_t under) {
  Unlift(view);
  std::optional<std::pair<SortingLayer, int>> highest;
  for (const Entry& entry : std::span(panels).first(std::min(under, panels.size()))) {
    const Object* shown = entry.panel ? &entry.panel->GetObject() : nullptr;
    if (!shown || shown == &view || !shown->IsActive()) continue;
    highest = highest ? std::max(*highest, SortingOf(*shown)) : SortingOf(*shown);
  }
  if (!highest || SortingOf(view) >= *highest) return;
  Lift lift{.view = Ref<Object>(&view), .canvas = view.GetPtr<Canvas>()};
  if (lift.canvas) {
    lift.overrideSorting = lift.canvas->OverrideSorting();
    lift.layer = lift.canvas->GetSortingLayer();
    lift.order = lift.canvas->SortingOrder();
  } else {
    lift.canvas = view.Add<Canvas>();
    lift.added = true;
  }
  lift.canvas->SetOverrideSorting(true);
  lift.canvas->SetSortingLayer(highest->first);
  // One above, so that the mask that a pop-up lays just below itself is above them too.
  lift.canvas->SetSortingOrder(highest->second + 1);
  lifts.push_back(std::move(lift));
}

void UIStack::Unlift(const Object& view) {
  std::erase_if(lifts, [&](const Lift& lift) {
    if (!lift.view || !lift.canvas) return true;
    if (lift.view.Get() != &view) return false;
    if (lift.added) {
      lift.canvas->Destroy();
    } else {
      lift.canvas->SetOverrideSorting(lift.overrideSorting);
      lift.canvas->SetSortingLayer(lift.layer);
      lift.canvas->SetSortingOrder(lift.order);
    }
    return true;
  });
}

// The panel goes, and the one below wakes, even if its exit fails.
Task<> UIStack::Leave(Ref<UIPanel> panel, Ref<UIPanel> under, CancellationToken token) {
  std::exception_ptr error;
  if (panel) error = co_await Outcome(panel->Exit(token));
  if (panel) Unlift(panel->GetObject());
  if (panel) panelFactory->RecyclePanel(panel);
  if (under && under == TopPanel()) {
    // A panel uncovered while another enters over it stays covered, by that one.
    if (coveringPushes > 0) {
      coveredInstead = under;
    } else {
      NoteError(error, co_await Outcome(under->EnterForeground(panel, token)));
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace zembrel::ui
