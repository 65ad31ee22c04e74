/*
 * On its first frame, starts a scale, a turn and a fade on each sprite at or below its object, all
 * lasting the same time.
 */
#include "minigames/pavlune/burst_effect.h"

#include "engine/async/tween.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/scene.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(BurstEffect);

void BurstEffect::Describe(Fields<BurstEffect>& f) {
  f.Add(FIELD(seconds)).Add(FIELD(fromScale)).Add(FIELD(toScale)).Add(FIELD(turn));
}

void BurstEffect::OnFirstFrame() {
  for (const Ref<WorldSprite>& sprite : GetObject().GetAllInChildren<WorldSprite>()) {
    const Ref<Object> object = sprite->GetObject();
    // The sprite's own scale is the base of both ends: at the default factors a scale of 2 grows
    // from 0.6 to 2.6.
    const Vec3 scale = object->LocalScale();
    object->SetLocalScale(scale * fromScale);
    TweenScale(object, scale * toScale, seconds).SetEase(Ease::OutCubic);
    TweenRotation(object, object->LocalRotation() + Vec3(0, 0, turn), seconds);
    const Color start = sprite->GetColor();
    TweenValue(Ref<Mortal>(sprite.Get()), 1.0f, 0.0f, seconds, [sprite, start](float alpha) {
      Color faded = start;
      // Scaling the starting alpha keeps a translucent sprite from flashing up: 0.5 at factor 0.5
      // gives 0.25.
      faded.a = start.a * alpha;
      sprite->SetColor(faded);
    }).SetEase(Ease::InQuad);
  }
}

}  // namespace zembrel::pavlune
