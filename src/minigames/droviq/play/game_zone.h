#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "minigames/droviq/events.h"

namespace zembrel {
class Camera;
}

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

// Measures, once an entry, where the play zone lies in the world and how large an item in a slot is, from anchors
// that the in-level canvas lays out over the field.
class GameZoneManager : public Component {
 public:
  static void Describe(Fields<GameZoneManager>& f);

  Task<> Init();

  float cameraBaseDistance = 0;
  Vec3 gameZoneBottomLeft{0};
  Vec3 gameZoneTopRight{0};

 private:
  std::vector<Ref<Object>> _itemAnchors;
  Ref<Object> anchorUp, anchorDown, anchorLeft, anchorRight;
};

}  // namespace zembrel::minigames::droviq
