#include "minigames/pavlune/map_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/input.h"
#include "engine/canvas/pointer_gesture.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/physics/collider_2d.h"
#include "engine/scene/scene.h"
#include "engine/view/pickers.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/quote_helper.h"

namespace zembrel::pavlune {
namespace {

// The map's centre lies at x = 100.
constexpr float kMapCentreX = 100;
constexpr float kPinchSpeed = -5;
constexpr float kOrthoPerDelta = 0.01f;
constexpr float kFovPerDelta = 0.1f;

bool IsWheelPinch(const Touch& touch) {
  return std::ranges::find(Input::kPinchTouches, touch.id) != std::end(Input::kPinchTouches);
}

Ref<WorldSprite> FirstRenderer(const ClickableItem_Pavlune& item) {
  for (const Ref<Object>& child : item.GetObject().Children()) {
    if (const auto sprite = child->GetInChildren<WorldSprite>(Inactive::Include)) return sprite;
  }
  return item.GetObject().Get<WorldSprite>();
}

}  // namespace

ZEMBREL_COMPONENT(MapClickDetection);
ZEMBREL_COMPONENT(CameraZoom);
ZEMBREL_COMPONENT(RaycastWithSortingOrder2D);

void MapClickDetection::Describe(Fields<MapClickDetection>& f) {}

void MapClickDetection::Init() {
  _boxCollider2D = Get<BoxCollider2D>();
  _gamePlay = Service<GamePlay_Pavlune>();
  if (Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Instance()) _cameraZoom = quote->GetService<CameraZoom>();
  _pavluneCamera = _gamePlay ? _gamePlay->pavluneCamera : nullptr;
  const IGamePanel* panel = _gamePlay ? _gamePlay->GamePanel() : nullptr;
  offsetProportionUp = panel ? panel->GetTopPartial() : 0;
  offsetProportionDown = panel ? panel->GetBottomPartial() : 0;
  const Vec2 size = _boxCollider2D ? _boxCollider2D->Size() : Vec2(0);
  minPos = {-size.x / 2 + kMapCentreX, -size.y / 2};
  maxPos = {size.x / 2 + kMapCentreX, size.y / 2};
  SetBorder();
}

void MapClickDetection::SetBorder() {
  if (!_pavluneCamera) return;
  const Vec3 low = _pavluneCamera->ViewportToWorldPoint(Vec3(0, 0, 1));
  const Vec3 high = _pavluneCamera->ViewportToWorldPoint(Vec3(1, 1, 1));
  const float w = high.x - low.x;
  const float h = high.y - low.y;
  const Vec2 offset = _gamePlay ? _gamePlay->mapTopOffset : Vec2(0);
  leftBorder = minPos.x + w / 2;
  rightBorder = maxPos.x - w / 2;
  upBorder = maxPos.y - h / 2 + offsetProportionUp * h - offset.x;
  downBorder = minPos.y + h / 2 - offsetProportionDown * h + offset.y;
  // A map narrower than the view (a wide window, a tablet's, or zoomed out) has no way to go sideways that keeps it
  // covered: the camera holds its middle, rather than the far border, and the zoom's reach is reckoned from a way of
  // none.
  if (leftBorder > rightBorder) leftBorder = rightBorder = (leftBorder + rightBorder) / 2;
  const float e = (offsetProportionUp + offsetProportionDown) * h / 2;
  const Ref<CameraZoom> zoom = _pavluneCamera->Get<CameraZoom>();
  if (!zoom) return;
  if (upBorder - downBorder > rightBorder - leftBorder) {
    zoom->maxOrthoSize = maxPos.y + (rightBorder - leftBorder) * e / (upBorder - downBorder);
  } else {
    zoom->maxOrthoSize = maxPos.y + e;
  }
}

void MapClickDetection::SetCameraPos(Vec3 resultPos) {
  if (!_pavluneCamera) return;
  Vec3 clamped = resultPos;
  clamped.x = std::min(std::max(clamped.x, leftBorder), rightBorder);
  clamped.y = std::min(std::max(clamped.y, downBorder), upBorder);
  _pavluneCamera->GetObject().SetWorldPosition(clamped);
}

void MapClickDetection::AdjustCameraPosition() {
  if (_pavluneCamera) SetCameraPos(_pavluneCamera->GetObject().WorldPosition());
}

void MapClickDetection::OnBeginDrag(const PointerEvent& eventData) {
  if (!_pavluneCamera) return;
  if (const auto picker = _pavluneCamera->Get<RaycastWithSortingOrder2D>()) picker->SetDragged(true);
  startDragPosition = _pavluneCamera->ScreenToWorldPoint(Vec3(eventData.position, 0));
  startDragPosition.z = 0;
  SetBorder();
}

void MapClickDetection::OnDrag(const PointerEvent& eventData) {
  if (!_pavluneCamera || Shared<Input>().Touches().size() >= 2 || (_cameraZoom && _cameraZoom->IsZoom())) return;
  Vec3 p = _pavluneCamera->ScreenToWorldPoint(Vec3(eventData.position, 0));
  p.z = 0;
  SetCameraPos(_pavluneCamera->GetObject().WorldPosition() + (startDragPosition - p));
}

void CameraZoom::Describe(Fields<CameraZoom>& f) {
  f.Add(FIELD(mainCamera))
      .Add(FIELD(zoomSpeed))
      .Add(FIELD(minFOV))
      .Add(FIELD(maxFOV))
      .Add(FIELD(minOrthoSize))
      .Add(FIELD(maxOrthoSize));
}

void CameraZoom::OnFirstFrame() {
  if (!mainCamera) mainCamera = Get<Camera>();
  if (!_map) _map = World::Current().FindComponent<MapClickDetection>();
}

void CameraZoom::OnUpdate() {
  const auto& touches = Shared<Input>().Touches();
  if (touches.empty()) _isZoom = false;
  // A wheel's pinch can begin in the frame the one before it ends, beside its ended touches.
  if (std::ranges::any_of(touches,
                          [](const Touch& touch) { return IsWheelPinch(touch) && touch.phase == TouchPhase::Began; }))
    _wheelBegan = true;
  if (touches.size() != 2) _pinchStartDistance.reset();
  if (touches.size() != 2 || !mainCamera) return;
  _isZoom = true;
  const Touch& a = touches[0];
  const Touch& b = touches[1];
  const float d = glm::distance(a.position, b.position);
  if (!_pinchStartDistance || a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) _pinchStartDistance = d;
  const bool wheel = IsWheelPinch(a) && IsWheelPinch(b);
  if (wheel && std::exchange(_wheelBegan, false)) {
    // The wheel's pinch begins already spread by the notch that began it: measured from where its fingers start, that
    // notch zooms too.
    lastFrameDistance = Input::kPinchSpan;
  } else if (a.phase == TouchPhase::Began || b.phase == TouchPhase::Began) {
    lastFrameDistance = d;
    return;
  }
  // Fingers at rest change nothing; a wheel's pinch moves its touches without calling them moved.
  if (d == lastFrameDistance) return;
  // A pinch of the fingers, like a drag, leaves them nothing to tap when they lift; the span is allowed a drag's slack,
  // so a finger that only trembles still taps. The wheel's pinch is no finger.
  if (!wheel && std::abs(d - *_pinchStartDistance) >= PointerGesture::kDragSlack) {
    if (const auto picker = mainCamera->Get<RaycastWithSortingOrder2D>()) picker->SetDragged(true);
  }
  const float delta = (d - lastFrameDistance) * kPinchSpeed;
  // The borders of a map smaller than the closest zoom set a widest zoom below it: the closest zoom is then both.
  if (mainCamera->IsOrthographic()) {
    mainCamera->SetOrthographicSize(std::clamp(mainCamera->OrthographicSize() + delta * kOrthoPerDelta, minOrthoSize,
                                               std::max(minOrthoSize, maxOrthoSize)));
  } else {
    mainCamera->SetFieldOfView(
        std::clamp(mainCamera->FieldOfView() + delta * kFovPerDelta, minFOV, std::max(minFOV, maxFOV)));
  }
  lastFrameDistance = d;
  if (!_map) _map = World::Current().FindComponent<MapClickDetection>();
  if (_map) {
    _map->SetBorder();
    _map->AdjustCameraPosition();
  }
  mainCamera->SetClear(ClearFlags::Color);
}

void RaycastWithSortingOrder2D::Describe(Fields<RaycastWithSortingOrder2D>& f) {
  f.Add(FIELD(gamePlay)).Add(FIELD(mainCamera));
}

void RaycastWithSortingOrder2D::OnUpdate() {
  const auto& touches = Shared<Input>().Touches();
  // Once every finger is up, nothing of that gesture is left to hold the next tap back.
  if (touches.empty()) {
    _firstTouchHitUI = _isDragged = false;
    return;
  }
  if (touches.size() != 1) return;
  const Touch& touch = touches[0];
  if (touch.phase == TouchPhase::Began) Touched(touch.position);
  if (!touch.HasEnded()) return;
  if (std::exchange(_firstTouchHitUI, false)) return;
  if (std::exchange(_isDragged, false)) return;
  TouchEnded(touch.position);
}

void RaycastWithSortingOrder2D::Touched(Vec2 position) {
  if (CheckGuiRaycastObjects(position)) {
    LogError("Hit UI element");
    _firstTouchHitUI = true;
  }
}

void RaycastWithSortingOrder2D::TouchEnded(Vec2 position) {
  if (CheckGuiRaycastObjects(position)) {
    LogError("Hit UI element");
    return;
  }
  const auto items = ItemsAt(position);
  if (items.empty()) {
    LogError("No hits!");
    return;
  }
  const Ref<GamePlay_Pavlune> play = gamePlay ? gamePlay : Service<GamePlay_Pavlune>();
  if (play) play->OnItemClicked(items.front());
}

std::vector<Ref<ClickableItem_Pavlune>> RaycastWithSortingOrder2D::ItemsAt(Vec2 position) const {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  if (!mainCamera) return items;
  for (const RaycastHit2D& hit : IntersectRayAll2D(mainCamera->ScreenPointToRay(position))) {
    const auto item = hit.collider ? hit.collider->GetObject().GetInParents<ClickableItem_Pavlune>() : nullptr;
    if (item && !item->isOnBar && std::ranges::find(items, item) == items.end()) items.push_back(item);
  }
  std::ranges::stable_sort(items, [](const auto& a, const auto& b) {
    const auto ra = FirstRenderer(*a);
    const auto rb = FirstRenderer(*b);
    if (ra && rb) return ra->SortingOrder() > rb->SortingOrder();
    return a->GetObject().WorldPosition().z > b->GetObject().WorldPosition().z;
  });
  return items;
}

bool RaycastWithSortingOrder2D::CheckGuiRaycastObjects(Vec2 position) const {
  const Ref<Object> hit = InterfaceAt(position);
  if (hit) LogWarning("{}", hit->Name());
  return hit != nullptr;
}

Ref<Object> RaycastWithSortingOrder2D::InterfaceAt(Vec2 position) const {
  // Whatever the interface camera would take the press on: the bars, the buttons, a pop-up, and the goal cards that it
  // draws on the interface's layer over the map. A picked item on its way to the bar is drawn there too, but a tap
  // under it still picks what the map has there, as quick play needs.
  const Ref<GamePlay_Pavlune> play = gamePlay ? gamePlay : Service<GamePlay_Pavlune>();
  const Camera* canvasCamera = play && play->pavluneCanvasCamera ? play->pavluneCanvasCamera.Get() : nullptr;
  for (const Camera* camera : Camera::InOrder()) {
    if (canvasCamera && camera != canvasCamera) continue;
    if (const auto pick = Shared<Pickers>().PickAt(camera, position, {PickStage::CanvasGraphics});
        pick && pick->object) {
      return pick->object;
    }
  }
  if (!canvasCamera || !play->goalsBar || !canvasCamera->Sees(kUiLayer)) return nullptr;
  // A card's colliders, even where something else on the layer lies over them.
  const Object* cards = &play->goalsBar->GetObject();
  for (const RaycastHit2D& hit : IntersectRayAll2D(canvasCamera->ScreenPointToRay(position), 1 << kUiLayer)) {
    const Ref<Object> object(&hit.collider->GetObject());
    for (const Object* above = object.Get(); above; above = above->Parent().Get()) {
      if (above == cards) return object;
    }
  }
  return nullptr;
}

}  // namespace zembrel::pavlune
