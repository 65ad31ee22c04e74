#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/scene/scene.h"
#include "ui/default_animation.h"
#include "ui/transition.h"

namespace zembrel {
class AudioSource;
class Button;
}  // namespace zembrel

namespace zembrel::ui {

class UIStack;

// A panel that takes an argument of exactly this type, after `OnCreate` and before it enters.
template <class T>
class IParameterReceiver {
 public:
  virtual ~IParameterReceiver() = default;
  virtual void InputParameter(T arg) = 0;
};

// A panel that answers whoever opened it. The value is read once, when its exit has ended.
template <class T>
class IReturnValueProvider {
 public:
  virtual ~IReturnValueProvider() = default;
  virtual T GetReturnValue() const = 0;
};

// Marks the button that the back key presses, such as a pop-up's close button, while its panel is on top. Of several
// that a tap would reach, the last in the panel's tree counts, which is the one drawn over the others: the close button
// of a pop-up shown inside the panel before the panel's own.
class BackKey : public Component {
 public:
  static void Describe(Fields<BackKey>& f) {}
  // Whether Escape, or a phone's back key, went down in this frame.
  static bool WentDown();
  // Clicks the last marked button in `root`'s tree that a tap would press now; false when there is none.
  static bool PressIn(const Object& root);

 protected:
  // Clicks the marked button if it takes input now, and says whether it did. A marked toggle is clicked only while it
  // is on, so the key closes what it shows and never opens it. A button of another kind than `Button` marks itself
  // with a derived key that knows how to press it.
  virtual bool Press();
};

// The base of every screen and pop-up; it sits on the root of the panel's template. Its order is `OnCreate`,
// `InputParameter`, `OnEnter`, `OnFirstFrame`. It is on the stack only from the end of `OnEnter` to the start of
// `OnExit`, and the stack waits for whatever those await: `OnEnter` must not wait for another panel's answer.
//
//   <UIPanel>
//     <bindingTransitions triggerBtn="Gear" destPanelName="SettingsPanel" disableUnderPanel="false"/>
//   </UIPanel>
//   <Button name="Close" onClick="Close"/>
class UIPanel : public Component {
 public:
  struct BindingTransition : Transition {
    static void Describe(Fields<BindingTransition>& f);
    Ref<Button> triggerBtn;
  };

  struct BindingBtnSoundEffect {
    static void Describe(Fields<BindingBtnSoundEffect>& f);
    Ref<Button> btn;
    AudioClip audioClip;
  };

  // Moves the chosen edges of its target inside the screen's safe area.
  struct NotchAdapter {
    static void Describe(Fields<NotchAdapter>& f);
    Ref<Object> target;
    bool adjustTopOffset = false;
    bool adjustBottomOffset = false;
    bool adjustLeftOffset = false;
    bool adjustRightOffset = false;
  };

  static void Describe(Fields<UIPanel>& f);

  // The stack that pushed this panel; empty before that.
  const Ref<UIStack>& UiStack() const { return uiStack; }
  // The nearest panel below this one among the stack's children, active or not.
  Ref<UIPanel> UnderPanel() const;
  // Pops the stack's top panel, whichever that is.
  void Close();
  // What the back key (Escape, or a phone's back key) does while this panel is on top: it presses the last of its
  // buttons marked with `BackKey` that a tap would press now, or else closes a pop-up that a tap on its mask, or beside
  // it, closes, if a tap would reach it. False when it did neither.
  bool PressBack();
  void PlayAudioClip(const AudioClip& audioClip);

  Observable<> OnBeginEnter() const { return beginEnter; }
  Observable<> OnEndEnter() const { return endEnter; }
  Observable<> OnBeginExit() const { return beginExit; }
  Observable<> OnEndExit() const { return endExit; }
  Observable<Ref<UIPanel>> OnBeginEnterBackground() const { return beginEnterBackground; }
  Observable<Ref<UIPanel>> OnEndEnterBackground() const { return endEnterBackground; }
  Observable<Ref<UIPanel>> OnBeginEnterForeground() const { return beginEnterForeground; }
  Observable<Ref<UIPanel>> OnEndEnterForeground() const { return endEnterForeground; }
  // Cancelled when the panel begins to exit or is destroyed.
  CancellationToken ExitToken() const { return exiting.Token(); }

  // The stack's four steps.
  Task<> Enter(CancellationToken token = {});
  Task<> Exit(CancellationToken token = {});
  Task<> EnterBackground(Ref<UIPanel> pushPanel, CancellationToken token = {});
  Task<> EnterForeground(Ref<UIPanel> popPanel, CancellationToken token = {});

  // A panel that is no receiver of T drops the argument.
  template <class T>
  void TransferParameter(T arg) {
    if (auto* receiver = dynamic_cast<IParameterReceiver<T>*>(this)) receiver->InputParameter(std::move(arg));
  }

  // Completes inside the next end-of-exit event.
  template <class T>
  Task<T> ReturnValue(CancellationToken token = {}) {
    co_await endExit.Next(token);
    const auto* provider = dynamic_cast<const IReturnValueProvider<T>*>(this);
    if (!provider) throw InvalidOperation("Need implement IReturnValueProvider!");
    co_return provider->GetReturnValue();
  }

 protected:
  // An override calls this first.
  void OnCreate() override;
  // For a pop-up that a tap beside it closes, as a menu does: the back key closes it too.
  void SetClosesOnTapBeside(bool value) { closesOnMaskTap = value; }
  // These two play the animator's "panel_enter" and "panel_exit" triggers, if it has them.
  virtual Task<> OnEnter(CancellationToken token);
  virtual Task<> OnExit(CancellationToken token);
  virtual Task<> OnEnterBackground(Ref<UIPanel> pushPanel, CancellationToken token) { return {}; }
  virtual Task<> OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) { return {}; }
  virtual Ref<AudioSource> CreateAudioSource();

 private:
  friend class UIStack;
  friend class PopupMask;

  using DefaultTween = void (DefaultAnimation::*)(Ref<UIPanel>, DefaultAnimation::Callback);

  void AdaptNotch(int direction);
  Task<> PlayAnimation(const std::string& trigger, DefaultTween tween, CompletionSource<>* done,
                       CancellationToken token);
  void OnEnterAnimFinish() { enterTask.SetResult(); }
  void OnExitAnimFinish() { exitTask.SetResult(); }

  std::vector<BindingTransition> bindingTransitions;
  std::vector<BindingBtnSoundEffect> bindingBtnSoundEffects;
  std::vector<NotchAdapter> notchAdapters;
  bool resetNotchOnExit = false;
  bool closesOnMaskTap = false;

  Ref<UIStack> uiStack;
  Ref<AudioSource> audioSource;
  CompletionSource<> enterTask;
  CompletionSource<> exitTask;
  CancellationSource exiting = CancellationSource::Linked(DestroyToken());
  Subject<> beginEnter;
  Subject<> endEnter;
  Subject<> beginExit;
  Subject<> endExit;
  Subject<Ref<UIPanel>> beginEnterBackground;
  Subject<Ref<UIPanel>> endEnterBackground;
  Subject<Ref<UIPanel>> beginEnterForeground;
  Subject<Ref<UIPanel>> endEnterForeground;
};

}  // namespace zembrel::ui
