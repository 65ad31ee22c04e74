#pragma once

#include "engine/scene/component.h"

namespace zembrel {
class Image;
}

// Two animations that the clan chat and the friend chat share.
namespace zembrel::social {

// For a life that arrives. Does nothing if the picture has gone.
void PlayHeartBeatAnim(const Ref<Image>& heart);

// Shrinks a row of a column towards its outer edge (the left for a received message) while the rows below move up
// into the gap. The caller removes the row afterwards.
Task<> PlayAskLifeDisappearAnim(Ref<Object> item, bool isReceive);

}  // namespace zembrel::social
