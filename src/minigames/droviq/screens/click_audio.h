#pragma once

#include <string>

#include "engine/scene/component.h"
#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

// Gives the button on its object a click sound of its own in place of the engine's: the effect `audioName`, or the
// effect number `audioIndex` of the sound service when no name is given. It sounds on every click, also one that comes
// less than 0.1 s after the last.
//
// Fields: audioIndex, audioName.
class Droviq_ClickAudio : public Component {
 public:
  static void Describe(Fields<Droviq_ClickAudio>& f);

  int audioIndex = 0;
  std::string audioName;

 private:
  void OnFirstFrame() override;
  void Play() const;
};

}  // namespace zembrel::minigames::droviq
