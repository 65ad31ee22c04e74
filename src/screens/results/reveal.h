#pragma once

#include "engine/scene/object.h"
#include "shell/animation/stepped_animations.h"

namespace zembrel::screens {

// Switches the object on and fades it in.
inline void FadeIn(const Ref<Object>& object, float seconds) {
  object->SetActive(true);
  shell::AllUiFromClearToOriginColor(object, seconds);
}

}  // namespace zembrel::screens
