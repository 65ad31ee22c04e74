#pragma once

#include <memory>

#include "engine/async/subscription.h"
#include "engine/scene/component.h"

namespace zembrel::services {
class LocalizationDictionary;
}

namespace zembrel::launch {

// `--scene spindrel`: the tower game as a scene of its own, without the host's home. It signs the player in, loads
// the texts of the device's language, downloads the game's bundle as the host would and starts the game through
// its own start-up component. The game runs until the window closes, which keeps the player's progress.
//
// Fields: dictionary (the texts).
class SpindrelScene : public Component {
 public:
  static void Describe(Fields<SpindrelScene>& f);

 private:
  void OnFirstFrame() override { Start().Forget(); }
  Task<> Start();

  Ref<services::LocalizationDictionary> dictionary;
  std::shared_ptr<const Subscription> bundle;
};

}  // namespace zembrel::launch
