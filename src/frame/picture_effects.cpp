/*
 * Sets tone and outline effects on the picture components an object has, and wraps a texture in a
 * sprite; objects and textures are dereferenced unchecked, so callers must pass real ones.
 */
#include "frame/picture_effects.h"

#include "engine/assets/texture.h"
#include "engine/canvas/image.h"
#include "engine/scene/object.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel::frame {

void ChangeHSV(const Ref<Object>& target, float hue, float saturation, float value) {
  const ImageEffect tone{.hue = hue, .saturation = saturation, .value = value};
  if (const Ref<SpriteRenderer> sprite = target->Get<SpriteRenderer>()) sprite->SetEffect(tone);
  if (const Ref<Image> image = target->Get<Image>()) image->SetEffect(tone);
}

void SetOutline2D(const Ref<Object>& target, Color color, float width) {
  if (const Ref<SpriteRenderer> sprite = target->Get<SpriteRenderer>()) {
    // The effect is built with just its outline members, so an earlier tone shift falls back to
    // the defaults.
    sprite->SetEffect({.outlineWidth = width, .outlineColor = color});
  }
}

Sprite Texture2D_To_Sprite(const std::shared_ptr<const Texture>& texture) {
  return Sprite("", texture, {0, 0, texture->Width(), texture->Height()});
}

}  // namespace zembrel::frame
