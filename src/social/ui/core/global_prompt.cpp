/*
 * Shows short messages, a loading overlay and questions with an OK button over the social screens.
 * The message and the overlay are each one view, created on first use, moved to the wanted parent
 * at each showing and only detached when hidden, until `DestroyViews` ends them. Questions are
 * pushed on the container's main stack and give their answer through a task, so that stack must be
 * set by then.
 */
#include "social/ui/core/global_prompt.h"

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/templates.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "social/ui/core/container.h"
#include "social/ui/core/ok_cancel_panel.h"

namespace zembrel::social {

ZEMBREL_CLASS(BaseGlobalPrompt, GlobalPrompt);

namespace {

constexpr float kToastPopSeconds = 0.5f;
// The overlay blocks at once but shows late, so that a quick answer does not make the screen flash.
constexpr float kOverlayDelay = 0.25f;
constexpr float kOverlayFadeSeconds = 0.2f;

// On the main stack, or on the stack given as the parent, over every panel on it, such as a question on a panel that
// sorts above the stack.
void Show(Object& view, const Ref<Object>& parent) {
  // A parent that is not itself a stack leaves this null, and the view is then just the parent's
  // last child. Without a parent the main stack is used and must exist.
  const Ref<ui::UIStack> stack = parent ? parent->Get<ui::UIStack>() : Container::Instance()->MainUIStack();
  view.SetParent(parent ? parent : Ref<Object>(stack->GetObject()));
  view.SetAsLastSibling();
  view.SetActive(true);
  if (stack) stack->DrawOverPanels(view);
}

void Hide(Object& view) {
  view.SetActive(false);
  // Detached, so that the view is not destroyed together with the parent that it was last shown
  // on.
  view.SetParent({});
}

Task<bool> Ask(OkCancelPanel::Config config) {
  return Container::Instance()->MainUIStack()->PushAsync<OkCancelPanel::Config, bool>("OkCancelPanel",
                                                                                      std::move(config), false);
}

}  // namespace

void BaseGlobalPrompt::Describe(Fields<BaseGlobalPrompt>& f) {
  // The template's names differ from the members' because `loadingView` and `msgView` hold the
  // live views.
  f.Add(FIELD_AS(loadingViewTemplate, "loadingView"));
  f.Add(FIELD_AS(msgViewTemplate, "msgView"));
  f.Add(FIELD(kickOutOkBtnKey), LocalizationKeyAttribute{});
}

void BaseGlobalPrompt::ShowMsg(const std::string& msg, float delay, Ref<Object> parent) {
  if (!msgView) msgView = CreateMsgView();
  Show(*msgView, parent);
  const Ref<Text> label = msgView->GetInChildren<Text>();
  label->SetText(msg);
  // Cuts a message that is still showing short. Otherwise the end of its tween would hide the new
  // one.
  msgTween.Kill();
  msgTween = PlayMsgViewTween(label->GetObject().Parent(), delay).OnComplete([view = msgView] {
    if (view) Hide(*view);
  });
}

void BaseGlobalPrompt::ShowExceptionMsg(const std::exception_ptr& error, Ref<Object> parent) {
  ShowMsg(GetExceptionMsg(error), kToastSeconds, std::move(parent));
}

void BaseGlobalPrompt::ShowLoading(Ref<Object> parent, bool show) {
  // Calls are not counted: a single call to hide ends the overlay, however many have asked for it.
  if (!show) {
    if (loadingView) Hide(*loadingView);
    return;
  }
  // Must be read before `Show`, which activates the view. An overlay that is already up is not
  // faded in again, or a second call would make it vanish for a moment.
  const bool wasShowing = loadingView && loadingView->IsActive();
  if (!loadingView) loadingView = CreateLoadingView();
  Show(*loadingView, parent);
  const Ref<CanvasGroup> group = loadingView->Get<CanvasGroup>();
  if (wasShowing || !group) return;
  KillTweens(group);
  group->SetAlpha(0);
  // Invisible for the first 0.25 seconds and full after 0.45. Unscaled time keeps it running while
  // the game's time stands still.
  TweenAlpha(group, 1, kOverlayFadeSeconds).SetDelay(kOverlayDelay).SetUnscaled();
}

Task<bool> BaseGlobalPrompt::ShowOkPanelAsync(std::string title, std::string content, std::string okBtnTextKey) {
  return Ask({.title = std::move(title),
              .content = std::move(content),
              .okBtnTextKey = okBtnTextKey.empty() ? kickOutOkBtnKey : okBtnTextKey,
              .isCancelBtnVisible = false,
              .isCloseBtnVisible = false});
}

Task<bool> BaseGlobalPrompt::ShowOkCancelPanelAsync(std::string title, std::string content) {
  return Ask({.title = std::move(title), .content = std::move(content)});
}

void BaseGlobalPrompt::DestroyViews() {
  msgTween.Kill();
  // Goes through pointers so that the members themselves are cleared, and a later showing creates
  // new views.
  for (Ref<Object>* view : {&loadingView, &msgView}) {
    if (*view) (*view)->Destroy();
    *view = {};
  }
}

Ref<Object> BaseGlobalPrompt::CreateLoadingView() { return Instantiate(loadingViewTemplate); }

Ref<Object> BaseGlobalPrompt::CreateMsgView() { return Instantiate(msgViewTemplate); }

Tween BaseGlobalPrompt::PlayMsgViewTween(const Ref<Object>& box, float delay) {
  box->SetLocalScale(0);
  // The delay counts only the time at full size: with a delay of 2, the message takes 0.5 + 2 +
  // 0.5 = 3 seconds in all.
  return Sequence()
      .Append(TweenScale(box, 1.0f, kToastPopSeconds).SetEase(Ease::OutBack))
      .AppendInterval(delay)
      .Append(TweenScale(box, 0.0f, kToastPopSeconds).SetEase(Ease::InBack))
      .SetUnscaled();
}

void GlobalPrompt::Describe(Fields<GlobalPrompt>& f) {
  f.Base<BaseGlobalPrompt>();
  f.Add(FIELD(defaultExceptionMsg));
  f.Add(FIELD(wrongPasswordMsg));
}

std::string GlobalPrompt::GetExceptionMsg(const std::exception_ptr& error) {
  // The error's own text goes only to the log. The player gets one of two localized messages,
  // whose fields hold keys and not texts.
  LogError("{}", ErrorMessage(error));
  const bool wrongPassword = platform::HasErrorCode(error, realtime::ErrorCode::WrongPassword);
  return services::Tr(wrongPassword ? wrongPasswordMsg : defaultExceptionMsg);
}

}  // namespace zembrel::social
