/*
 * Shows a panel whose groups of parts pop in one after another, while its close button stays
 * disabled. Entering starts the sequence without waiting for it, and leaving drops the button's
 * subscription.
 */
#include "shell/information_panel.h"

#include "engine/canvas/button.h"
#include "shell/animation/tween_animations.h"

namespace zembrel::shell {
namespace {

constexpr float kPopScale = 1.2f;
constexpr float kPopSeconds = 0.2f;
constexpr int kMillisecondsBetweenGroups = 150;

}  // namespace

ZEMBREL_COMPONENT(InformationPanel);

void InformationPanel::Describe(Fields<InformationPanel>& f) {
  f.Base<UIPanel>().Add(FIELD(closeBtn)).Add(FIELD(groups));
}

Task<> InformationPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  closing = closeBtn->onClick.Subscribe([this] { Close(); });
  DoInformationAnim(ExitToken()).Forget();
  return {};
}

Task<> InformationPanel::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  closing.Dispose();
  return {};
}

Task<> InformationPanel::DoInformationAnim(CancellationToken token) {
  closeBtn->SetInteractable(false);
  // All parts are hidden before the first pops, or later groups would stand in full view until
  // their turn.
  for (const AnimationTransform& group : groups) {
    for (const Ref<Object>& part : group.transforms) part->SetLocalScale(0);
  }
  for (const AnimationTransform& group : groups) {
    for (const Ref<Object>& part : group.transforms) {
      PlayPopupAnimation(part, kPopScale, kPopSeconds, kPopSeconds, token).Forget();
    }
    // Shorter than one pop, so groups overlap. Three groups start at 0, 150 and 300 ms, and the
    // button comes alive after about 450 ms.
    co_await DelayMs(kMillisecondsBetweenGroups, token);
  }
  closeBtn->SetInteractable(true);
}

}  // namespace zembrel::shell
