#pragma once

#include "engine/canvas/image.h"
#include "engine/scene/scene.h"

namespace zembrel::effects {

// The light behind the score while a combo lasts. Each call ends the one before, whose task is cancelled.
class ComboGlow : public Component {
 public:
  static void Describe(Fields<ComboGlow>& f);

  // Flares up. It goes on pulsing after the task has ended.
  Task<> Show();
  Task<> Hide();
  void HideNow();

 private:
  void Ripple(const Ref<Image>& ripple, float reach);

  Ref<Image> core;
  Ref<Image> innerRipple;
  Ref<Image> outerRipple;
  CancellationSource playing;
};

}  // namespace zembrel::effects
