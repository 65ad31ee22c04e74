#pragma once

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

// Turns one finger on the screen into the game's touch events: the item under it as it moves, and as it lifts.
// Touches that land on the interface are ignored. Multi-touch is off while it lives.
class InputManager : public Component {
 public:
  static void Describe(Fields<InputManager>& f);
  void Clear();

 private:
  void OnFirstFrame() override;
  void OnUpdate() override;
  void OnDestroy() override;
  Ref<Object> PickAt(Vec2 screenPoint) const;
  void Touch(Vec2 point);
  void End(Vec2 point);

  int _layerMask = ~0;
  Ref<Camera> _camera;
  bool _isMultiTouchEnabled = true;
  bool _isTouched = false;
  bool restored = false;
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
