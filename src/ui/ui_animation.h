#pragma once

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class Image;
}

namespace zembrel::ui {

// Scale pops and fades that many panels share.
class UIAnimation : public Component {
 public:
  // To `ratio` and back to 1, each in `duration` of unscaled time. Answers the first half.
  static Tween DoPanelEnterAnimation(Ref<Object> transform, float duration, float ratio);
  static void DoButtonClickedAnimation(Ref<Object> transform, float duration, float ratio);
  // Lowers the alpha of the object's canvas group every second frame, until none is left.
  static Task<> DoPanelExitAnimation(Ref<Object> transform, float fadePerFrame);
  static Task<> DoBlackFadeIn(Ref<Image> image, float duration);
  // Switches the object on and grows it from nothing to `peak` in 0.2 s of game time, then settles it at 1 in 0.1 s.
  static Tween PopIn(const Ref<Object>& object, float peak);
};

// Pops the panel on its object each time that enters.
class PanelAnimation : public UIAnimation {
  void OnCreate() override;
};

// Turns its object. Field: rotateSpeed (degrees a second, anticlockwise).
class RotateItem : public Component {
 public:
  static void Describe(Fields<RotateItem>& f) { f.Add(FIELD(rotateSpeed)); }

 private:
  void OnUpdate() override;

  float rotateSpeed = 0;
};

// Each time it is switched on: after `startTime`, grows `flashImage` from nothing in `duration`, then hides it.
class FlashLightController : public Component {
 public:
  static void Describe(Fields<FlashLightController>& f);

 private:
  void OnEnable() override { Flash(RunningToken()).Forget(); }
  Task<> Flash(CancellationToken token);
  void Hide();

  float startTime = 0;
  float duration = 0;
  Ref<Object> flashImage;
};

}  // namespace zembrel::ui
