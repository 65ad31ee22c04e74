#pragma once

#include <optional>
#include <vector>

#include "engine/canvas/pointer.h"
#include "engine/view/camera.h"
#include "minigames/pavlune/game_play.h"

namespace zembrel::pavlune {

class CameraZoom;

// On the level object beside the map's box collider: one finger pans the map camera within borders made from the
// map's size, the visible area, the game panel's bars and the play engine's `mapTopOffset`.
class MapClickDetection : public Component, public IDragHandler {
 public:
  static void Describe(Fields<MapClickDetection>& f);

  void Init();
  void SetBorder();
  void SetCameraPos(Vec3 resultPos);
  void AdjustCameraPosition();

  void OnBeginDrag(const PointerEvent& eventData) override;
  void OnDrag(const PointerEvent& eventData) override;

  float upBorder = 0;
  float downBorder = 0;
  float leftBorder = 0;
  float rightBorder = 0;
  Vec2 minPos{0};
  Vec2 maxPos{0};
  float offsetProportionUp = 0;
  float offsetProportionDown = 0;

 private:
  Ref<CameraZoom> _cameraZoom;
  Ref<GamePlay_Pavlune> _gamePlay;
  Ref<Camera> _pavluneCamera;
  Ref<BoxCollider2D> _boxCollider2D;
  Vec3 startDragPosition{0};
};

// On the map camera: two fingers (or the wheel) zoom between `minOrthoSize` and the limit the borders set.
class CameraZoom : public Component {
 public:
  static void Describe(Fields<CameraZoom>& f);

  bool IsZoom() const { return _isZoom; }

  Ref<Camera> mainCamera;
  float zoomSpeed = 0.5f;
  float minFOV = 20;
  float maxFOV = 60;
  float minOrthoSize = 5;
  float maxOrthoSize = 30;
  float lastFrameDistance = 0;

 private:
  void OnFirstFrame() override;
  void OnUpdate() override;

  Ref<MapClickDetection> _map;
  bool _isZoom = false;
  // A wheel's pinch has begun and is not yet measured from its start.
  bool _wheelBegan = false;
  // The fingers' span when their pinch began; none while there is no pair of touches.
  std::optional<float> _pinchStartDistance;
};

// On the map camera: a one-finger tap that ends without a drag and off the interface picks the top-most map item.
class RaycastWithSortingOrder2D : public Component {
 public:
  static void Describe(Fields<RaycastWithSortingOrder2D>& f);

  bool IsDragged() const { return _isDragged; }
  void SetDragged(bool value) { _isDragged = value; }
  void Touched(Vec2 position);
  void TouchEnded(Vec2 position);
  // Whether an interface element of the layer "UI" lies under the point; the one found is logged by name.
  bool CheckGuiRaycastObjects(Vec2 position) const;
  // The interface element under the point, without a log: a canvas's, or a goal card over the map. A picked item on
  // its way to the bar is none: a tap under it picks what lies there.
  Ref<Object> InterfaceAt(Vec2 position) const;
  // The items under the point, top-most first, leaving out those on the bar.
  std::vector<Ref<ClickableItem_Pavlune>> ItemsAt(Vec2 position) const;

  Ref<GamePlay_Pavlune> gamePlay;
  Ref<Camera> mainCamera;

 private:
  void OnUpdate() override;

  bool _firstTouchHitUI = false;
  bool _isDragged = false;
};

}  // namespace zembrel::pavlune
