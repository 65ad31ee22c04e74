#include "minigames/droviq/play/game_zone.h"

#include "engine/async/wait.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/input.h"
#include "engine/canvas/particle_system.h"
#include "engine/core/shared.h"
#include "engine/view/camera.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kSlotFill = 0.9f;
constexpr std::string_view kEffectCamera = "EffectCamera";
// The effect layer's emitter keeps clear of the screen's edges by this much in all.
constexpr Vec2 kEffectInset{30, 80};

// The top bar's object: the screens implement the play field's view of it.
Object* TopBarObject() {
  auto* field = Service<Droviq_GamePlayerManager>();
  auto* bar = field ? dynamic_cast<Component*>(field->GamePanelTopBar()) : nullptr;
  return bar ? &bar->GetObject() : nullptr;
}

}  // namespace

ZEMBREL_COMPONENT(InputManager);
ZEMBREL_COMPONENT(GameZoneManager);

void InputManager::Describe(Fields<InputManager>& f) { f.Add(FIELD(_layerMask)); }

// The engine's pickers have already looked under the pointer as it was reported: a canvas graphic, else the nearest
// body of the pile. What lies under the interface is the interface's; a body off the item layers (the floor, a wall)
// is nothing of the pile.
std::optional<Ref<Object>> InputManager::UnderFinger(int pointer) const {
  const PointerEvent* event = Shared<Input>().Pointer(pointer);
  const Ref<Object> hit = event ? event->hit : nullptr;
  if (!hit) return Ref<Object>();
  if (hit->GetInParents<Canvas>()) return std::nullopt;
  if ((static_cast<unsigned>(_layerMask) >> (hit->Layer() & 31) & 1) == 0) return Ref<Object>();
  return hit;
}

void InputManager::OnUpdate() {
  const std::vector<zembrel::Touch>& touches = Shared<Input>().Touches();
  if (touches.size() != 1 || touches.front().phase == TouchPhase::Stationary) return;
  const zembrel::Touch& touch = touches.front();
  const std::optional<Ref<Object>> under = UnderFinger(touch.id);
  if (!under) return;
  auto* field = Service<Droviq_GamePlayerManager>();
  if (!field) return;
  if (touch.HasEnded()) {
    field->Picking().Lift(*under);
  } else {
    field->Picking().Touch(*under);
  }
}

float EffectCameraSize(float screenHeight) { return std::floor(screenHeight / 2); }

void GameZoneManager::Describe(Fields<GameZoneManager>& f) {
  f.Add(FIELD(_itemAnchors)).Add(FIELD(_runtimeCanvas)).Add(FIELD(_camera)).Add(FIELD(anchorUp));
  f.Add(FIELD(anchorDown)).Add(FIELD(anchorLeft)).Add(FIELD(anchorRight)).Add(FIELD(barDistance));
  f.Add(FIELD(_particleSystem));
}

Task<> GameZoneManager::Init() {
  auto* config = Service<DroviqGamePlayConfig>();
  const Ref<Canvas> canvas = _runtimeCanvas ? _runtimeCanvas->Get<Canvas>() : nullptr;
  if (!config || !canvas || !_camera) co_return;
  const float floorY = config->FloorY();
  cameraBaseDistance = _camera->GetObject().WorldPosition().y - floorY;
  // Laid out one unit above the floor, the canvas's anchors mark the play zone on it.
  canvas->SetPlaneDistance(cameraBaseDistance - 1);
  co_await NextFrame();
  if (const Ref<Object> effect = GetObject().FindDeep(kEffectCamera)) effectCamera = effect->Get<Camera>();
  // The orthographic size is the reference screen's; a taller screen widens it itself.
  if (effectCamera) effectCamera->SetOrthographicSize(EffectCameraSize(kScreenSize.y));
  if (_particleSystem) _particleSystem->GetObject().SetSize(ScreenSize() - kEffectInset);
  if (Object* topBar = TopBarObject()) {
    const ui::UIStack* stack = Service<ui::UIStack>();
    const float topOffset = stack && stack->GetSafeArea() ? stack->GetSafeArea()->topOffset : 0;
    topBar->SetAnchoredPosition({0, -topOffset});
  }
  if (anchorUp && anchorDown && anchorLeft && anchorRight) {
    config->GamePlayZone = {anchorRight->WorldPosition().x - anchorLeft->WorldPosition().x,
                            anchorUp->WorldPosition().z - anchorDown->WorldPosition().z};
    gameZoneBottomLeft = {anchorLeft->WorldPosition().x, floorY, anchorDown->WorldPosition().z};
    gameZoneTopRight = {anchorRight->WorldPosition().x, floorY, anchorUp->WorldPosition().z};
  }
  canvas->SetPlaneDistance(barDistance);
  co_await NextFrame();
  // The bar stands close before the camera; an item in a slot fills 90% of the slot there.
  if (_itemAnchors.empty()) {
    auto* field = Service<Droviq_GamePlayerManager>();
    if (GamePlayItemContainers* bar = field ? field->Containers() : nullptr) {
      for (const Ref<GamePlayItemSingleContainer>& slot : bar->Slots()) _itemAnchors.push_back(&slot->GetObject());
    }
  }
  if (!_itemAnchors.empty() && _itemAnchors.front()) {
    const Object& slot = *_itemAnchors.front();
    const Rect rect = slot.LocalRect();
    const Vec3 bottomLeft = slot.LocalToWorld({rect.min, 0});
    const Vec3 topLeft = slot.LocalToWorld({rect.min.x, rect.Max().y, 0});
    const Vec3 topRight = slot.LocalToWorld({rect.Max(), 0});
    config->ObjectScale = kSlotFill * std::min(glm::distance(bottomLeft, topLeft), glm::distance(topLeft, topRight));
  }
}

}  // namespace zembrel::minigames::droviq
