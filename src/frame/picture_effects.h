#pragma once

#include <memory>

#include "engine/assets/sprite.h"
#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {
class Object;
class Texture;
}  // namespace zembrel

// The two effects that older screens put on a picture: a shift of its hue, saturation and value, and an outline. Each
// call gives the picture a new effect of its kind, which replaces whatever effect it had.
namespace zembrel::frame {

// The hue turns by `hue` degrees, and saturation and value are scaled by theirs; (0, 1, 1) draws the picture as it
// is. On the object's sprite renderer and on its image, whichever it has (both when it has both).
void ChangeHSV(const Ref<Object>& target, float hue = 0, float saturation = 1, float value = 1);
inline void SetHSV(const Ref<Object>& target, float hue, float saturation = 1, float value = 1) {
  ChangeHSV(target, hue, saturation, value);
}
// An outline `width` texels wide around the opaque part of the object's sprite renderer, over its transparent
// margin. An object without a sprite renderer is left alone.
void SetOutline2D(const Ref<Object>& target, Color color, float width);

// A sprite over the whole texture.
Sprite Texture2D_To_Sprite(const std::shared_ptr<const Texture>& texture);

}  // namespace zembrel::frame
