#pragma once

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/scene/object_tweens.h"

// Tweens of what is drawn. Their target is the component, not its object.
namespace zembrel {

Tween TweenColor(const Ref<Graphic>& graphic, Color to, float seconds);
Tween TweenAlpha(const Ref<Graphic>& graphic, float to, float seconds);
Tween TweenAlpha(const Ref<CanvasGroup>& group, float to, float seconds);
Tween TweenFillAmount(const Ref<Image>& image, float to, float seconds);

}  // namespace zembrel
