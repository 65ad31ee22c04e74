/*
 * Runs one panel's life on a stack: it wires the buttons, takes the panel through entering,
 * leaving, going under and coming back, and answers the back key. Each of those four steps emits
 * its begin event, awaits a virtual hook and then emits its end event, so a hook that throws
 * leaves the end event out. The default enter and exit hooks share `PlayAnimation`, which waits on
 * a completion source that a finish method or the stack's default animation sets. `uiStack` is set
 * by the stack during the push, after `OnCreate`.
 */
#include "ui/ui_panel.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/canvas/animator.h"
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/input.h"
#include "engine/canvas/toggle.h"
#include "engine/view/pickers.h"
#include "ui/settings.h"
#include "ui/ui_stack.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(UIPanel);
ZEMBREL_COMPONENT(BackKey);

void UIPanel::BindingTransition::Describe(Fields<BindingTransition>& f) { f.Base<Transition>().Add(FIELD(triggerBtn)); }

void UIPanel::BindingBtnSoundEffect::Describe(Fields<BindingBtnSoundEffect>& f) {
  f.Add(FIELD(btn)).Add(FIELD(audioClip));
}

void UIPanel::NotchAdapter::Describe(Fields<NotchAdapter>& f) {
  f.Add(FIELD(target))
      .Add(FIELD(adjustTopOffset))
      .Add(FIELD(adjustBottomOffset))
      .Add(FIELD(adjustLeftOffset))
      .Add(FIELD(adjustRightOffset));
}

void UIPanel::Describe(Fields<UIPanel>& f) {
  f.Add(FIELD(bindingTransitions))
      .Add(FIELD(bindingBtnSoundEffects))
      .Add(FIELD(notchAdapters))
      .Add(FIELD(resetNotchOnExit))
      .Method("Close", &UIPanel::Close)
      .Method("OnEnterAnimFinish", &UIPanel::OnEnterAnimFinish)
      .Method("OnExitAnimFinish", &UIPanel::OnExitAnimFinish);
}

void UIPanel::OnCreate() {
  for (const BindingTransition& binding : bindingTransitions) {
    // The handler keeps a reference into the vector, so `bindingTransitions` must not grow or
    // shrink after this. `uiStack` is read at the click, since it is still empty here.
    binding.triggerBtn->onClick.Subscribe(this, [this, &binding] { return uiStack->DoTransition(binding); });
  }
  for (const BindingBtnSoundEffect& binding : bindingBtnSoundEffects) {
    binding.btn->onClick.Subscribe(this, [this, &binding] { PlayAudioClip(binding.audioClip); });
  }
}

Ref<UIPanel> UIPanel::UnderPanel() const {
  const Ref<Object> parent = GetObject().Parent();
  // Siblings that hold no panel, such as a mask, are stepped over: from index 2, with a mask at 1
  // and a panel at 0, the answer is the one at 0.
  for (int index = GetObject().SiblingIndex() - 1; parent && index >= 0; --index) {
    if (const Ref<UIPanel> panel = parent->Child(index)->Get<UIPanel>()) return panel;
  }
  return nullptr;
}

void UIPanel::Close() {
  if (uiStack) uiStack->Pop().Forget();
}

namespace {

// Escape on a computer, and a phone's back key.
constexpr std::array<std::string_view, 2> kBackKeys = {"escape", "ac back"};

// Whether a tap at the middle of `target` would reach it, or `also`: nothing drawn over it, such as a loading cover or
// a pop-up that the panel shows inside itself, takes the tap first.
bool TapReaches(const Object& target, const Object* also = nullptr) {
  // Only the middle point is tested, so a cover that overlaps just an edge does not block the
  // target.
  const std::optional<Pick> pick = Shared<Pickers>().PickAt(ScreenRect(target).Center());
  if (!pick || !pick->object) return false;
  return pick->object->IsInside(target) || (also && pick->object->IsInside(*also));
}

}  // namespace

bool BackKey::WentDown() {
  const Input* input = FindShared<Input>();
  return input && std::ranges::any_of(kBackKeys, [&](std::string_view key) { return input->WasKeyPressed(key); });
}

bool BackKey::PressIn(const Object& root) {
  const std::vector<Ref<BackKey>> marked = root.GetAllInChildren<BackKey>();
  // A key that cannot be reached or declines the press hands it on to the one before it. If a tap
  // reaches the first and third of three and the third declines, the first is pressed.
  for (auto key = marked.rbegin(); key != marked.rend(); ++key) {
    if (*key && TapReaches((*key)->GetObject()) && (*key)->Press()) return true;
  }
  return false;
}

bool BackKey::Press() {
  const Ref<Button> button = Get<Button>();
  if (!button || !button->TakesInput()) return false;
  // The key closes what a toggle opened and never opens anything: a marked toggle that is off passes it on.
  if (const Ref<Toggle> toggle = Get<Toggle>(); toggle && !toggle->IsOn()) return false;
  button->Click();
  return true;
}

