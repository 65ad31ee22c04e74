#pragma once

#include "engine/scene/component.h"

namespace zembrel {
class Image;
}  // namespace zembrel

namespace zembrel::minigames {

// The three-star meter of a game's top bar, fed the share of the level's time left (`StarFills`): the third star
// empties first. Each star shows its fill to the nearest unit of its width, so that a top bar that sets the meter
// every frame has the canvas drawn again only when a star visibly changes.
//
// Fields: star1, star2, star3 (images with a fill amount).
class StarController : public Component {
 public:
  static void Describe(Fields<StarController>& f);

  float Value() const { return _value; }
  void SetValue(float value);

 private:
  Ref<Image> star1, star2, star3;
  float _value = 0;
};

}  // namespace zembrel::minigames
