#pragma once

#include <functional>
#include <vector>

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class Image;
}

// The animations that several lists share.
namespace zembrel::social {

struct RowFlight {
  float distance = 0;
  float seconds = 0;
  // From one row's start to the next one's.
  float intervalSeconds = 0;
  std::function<float(float)> ease;
};

// Moves the rows to the right at once, and slides them back one after another. Gives their tweens in that order.
std::vector<Tween> FlyRowsIn(const std::vector<Ref<Object>>& rows, const RowFlight& flight);

// For a life that arrives. Does nothing if the picture has gone.
void PlayHeartBeatAnim(const Ref<Image>& heart);

// Shrinks a row of a column towards its outer edge (the left for a received message) while the rows below move up
// into the gap. The caller removes the row afterwards.
Task<> PlayAskLifeDisappearAnim(Ref<Object> item, bool isReceive);

}  // namespace zembrel::social
