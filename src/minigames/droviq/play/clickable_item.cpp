/*
 * Carries one item of the pile through its life: lifted, flown into a bar slot, hopped along the
 * bar, burst in a match, or used up for an effect. While the item lies in the pile, physics moves
 * it and `OnFixedStep` reads the flags that the other methods set; once it is taken, tweens move
 * it, and a kinematic body keeps the two apart. `isPuttingIntoContainer` makes flights and hops
 * wait for one another, and `_move` keeps the bounce so that the next motion can end it. Special
 * items leave the pile before they act. Animals add an idle loop, and ducks a lifting sound of
 * their own.
 */
#include "minigames/droviq/play/clickable_item.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_scene.h"
#include "engine/mesh/skeleton_rig.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "engine/view/camera.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/play/bursts.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/game_zone.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"
#include "shell/animation/tween_animations.h"

namespace zembrel::minigames::droviq {
namespace {

// Units per second, and units above the height at which the lift began.
constexpr float kLiftSpeed = 3;
constexpr float kLiftHeight = 4;
constexpr float kOutlineWidth = 5;
constexpr Color kOutlineColor{1, 235 / 255.0f, 4 / 255.0f, 1};
// The beat, in seconds, of the slot bounce and the match; the two branches of `PlayMatchAnimation`
// end together only because their beats add up to the same number.
constexpr float kStep = 0.058f;
constexpr float kUsedUpSeconds = 0.6f;
// Uniform scales, whatever the item's own: a fly-in swells to kFlyInSwell before it settles to the slot's scale, the
// middle item of a three swells to kMatchSwell as it rises kMatchRise before it bursts, and a used-up item swells to
// kUsedUpSwell before the screen's centre (the cookie then shrinks to kCookieShrink on its way to the counter).
constexpr float kFlyInSwell = 2;
constexpr float kMatchSwell = 1.3f;
constexpr float kMatchRise = 2;
constexpr float kUsedUpSwell = 3;
constexpr float kCookieShrink = 0.5f;
constexpr float kUsedUpBelowCamera = 5;
constexpr float kBlowHeightAbove = 4;
// An extra-time item gives this much time back, and bursts this small at the clock.
constexpr float kExtraTimeItemSeconds = 10;
constexpr float kClockBurstScale = 0.2f;

Random& Draws() { return Shared<Random>(); }

}  // namespace

// Three dying swings about `rest`, of 0.4, 0.2 and 0.1 along `axis`, each back to `rest`: six
// beats of 0.058 s, about 0.35 s in all. The first swing goes against the axis.
Tween Bounce(const Ref<Object>& object, Vec3 rest, Vec3 axis) {
  return Sequence()
      .Append(TweenWorldPosition(object, rest - axis * 0.4f, kStep).SetEase(Ease::Linear))
      .Append(TweenWorldPosition(object, rest, kStep).SetEase(Ease::Linear))
      .Append(TweenWorldPosition(object, rest + axis * 0.2f, kStep).SetEase(Ease::Linear))
      .Append(TweenWorldPosition(object, rest, kStep).SetEase(Ease::Linear))
      .Append(TweenWorldPosition(object, rest - axis * 0.1f, kStep).SetEase(Ease::Linear))
      .Append(TweenWorldPosition(object, rest, kStep).SetEase(Ease::Linear));
}

ZEMBREL_COMPONENT(ClickableInGameItem);
ZEMBREL_COMPONENT(ClickableAnimal);
ZEMBREL_COMPONENT(ClickableDuck);

void ClickableInGameItem::Describe(Fields<ClickableInGameItem>& f) {
  f.Add(FIELD(id)).Add(FIELD(matchVFX)).Add(FIELD(unUseOutline));
}

void ClickableInGameItem::OnCreate() { CloseOutLine(); }

// Callers test the result for null, so that an item without a play field still animates.
Droviq_GamePlayerManager* ClickableInGameItem::PlayField() { return Service<Droviq_GamePlayerManager>(); }

// Looked up once and kept; a miss is not kept, so a body added later is still found.
Ref<RigidBody> ClickableInGameItem::Body() {
  if (!_rigidbody) _rigidbody = GetObject().Get<RigidBody>();
  return _rigidbody;
}

// The flag and the drawing layer change together here: setting `inBar` directly would leave the
// meshes, inactive ones included, in the wrong layer.
void ClickableInGameItem::SetInBar(bool value) {
  inBar = value;
  for (const Ref<MeshSource>& mesh : GetObject().GetAllInChildren<MeshSource>(Inactive::Include)) {
    mesh->SetSortingLayer(value ? SortingLayer::UI : SortingLayer::Default);
  }
}

float ClickableInGameItem::Height() const { return GetObject().WorldPosition().y; }

bool ClickableInGameItem::HasOutline() {
  if (!_itemOutLine) _itemOutLine = GetObject().GetInChildren<Outline>(Inactive::Include);
  return static_cast<bool>(_itemOutLine);
}

// With `unUseOutline` set, neither this nor `CloseOutLine` touches the outline; `SetOutlineWidth`
// does not ask the flag.
void ClickableInGameItem::ActiveOutLine() {
  if (unUseOutline || !HasOutline()) return;
  _itemOutLine->SetWidth(kOutlineWidth);
  _itemOutLine->SetColor(kOutlineColor);
  _itemOutLine->SetEnabled(true);
}

void ClickableInGameItem::CloseOutLine() {
  if (unUseOutline || !HasOutline()) return;
  _itemOutLine->SetEnabled(false);
}

void ClickableInGameItem::SetOutlineWidth(float width) {
  if (HasOutline()) _itemOutLine->SetWidth(width);
}

// Only sets the goal; `OnFixedStep` does the lifting. A repeated call is ignored, or the goal
// would climb with the item: begun at height 1, it stays at 5.
void ClickableInGameItem::StartDrag(Vec3 direction) {
  if (_isDrag) return;
  _isDrag = true;
  PlayEffect("gameplay_item_highlight");
  _dragDirection = direction;
  currentHeight = Height() + kLiftHeight;
}

void ClickableInGameItem::StopDrag() {
  if (!_isDrag) return;
  // Without this the item would keep its lift speed after it is let go.
  if (const Ref<RigidBody> body = Body()) body->SetVelocity(Vec3(0));
  _isDrag = false;
}

// A call while another scaling runs is dropped, and its `onDone` is never called. `StartMove`
// guards itself in the same way with `isMoving`.
Task<> ClickableInGameItem::StartScale(float scale, float duration, std::function<void()> onDone) {
  if (isScaling) co_return;
  isScaling = true;
  co_await TweenScale(&GetObject(), scale, duration);
  isScaling = false;
  if (onDone) onDone();
}

Task<> ClickableInGameItem::StartMove(Vec3 target, float duration, std::function<void()> onDone) {
  if (isMoving) co_return;
  isMoving = true;
  co_await TweenWorldPosition(&GetObject(), target, duration);
  isMoving = false;
  if (onDone) onDone();
}

// `_move` holds only the slot bounce. The tween that `StartMove` began is not in it, which is why
// a return to the field calls `StopTween` as well.
void ClickableInGameItem::StopMove() {
  isMoving = false;
  _move.Kill();
}

void ClickableInGameItem::StopTween() {
  _isDrag = false;
  KillTweens(&GetObject());
}

// A kinematic body is left to its tweens. Otherwise one rule applies per step: the lift comes
// before the tumbling of a returning item, and that before the brake on a blown one.
void ClickableInGameItem::OnFixedStep() {
  const Ref<RigidBody> body = Body();
  if (!body || body->IsKinematic()) return;
  if (_isDrag) {
    body->SetVelocity(_dragDirection * kLiftSpeed);
    // A step can overshoot the goal, so the height is set back to it exactly and the item hangs
    // there until `StopDrag`.
    if (Height() >= currentHeight) {
      Vec3 at = GetObject().WorldPosition();
      at.y = currentHeight;
      GetObject().SetWorldPosition(at);
      body->SetVelocity(Vec3(0));
    }
  } else if (isReturn) {
    // A fresh random spin on each step, until `FinishReturn` clears `isReturn` about two seconds
    // after the throw.
    body->AddTorque(Vec3(1, 0, 0) * static_cast<float>(Draws().Range(30, 50)));
    body->AddTorque(Vec3(0, 0, 1) * static_cast<float>(Draws().Range(30, 50)));
  } else if (Height() > blowHeight) {
    Vec3 velocity = body->Velocity();
    // Only the rise is braked, by a quarter each step: 4 becomes 3, then 2.25. The fall is left to
    // gravity.
    if (velocity.y > 0) {
      velocity.y -= std::abs(velocity.y) * 0.25f;
      body->SetVelocity(velocity);
    }
  }
}

// Between 1/6 s and 1/3 s, growing with the distance to the bar, so that far items do not seem to
// crawl or near ones to jump. An item halfway between the distances of the zone's two corners
// takes 1/6 + 0.5/6 = 0.25 s.
float ClickableInGameItem::CalculateItemFlyTime() {
  Droviq_GamePlayerManager* field = PlayField();
  GamePlayItemContainers* bar = field ? field->Containers() : nullptr;
  auto* zone = Service<GameZoneManager>();
  const Ref<Object> target = bar ? bar->FlightTarget() : nullptr;
  if (!target || !zone) return 0.2f;
  const Vec3 p = target->WorldPosition();
  const float d = glm::distance(GetObject().WorldPosition(), p);
  const float near = glm::distance(zone->gameZoneBottomLeft, p);
  const float far = glm::distance(zone->gameZoneTopRight, p);
  // Equal distances would divide by zero below, and reversed ones would turn the scale round.
  if (far <= near) return 0.2f;
  return std::clamp(1.0f / 6 + (d - near) / (far - near) / 6, 1.0f / 6, 1.0f / 3);
}

// The way points lie at one and two thirds of the path in x and y. From (0, 2, 0) to (3, 8, -6)
// they are (1, 4, 5) and (2, 6, 5).
std::pair<Vec3, Vec3> ClickableInGameItem::GenerateBezierMidPoint(Vec3 target) const {
  const Vec3 p = GetObject().WorldPosition();
  const float dx = (target.x - p.x) / 3;
  const float dy = (target.y - p.y) / 3;
  // Both way points stand 5 up the screen (along z, as the camera looks down) from the item, so the flight first rises
  // away from the bar at the bottom and then swoops down into its slot.
  return {{p.x + dx, p.y + dy, p.z + 5}, {p.x + 2 * dx, p.y + 2 * dy, p.z + 5}};
}

Task<> ClickableInGameItem::DoPutIntoContainerAnimation(float objScale, Vec3 centre) {
  // A flight or hop under way finishes first. The start position and flight time are read only
  // after this wait, since the item may have moved meanwhile.
  co_await WaitUntil([this] { return !isPuttingIntoContainer; });
  _move.Kill();
  KillTweens(&GetObject());
  isPuttingIntoContainer = true;
  const float t = CalculateItemFlyTime();
  const auto [m1, m2] = GenerateBezierMidPoint(centre);
  // Runs beside the flight and lasts just as long: for a flight of 0.3 s, 0.1 s of swelling and
  // 0.2 s of settling. The turn to upright takes the first half.
  Sequence().Append(TweenScale(&GetObject(), kFlyInSwell, t / 3)).Append(TweenScale(&GetObject(), objScale, 2 * t / 3));
  TweenRotation(&GetObject(), Vec3(0), t / 2);
  co_await shell::StartBezierTween(&GetObject(), GetObject().WorldPosition(), m1, m2, centre, t, Ease::Linear);
  isPuttingIntoContainer = false;
}

Task<> ClickableInGameItem::StartJump(Vec3 target, float duration) {
  co_await WaitUntil([this] { return !isPuttingIntoContainer; });
  _move.Kill();
  KillTweens(&GetObject());
  isPuttingIntoContainer = true;
  const Vec3 p = GetObject().WorldPosition();
  // With less than 0.1 to go sideways there is no hop, and the item is simply set in place below.
  if (std::abs(target.x - p.x) >= 0.1f) {
    // A small hop up the screen on the way to the next slot.
    const Vec3 c{(p.x + target.x) / 2, target.y, p.z + 0.12f};
    co_await shell::StartBezierTween(&GetObject(), p, c, c, target, duration, Ease::Linear);
  }
  // Sets the exact slot position, whether or not a hop was flown.
  GetObject().SetWorldPosition(target);
  isPuttingIntoContainer = false;
}

// The bounce swings about the place where the item is now, so it has to be in its slot before this
// is called.
void ClickableInGameItem::PlayFlyIntoContainerBounceAnimation() {
  if (Droviq_GamePlayerManager* field = PlayField()) PlayEffect(field->selectSFXName());
  KillTweens(&GetObject());
  _move = Bounce(&GetObject(), GetObject().WorldPosition(), Vec3(0, 0, 1));
}

// Dips along z and comes back to the position read at the start, so a slot change during the dip
// would be undone.
Task<> ClickableInGameItem::PlayGoDownAnimation(float amplitude, float goDownDuration, float recoverDuration) {
  const Vec3 rest = GetObject().WorldPosition();
  co_await TweenWorldPosition(&GetObject(), rest - Vec3(0, 0, amplitude), goDownDuration).SetEase(Ease::Linear);
  co_await TweenWorldPosition(&GetObject(), rest, recoverDuration).SetEase(Ease::Linear);
}

// Orders 0 and 2 curve by way of `p1` and `p2` into the centre and vanish; order 1 goes there
// directly, swells, rises and bursts. After the shared dip of two beats, the outer ones need 2 + 2
// beats and the middle one 1 + 3, so all are gone after six beats, about 0.35 s.
Task<> ClickableInGameItem::PlayMatchAnimation(int order, Vec3 p1, Vec3 p2, Vec3 centre) {
  _move.Kill();
  KillTweens(&GetObject());
  const Ref<Object> self = &GetObject();
  const Vec3 rest = self->WorldPosition();
  // Any other order stays where it is, with its tweens ended, and is not destroyed.
  if (order != 0 && order != 1 && order != 2) co_return;
  co_await TweenWorldPosition(self, rest - Vec3(0, 0, 0.4f), kStep).SetEase(Ease::Linear);
  co_await TweenWorldPosition(self, rest, kStep).SetEase(Ease::Linear);
  if (order != 1) {
    co_await shell::StartBezierTween(self, self->WorldPosition(), p1, p1, p2, 2 * kStep, Ease::InOutSine);
    co_await TweenWorldPosition(self, centre, 2 * kStep);
    self->Destroy();
    co_return;
  }
  co_await TweenWorldPosition(self, centre, kStep);
  TweenScale(self, kMatchSwell, 3 * kStep);
  co_await TweenMoveBy(self, Space::World, Vec3(0, kMatchRise, 0), 3 * kStep);
  if (matchVFX) Burst(matchVFX, self->WorldPosition(), 2)->SetLocalScale(2);
  if (Droviq_GamePlayerManager* field = PlayField()) PlayEffect(field->mergeSFXName());
  self->Destroy();
}

Task<> ClickableInGameItem::UseUp(Vec3 target, float scale) {
  TweenRotation(&GetObject(), Vec3(0), 0.3f);
  // Not awaited, so that the swelling and the flight run side by side; both last `kUsedUpSeconds`.
  StartScale(scale, kUsedUpSeconds).Forget();
  co_await StartMove(target, kUsedUpSeconds);
  GetObject().Destroy();
}

// Where used-up items fly: the middle of the screen, whatever its shape, 5 below the camera that looks down on it.
static Vec3 ScreenCentre() {
  const Ref<Camera> camera = Camera::Main();
  // Without a main camera the items fly to a fixed point.
  if (!camera) return Vec3(0, 8, 0);
  return camera->ScreenToWorldPoint(Vec3(ScreenSize() / 2.0f, 0)) - Vec3(0, kUsedUpBelowCamera, 0);
}

// Being kinematic also makes `OnFixedStep` pass the item over. Both its own collider and the first
// child's go off; `ReturnToField` and `FinishReturn` put the body and the colliders back.
void ClickableInGameItem::HoldOutOfThePile() {
  if (const Ref<RigidBody> body = Body()) {
    body->SetUseGravity(false);
    body->SetKinematic(true);
  }
  Object& object = GetObject();
  if (const Ref<Collider> own = object.Get<Collider>()) own->SetEnabled(false);
  if (object.ChildCount() > 0) {
    if (const Ref<Collider> model = object.Child(0)->Get<Collider>()) model->SetEnabled(false);
  }
}

// It flies off along its tweens: the pile neither carries it nor knocks it about on its way, as a shuffle would.
void ClickableInGameItem::LeavePile() {
  _isClickable = false;
  // `Shuffle` leaves out items with this flag.
  usedUp = true;
  HoldOutOfThePile();
}

void ClickableInGameItem::OnLightningItemClicked() {
  LogInfo("Lightning");
  LeavePile();
  UseUp(ScreenCentre(), kUsedUpSwell).Forget();
  // One group only; the flight above goes on by itself while the lightning strikes.
  if (Droviq_GamePlayerManager* field = PlayField()) field->Lightning(1).Forget();
}

void ClickableInGameItem::OnExtraTimeItemClicked() {
  LogInfo("Extra Time");
  LeavePile();
  PlayEffect("gameplay_item_clock_trigger");
  UseUp(ScreenCentre(), kUsedUpSwell).Forget();
  Droviq_GamePlayerManager* field = PlayField();
  if (!field) return;
  // A small burst of the item's own where the time is won back, besides the sparks of the time itself.
  ITopBar* top = field->GamePanelTopBar();
  if (matchVFX && top && top->TimeText()) {
    Burst(matchVFX, top->TimeText()->WorldPosition(), 2)->SetLocalScale(kClockBurstScale);
  }
  // Comes off the level time already used, which counts upwards.
  field->AddExtraTime(kExtraTimeItemSeconds);
}

void ClickableInGameItem::OnEventItemItemClicked() {
  LogInfo("Event Item");
  LeavePile();
  PlayEffect("gameplay_key_collect");
  // Started before the data is looked up, so the item flies off even when there is nowhere to
  // count it.
  CollectEventItem().Forget();
  auto* data = ServiceIfAny<GameDataManager_Droviq>();
  if (!data) return;
  // Counted before the event goes out, so that a listener reading the count finds this item in it.
  const int collected = ++data->InGamePlayData().battlePassItemCollectedCount;
  if (auto* bus = ServiceIfAny<IEventBus>()) bus->Publish(OnEventItemClicked{});
  LogInfo("Event items collected: {}", collected);
}

Task<> ClickableInGameItem::CollectEventItem() {
  const Ref<Object> self = &GetObject();
  TweenRotation(self, Vec3(0), 0.3f);
  TweenScale(self, kUsedUpSwell, kUsedUpSeconds);
  co_await TweenWorldPosition(self, ScreenCentre(), kUsedUpSeconds);
  TweenScale(self, kCookieShrink, kUsedUpSeconds);
  Droviq_GamePlayerManager* field = PlayField();
  IRuntimeGamePlayPanel* panel = field ? field->GamePanel() : nullptr;
  const Ref<Object> counter = panel ? panel->CookieImage() : nullptr;
  // Without a counter on the panel the item vanishes at the screen's centre.
  if (counter) {
    const Vec3 to = counter->WorldPosition();
    const Vec3 from = self->WorldPosition();
    // The bend keeps the starting height, above the counter's x and halfway in z: from (0, 8, 0)
    // to (3, 10, 6) it is (3, 8, 3).
    const Vec3 up{to.x, from.y, (from.z + to.z) / 2};
    co_await shell::StartBezierTween(self, from, up, up, to, kUsedUpSeconds, Ease::InOutSine);
  }
  self->Destroy();
}

// `force` runs from 1 for the lowest item of the pile to 0 for the highest, as `BlowAll` works it
// out.
void ClickableInGameItem::Blow(float force) {
  // The old source has to be cancelled before `emplace` replaces it, as it cannot be reached
  // afterwards.
  if (blowTokenSource) blowTokenSource->Cancel();
  blowTokenSource.emplace();
  const Ref<RigidBody> body = Body();
  if (!body) return;
  body->SetMass(0.1f);
  body->SetAngularDrag(0.01f);
  // The height above which the rise is braked: 4 above the item at force 1, 7 above it at force 0.
  blowHeight = Height() + kBlowHeightAbove + (1 - force) * 3;
  const float z = GetObject().WorldPosition().z;
  // The push along z leads away from the middle and fades with distance: z = 5 gives 0.5, z = -5
  // gives -0.5, and at 10 nothing is left.
  float k = (10 - std::abs(z)) / 10;
  if (z < 0) k = -k;
  // Upwards, force 1 gives 4.8 and force 0 gives -1.2, so items below 0.2 are pressed down while
  // the lower ones shoot up past them.
  body->AddForce({0, 6 * (force - 0.2f), 4 * Draws().Range(0.0f, 0.2f) * force * k}, ForceMode::Impulse);
  body->AddTorque(Vec3(GetObject().WorldMatrix()[1]) * 10000.0f);
  RunBlow(blowTokenSource->Token()).Forget();
}

// A second twist follows shortly after the first, about the item's up axis as it has turned by
// then. Three seconds later the item becomes heavy and slow to spin.
Task<> ClickableInGameItem::RunBlow(CancellationToken token) {
  co_await Delay(Draws().Range(0.05f, 0.1f), token);
  const Ref<RigidBody> body = Body();
  if (!body) co_return;
  body->AddTorque(Vec3(GetObject().WorldMatrix()[1]) * 10000.0f);
  co_await Delay(3, token);
  body->SetAngularDrag(10);
  body->SetMass(10);
  // No item gets this high, so the brake in `OnFixedStep` is off until the next blow.
  blowHeight = 1e9f;
}

void ClickableInGameItem::OnDestroy() {
  if (blowTokenSource) blowTokenSource->Cancel();
  _move.Kill();
  _isDrag = false;
  if (auto* field = ServiceIfAny<Droviq_GamePlayerManager>()) field->Level().Forget(*this);
}

void ClickableAnimal::Describe(Fields<ClickableAnimal>& f) { f.Base<ClickableInGameItem>().Add(FIELD(animator)); }

// The interval is drawn once for each switching on, so animals do not all move in step. The
// previous loop is cancelled first, or two would run at once.
void ClickableAnimal::OnEnable() {
  if (idle) idle->Cancel();
  idle.emplace();
  idleInterval = Draws().Range(5.0f, 7.0f);
  IdleLoop(idle->Token()).Forget();
}

// A switched-off or destroyed animal calls no more.
void ClickableAnimal::OnDisable() {
  if (idle) idle->Cancel();
}

// The first animation plays at once, before any waiting.
Task<> ClickableAnimal::IdleLoop(CancellationToken token) {
  while (!token.IsCancelled()) {
    PlayIdleAnimation();
    co_await Delay(idleInterval, token);
  }
}

void ClickableAnimal::PlayIdleAnimation() {
  if (Draws().Range(0, 2) == 1) {
    PlayHowlAnimation();
  } else {
    PlayDriveLegAnimation();
  }
}

void ClickableAnimal::PlayDriveLegAnimation() { SetTrigger("DriveLeg"); }
void ClickableAnimal::PlayHowlAnimation() { SetTrigger("Howl"); }
void ClickableAnimal::PlayWalkAnimation() { SetTrigger("Walk"); }
void ClickableAnimal::SetEmptyAnimation() { SetTrigger("Empty"); }

void ClickableAnimal::SetTrigger(std::string_view name) {
  // A model whose animator lacks the trigger just keeps still.
  if (animator && animator->HasTrigger(name)) animator->SetTrigger(name);
}

void ClickableDuck::Describe(Fields<ClickableDuck>& f) { f.Base<ClickableAnimal>(); }

// Lifts as the base does, but with one of three sounds in turn instead of the highlight.
void ClickableDuck::StartDrag(Vec3 direction) {
  if (_isDrag) return;
  _isDrag = true;
  if (auto* data = ServiceIfAny<GameDataManager_Droviq>()) {
    // A reference into the play data, so all ducks share one turn: 1, 2, 3, then 3 % 3 + 1 = 1
    // again. A value below 1 starts at 1.
    int& index = data->InGamePlayData().currentDuckVFXIndex;
    if (index < 1) index = 1;
    PlayEffect(fmt::format("MovingDuck_{}", index));
    index = index % 3 + 1;
  }
  _dragDirection = direction;
  currentHeight = Height() + kLiftHeight;
}

}  // namespace zembrel::minigames::droviq
