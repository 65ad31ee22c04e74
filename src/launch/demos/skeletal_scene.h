#pragma once

#include <memory>

#include "engine/async/subscription.h"
#include "engine/scene/component.h"

namespace zembrel::launch {

// `--scene skeletal`: the city game's load check of skeletons. It signs the player in, fetches the city's bundle as
// the host would, and opens the check's scene from it, whose buttons fill the map and clear it again.
class SkeletalScene : public Component {
 private:
  void OnFirstFrame() override { Start().Forget(); }
  Task<> Start();

  std::shared_ptr<const Subscription> bundle;
};

}  // namespace zembrel::launch