bool UIPanel::PressBack() {
  if (BackKey::PressIn(GetObject())) return true;
  if (!closesOnMaskTap) return false;
  // What lies under the pop-up's middle where it draws nothing is its mask.
  const Ref<Object> parent = GetObject().Parent();
  // Only the sibling directly below counts as the mask, and only under the name "Mask". Without
  // one, the tap has to land on the panel itself.
  const int index = GetObject().SiblingIndex();
  const Ref<Object> mask = parent && index > 0 ? parent->Child(index - 1) : nullptr;
  if (!TapReaches(GetObject(), mask && mask->Name() == "Mask" ? mask.Get() : nullptr)) return false;
  Close();
  return true;
}

void UIPanel::PlayAudioClip(const AudioClip& audioClip) {
  // Looked up at the first sound and then kept; while none is found, each call looks again.
  if (!audioSource) audioSource = CreateAudioSource();
  if (audioSource && audioSource->IsEnabled()) audioSource->PlayOneShot(audioClip);
}

Ref<AudioSource> UIPanel::CreateAudioSource() {
  // The stack's source comes first, so its panels share one; the panel's own is the fallback.
  return uiStack && uiStack->Get<AudioSource>() ? uiStack->Get<AudioSource>() : Get<AudioSource>();
}

Task<> UIPanel::Enter(CancellationToken token) {
  // `Exit` leaves this source cancelled. A panel that enters again needs a new one before the
  // event goes out, or its listeners would get an `ExitToken` that is already cancelled.
  if (exiting.IsCancelled()) exiting = CancellationSource::Linked(DestroyToken());
  beginEnter.Emit();
  AdaptNotch(1);
  co_await OnEnter(token);
  endEnter.Emit();
}

Task<> UIPanel::Exit(CancellationToken token) {
  // Work bound to `ExitToken` is cancelled before the listeners hear of the exit and before the
  // animation starts.
  exiting.Cancel();
  beginExit.Emit();
  co_await OnExit(token);
  // Undone only after the exit animation, so the layout does not shift during it. `Enter` adds the
  // offsets each time, so without this a panel that enters again is moved in twice.
  if (resetNotchOnExit) AdaptNotch(-1);
  endExit.Emit();
}

Task<> UIPanel::EnterBackground(Ref<UIPanel> pushPanel, CancellationToken token) {
  beginEnterBackground.Emit(pushPanel);
  co_await OnEnterBackground(pushPanel, token);
  endEnterBackground.Emit(pushPanel);
}

Task<> UIPanel::EnterForeground(Ref<UIPanel> popPanel, CancellationToken token) {
  beginEnterForeground.Emit(popPanel);
  co_await OnEnterForeground(popPanel, token);
  endEnterForeground.Emit(popPanel);
}

Task<> UIPanel::OnEnter(CancellationToken token) {
  return PlayAnimation(Shared<Settings>().animatorEnterTriggerName, &DefaultAnimation::PlayEnterAnim, &enterTask,
                       token);
}

Task<> UIPanel::OnExit(CancellationToken token) {
  return PlayAnimation(Shared<Settings>().animatorExitTriggerName, &DefaultAnimation::PlayExitAnim, &exitTask, token);
}

Task<> UIPanel::PlayAnimation(const std::string& trigger, DefaultTween tween, CompletionSource<>* done,
                              CancellationToken token) {
  // Reset before anything starts, so that a finish from the last run cannot complete this one, and
  // one that comes at once still counts.
  done->Reset();
  // An animator that is switched off would never report the end of its clip.
  if (const Ref<Animator> animator = Get<Animator>();
      animator && animator->IsRunning() && animator->HasTrigger(trigger)) {
    // On this path the wait ends through `OnEnterAnimFinish` or `OnExitAnimFinish`, so one of them
    // has to be called for the matching trigger, or the wait lasts until the token is cancelled.
    animator->SetTrigger(trigger);
  } else if (DefaultAnimation* animation = uiStack ? uiStack->GetDefaultAnimation() : nullptr) {
    (animation->*tween)(this, [finished = *done] { finished.SetResult(); });
  } else {
    return {};
  }
  // Cancelling ends the wait only; nothing here stops the animation that was started.
  return WithCancellation(done->GetTask(), std::move(token));
}

void UIPanel::AdaptNotch(int direction) {
  const SafeArea area = uiStack ? uiStack->GetSafeArea().value_or(SafeArea()) : SafeArea();
  for (const NotchAdapter& adapter : notchAdapters) {
    if (!adapter.target) continue;
    const Vec2 low(adapter.adjustLeftOffset ? area.leftOffset : 0, adapter.adjustBottomOffset ? area.bottomOffset : 0);
    const Vec2 high(adapter.adjustRightOffset ? area.rightOffset : 0, adapter.adjustTopOffset ? area.topOffset : 0);
    const auto sign = static_cast<float>(direction);
    // With a left offset of 40 and a top offset of 30, direction 1 adds 40 to the minimum x and
    // takes 30 off the maximum y; -1 reverses both. The area is read anew at each call, so the two
    // cancel out only if it has not changed in between.
    adapter.target->SetOffsets(adapter.target->OffsetMin() + low * sign, adapter.target->OffsetMax() - high * sign);
  }
}

}  // namespace zembrel::ui
