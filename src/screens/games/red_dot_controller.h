#pragma once

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel::screens {

// Draws the other-games page's red dots, and says when they are due again.
//
// Fields: bottomUI (the control that leads to the page), redDotSprite.
class CrossPromotePageRedDotController : public Component {
 public:
  static void Describe(Fields<CrossPromotePageRedDotController>& f);

  // True the first time that it is asked on each local day.
  static bool TakeNewDay();

  // `inset` is how far inside the target's top right corner the dot lies.
  void ShowRedDotOn(Object& target, float inset) const;
  static void HideRedDotFor(const Object& target);

  // Both take effect after a moment. A hide that is asked for with a show comes after it.
  Task<> ShowRedDotOnBottomUI();
  Task<> HideRedDotForBottomUI();

 private:
  Ref<Object> bottomUI;
  Sprite redDotSprite;
};

}  // namespace zembrel::screens
