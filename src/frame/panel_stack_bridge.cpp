/*
 * Connects push and pop requests made through the global pool with the panel stack of the current
 * world. Registration stores one callback for each kind of request; a push with set-up goes
 * through `MyAsync` under the panel's name, which drops repeats. `MyUiAdapter` works at the other
 * end, where the stack's enter and return steps are turned into initialising and refreshing a UI
 * group. Without a stack the callbacks do nothing.
 */
#include "frame/panel_stack_bridge.h"

#include "engine/async/wait.h"
#include "engine/scene/world.h"
#include "frame/cross_invocation.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/scope.h"
#include "frame/ui_frame.h"
#include "ui/ui_stack.h"

namespace zembrel::frame {
namespace {

Ref<ui::UIStack> PanelStack() { return World::Current().FindComponent<ui::UIStack>(); }

// The name and callback are taken by value because they are used after the push has been awaited,
// when the caller's own may be gone.
Task<> PushThenSetUp(std::string name, bool disableCurrUi, CrossInvocation::SetUi setUI) {
  const Ref<ui::UIStack> stack = PanelStack();
  if (!stack) co_return;
  const Ref<ui::UIPanel> panel = co_await stack->PushAsync(name, disableCurrUi);
  if (setUI && panel) setUI(Ref<Object>(&panel->GetObject()));
  // A push can finish at once; the name stays taken for the rest of the frame, so a second tap is still dropped.
  co_await NextFrame();
}

}  // namespace

ZEMBREL_COMPONENT(MyUiAdapter);

Task<> MyUiAdapter::OnEnter(CancellationToken token) {
  // The base step is started but not awaited, so the group is set up without waiting for it.
  UIPanel::OnEnter(std::move(token)).Forget();
  if (const Ref<UiGroup> group = Get<UiGroup>()) {
    group->TryInit();
    group->TryRefresh(false);
  }
  return {};
}

Task<> MyUiAdapter::OnExit(CancellationToken token) {
  UIPanel::OnExit(std::move(token)).Forget();
  return {};
}

Task<> MyUiAdapter::OnEnterForeground(Ref<ui::UIPanel>, CancellationToken) {
  if (const Ref<UiGroup> group = Get<UiGroup>()) group->TryRefresh(false);
  return {};
}

void RegisterPanelStackCallbacks(std::function<void(bool suspended)> suspendGroupRefresh) {
  if (!suspendGroupRefresh) {
    suspendGroupRefresh = [](bool suspended) {
      if (suspended) {
        UiFrame::BlockUiGroupRefresh();
      } else {
        UiFrame::AllowUiGroupRefresh();
      }
    };
  }
  Global& global = Global::Its();
  global.ToPool(FrameConst::GlobalKey::PushUi_UseNotSelf,
                CrossInvocation::PushUi([](const std::string& name, bool disableCurrUi) {
                  // The stack is looked up at each call, not captured, so the stored callback
                  // follows a change of world.
                  if (const Ref<ui::UIStack> stack = PanelStack()) stack->PushAsync(name, disableCurrUi).Forget();
                }));
  global.ToPool(
      FrameConst::GlobalKey::PushUiAsync_UseNotSelf,
      CrossInvocation::PushUiAsync([](const std::string& name, bool disableCurrUi, CrossInvocation::SetUi setUI) {
        // A second request while the first still runs is dropped.
        MyAsync::Its()
            .StartThrottling(name, [name, disableCurrUi, setUI](
                                       const CancellationSource&) { return PushThenSetUp(name, disableCurrUi, setUI); })
            .Forget();
      }));
  global.ToPool(FrameConst::GlobalKey::PopUi_UseNotSelf,
                CrossInvocation::PopUi([suspend = std::move(suspendGroupRefresh)](int n) {
                  const Ref<ui::UIStack> stack = PanelStack();
                  if (!stack) return;
                  if (suspend) suspend(true);
                  // For `n` = 3, two pops run with refreshing suspended and the third after it is
                  // allowed again; were the last pop inside the suspension, the group left on top
                  // would miss its refresh. An `n` of 1 or less still pops one panel.
                  for (; n > 1; --n) stack->Pop().Forget();
                  if (suspend) suspend(false);
                  stack->Pop().Forget();
                }));
}

}  // namespace zembrel::frame
