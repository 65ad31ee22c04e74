#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "minigames/droviq/events.h"

namespace zembrel {
class Camera;
class ParticleSystem;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

class DroviqGamePlayConfig;

// Hands one finger on the screen to the play field's pick rule: what lies under it as it presses and moves, and as it
// lifts, as the engine's pickers found it. Touches that land on the interface are ignored. The game's visit has
// multi-touch off (`MiniGame_Droviq::Wants`).
class InputManager : public Component {
 public:
  static void Describe(Fields<InputManager>& f);

 private:
  void OnUpdate() override;
  // What the finger is over: none when it is on the interface, a null object when it is over nothing of the pile.
  std::optional<Ref<Object>> UnderFinger(int pointer) const;

  // The layers of the pile's items.
  int _layerMask = ~0;
};

// The effect camera's orthographic size for a screen of that height: one world unit to a screen unit.
float EffectCameraSize(float screenHeight);

// Measures, once an entry, where the play zone lies in the world and how large an item in a slot is, from anchors
// that the in-level canvas lays out over the field. It also fits the screen-wide effect layer to the screen and
// moves the top bar below the screen's safe-area border.
class GameZoneManager : public Component {
 public:
  static void Describe(Fields<GameZoneManager>& f);

  Task<> Init();

  float cameraBaseDistance = 0;
  // The anchors of the bar's slots, in slot order; the first sizes an item in a slot.
  std::vector<Ref<Object>> _itemAnchors;
  Vec3 gameZoneBottomLeft{0};
  Vec3 gameZoneTopRight{0};

 private:
  Ref<Object> _runtimeCanvas;
  Ref<Camera> _camera;
  Ref<Object> anchorUp, anchorDown, anchorLeft, anchorRight;
  // The screen-wide effect layer, drawn by the camera "EffectCamera".
  Ref<ParticleSystem> _particleSystem;
  Ref<Camera> effectCamera;
  // The distance before the camera at which the in-level canvas, and so the slot bar, stands during play.
  float barDistance = 6;
};

}  // namespace zembrel::minigames::droviq
