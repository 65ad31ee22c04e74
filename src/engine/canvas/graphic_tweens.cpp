/*
 * Builds tweens out of a getter and a setter of a component. Values go through the component's own
 * setters, so a running tween marks things changed just as a direct call would. Each lambda holds
 * its own `Ref` to the target.
 */
#include "engine/canvas/graphic_tweens.h"

namespace zembrel {
namespace {

template <class T>
Tween Fade(const Ref<T>& target, float to, float seconds) {
  const auto get = [target] { return target->Alpha(); };
  const auto set = [target](float value) { target->SetAlpha(value); };
  return TweenProperty(target, channel::kAlpha, get, set, to, seconds);
}

}  // namespace

Tween TweenColor(const Ref<Graphic>& graphic, Color to, float seconds) {
  const auto get = [graphic] { return graphic->GetColor(); };
  const auto set = [graphic](Color value) { graphic->SetColor(value); };
  // A colour carries its alpha with it, so this names both channels, where a fade names only
  // `kAlpha`.
  return TweenProperty(graphic, channel::kRgb | channel::kAlpha, get, set, to, seconds);
}

Tween TweenAlpha(const Ref<Graphic>& graphic, float to, float seconds) { return Fade(graphic, to, seconds); }

Tween TweenAlpha(const Ref<CanvasGroup>& group, float to, float seconds) { return Fade(group, to, seconds); }

Tween TweenFillAmount(const Ref<Image>& image, float to, float seconds) {
  const auto get = [image] { return image->FillAmount(); };
  // The setter clamps to 0..1: a step that overshoots to 1.1 is stored as 1.
  const auto set = [image](float value) { image->SetFillAmount(value); };
  return TweenProperty(image, channel::kValue, get, set, to, seconds);
}

}  // namespace zembrel
