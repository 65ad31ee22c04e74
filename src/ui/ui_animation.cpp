/*
 * Runs small scale, fade and turn effects for panels. The static helpers start a tween or a frame
 * loop on the object they are given and keep no state. The components trigger themselves: by the
 * panel's begin-enter event, in each update, or on being switched on.
 */
#include "ui/ui_animation.h"

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/scene/object_tweens.h"
#include "ui/ui_panel.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(UIAnimation);

Tween UIAnimation::DoPanelEnterAnimation(Ref<Object> transform, float duration, float ratio) {
  return TweenScale(transform, ratio, duration).SetUnscaled().OnComplete([transform, duration] {
    TweenScale(transform, 1.0f, duration).SetUnscaled();
  });
}

void UIAnimation::DoButtonClickedAnimation(Ref<Object> transform, float duration, float ratio) {
  DoPanelEnterAnimation(std::move(transform), duration, ratio);
}

Task<> UIAnimation::DoPanelExitAnimation(Ref<Object> transform, float fadePerFrame) {
  const Ref<CanvasGroup> group = transform->GetOrAdd<CanvasGroup>();
  // `fadePerFrame` must be above 0, or a visible group never gets to the end. From alpha 1, a
  // value of 0.25 takes four steps and so eight frames, the last wait included.
  while (group->Alpha() > 0) {
    group->SetAlpha(group->Alpha() - fadePerFrame);
    co_await DelayFrames(2);
  }
}

Task<> UIAnimation::DoBlackFadeIn(Ref<Image> image, float duration) {
  // The image itself turns transparent, so what fades in is whatever lies behind it.
  return TweenColor(image, Color::Clear(), duration).AsTask();
}

Tween UIAnimation::PopIn(const Ref<Object>& object, float peak) {
  constexpr float kGrowSeconds = 0.2f;
  constexpr float kSettleSeconds = 0.1f;
  object->SetActive(true);
  object->SetLocalScale(0);
  return Sequence().Append(TweenScale(object, peak, kGrowSeconds)).Append(TweenScale(object, 1, kSettleSeconds));
}

ZEMBREL_COMPONENT(PanelAnimation);

void PanelAnimation::OnCreate() {
  constexpr float kSeconds = 0.1f;
  constexpr float kRatio = 1.05f;
  Get<UIPanel>()->OnBeginEnter().Subscribe(this, [this] { DoPanelEnterAnimation(GetObject(), kSeconds, kRatio); });
}

ZEMBREL_COMPONENT(RotateItem);

void RotateItem::OnUpdate() {
  Vec3 rotation = GetObject().LocalRotation();
  // The wrap keeps the angle small, so that adding to it stays precise: 350 plus 18 becomes 8. A
  // negative sum keeps its sign.
  rotation.z = std::fmod(rotation.z + rotateSpeed * Time::Delta(), 360.0f);
  GetObject().SetLocalRotation(rotation);
}

ZEMBREL_COMPONENT(FlashLightController);

void FlashLightController::Describe(Fields<FlashLightController>& f) {
  f.Add(FIELD(startTime)).Add(FIELD(duration)).Add(FIELD(flashImage));
}

Task<> FlashLightController::Flash(CancellationToken token) {
  Hide();
  co_await Delay(startTime, token);
  flashImage->SetActive(true);
  co_await TweenScale(flashImage, 1.0f, duration).KillOn(token);
  // A cancelled run leaves the image as it is; the next run hides it before its delay.
  if (!token.IsCancelled()) Hide();
}

void FlashLightController::Hide() {
  flashImage->SetActive(false);
  flashImage->SetLocalScale(0);
}

}  // namespace zembrel::ui
