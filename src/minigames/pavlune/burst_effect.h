#pragma once

#include "engine/sprites/world_sprite.h"
#include "minigames/pavlune/scope.h"

namespace zembrel::pavlune {

// A short burst in the world: its sprites grow from `fromScale` to `toScale` and fade out over `seconds`, turning a
// little. The sparks of a triple and of the lightning.
class BurstEffect : public Component {
 public:
  static void Describe(Fields<BurstEffect>& f);

  float seconds = 0.6f;
  float fromScale = 0.3f;
  float toScale = 1.3f;
  float turn = 45;

 private:
  void OnFirstFrame() override;
};

}  // namespace zembrel::pavlune
