#pragma once

#include <optional>

#include "engine/async/ref.h"
#include "engine/mesh/lighting.h"

namespace zembrel {
class Object;
}

namespace zembrel::services {

// The host's music and effects, which a game's own sound switches turn while it runs. `FollowSettings` sets them back
// to what the player's settings say, which a game may have changed too. The host's audio manager is one.
class IHostVolumes {
 public:
  virtual ~IHostVolumes() = default;
  virtual void FollowSettings() = 0;
};

// What a game asks of the host for its visit; what it leaves unset stays as the host has it.
struct HostWants {
  std::optional<Ambient> ambient;
  std::optional<bool> multiTouch;
  std::optional<int> frameRate;
};

// One visit's hold on the host: its ambient light, touch, frame rate, time scale, volumes and camera. `Take` notes each
// as it is and sets what the game wants; `HideCamera` hides the host's camera once the game has built its own.
// `GiveBack` restores all of them in the reverse order, whatever the game did to them meanwhile, and does nothing when
// nothing is held, so a failed start and the exit may both call it.
class HostTakeover {
 public:
  void Take(const HostWants& wants);
  void HideCamera();
  void GiveBack();
  bool Held() const { return saved.has_value(); }

 private:
  struct Saved {
    Ambient ambient;
    bool multiTouch = true;
    int frameRate = 0;
    float timeScale = 1;
    float listenerVolume = 1;
    Ref<Object> camera;
  };
  std::optional<Saved> saved;
};

}  // namespace zembrel::services
