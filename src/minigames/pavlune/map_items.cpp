/*
 * Carries a map item through its life: it walks along a path, is picked, flies to the bar, hops,
 * bounces and is matched, or flies back on undo. A pick records parent, position, scale and draw
 * order before it moves the item to the interface's camera and layers, and the undo reads those
 * records to reverse the move. `clickable` tells the walk whether the item is still on the map.
 * `_isPuttingIntoContainer` makes flights and hops of one item wait for one another, and `flight`
 * cancels the one under way. The skeletal variant wraps pick and undo to switch animations.
 */
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/quote_helper.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/layers.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"
#include "minigames/pavlune/bezier.h"
#include "minigames/pavlune/slot_bar.h"

namespace zembrel::pavlune {

std::string VectorText(Vec3 vector) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", vector.x, vector.y, vector.z); }

namespace {

// A picked item is drawn at this order; the order it had on the map is kept in `originOrder`.
constexpr int kPickedOrder = 101;
constexpr int kBarLookFirstOrder = 40;
constexpr int kBarLookSettleMs = 200;
constexpr int kFlowerDelayMs = 500;
// Flight times start at this value and reach at most this plus `kFlightSpread`, so 0.2 to 0.4 s.
constexpr float kShortestFlight = 0.2f;
constexpr float kFlightSpread = 0.2f;
constexpr float kFlightGrow = 1.5f;
constexpr float kHopNear = 0.1f;
// One leg of the bounce and the time unit of the match. The bounce has six legs, about 0.35 s in
// total.
constexpr float kBounceStep = 0.058f;
constexpr float kUndoSeconds = 0.2f;
constexpr float kBurstScale = 1.3f;
constexpr float kBurstEffectSeconds = 2;
constexpr float kMatchDip = 0.4f;

void StopTweens(Object& object) { KillTweens(Ref<Mortal>(&object)); }

// The interface's sorting layer puts a picked item over the panel it flies to; the map's gives it back.
void SetSortingLayerDeep(Object& object, SortingLayer layer) {
  // Hidden sprites are included, so the map look that a bar look has replaced changes its layer
  // too.
  for (const Ref<WorldSprite>& sprite : object.GetAllInChildren<WorldSprite>(Inactive::Include)) {
    sprite->SetSortingLayer(layer);
  }
}

// Where an item shown by one camera stands for the other at the same point of the screen, and by how much its scale
// changes so that it keeps its size there: the map's camera sees far more of the world than the interface's, and
// still more or less as the map is zoomed.
struct SeenAgain {
  Vec3 position;
  float scale = 1;
};
SeenAgain SeenBy(const Camera& from, const Camera& to, Vec3 position) {
  // The viewport point is the common ground: the same fraction of the view is turned back into
  // world units by the other camera.
  const Vec3 shown = to.ViewportToWorldPoint(from.WorldToViewportPoint(position));
  // A second point one unit to the right is carried over as well, and the distance between the two
  // results is the scale. With flat cameras, if `from` shows 30 units across and `to` shows 10 on
  // the same screen, one unit becomes a third, so the scale is about 0.33.
  const Vec3 shownUnit = to.ViewportToWorldPoint(from.WorldToViewportPoint(position + Vec3(1, 0, 0)));
  const float scale = glm::length(Vec2(shownUnit - shown));
  // The depth is kept from the original position, since just x and y are translated. A length of
  // zero or one that is not finite falls back to 1, so that the item cannot vanish or get a broken
  // scale.
  return {Vec3(shown.x, shown.y, position.z), std::isfinite(scale) && scale > 0 ? scale : 1};
}

}  // namespace

ZEMBREL_COMPONENT(ClickableItem_Pavlune);
ZEMBREL_COMPONENT(ClickableItem_Pavlune_Skeletal);
ZEMBREL_COMPONENT(ClickableItem_Pavlune_Building);

void ClickableItem_Pavlune::Describe(Fields<ClickableItem_Pavlune>& f) { f.Add(FIELD(id)); }

void ClickableItem_Pavlune::OnCreate() {
  _item_Editor = Get<Item_MorvaneEditor>();
  // Found once, as it is placed: a picked member leaves its group's object for the bar, and the walk asks each frame.
  if (const Ref<Object> parent = GetObject().Parent()) {
    const auto group = parent->Get<Item_MorvaneEditor>();
    if (group && group->GetItemType() == ItemType::GroupItem) _group = group;
  }
}

Ref<Item_MorvaneEditor> ClickableItem_Pavlune::WalkingGroup() const {
  // The path is looked at on each call, so a group with an empty path counts as no walking group.
  return _group && !_group->path.empty() ? _group : nullptr;
}

Ref<GamePlay_Pavlune> ClickableItem_Pavlune::Play() const { return Service<GamePlay_Pavlune>(); }

// Looks through the children in order and falls back to the item's own sprite. Hidden ones count,
// so during a pick it can still return the map look under the bar look, and order changes then
// reach that sprite.
Ref<WorldSprite> ClickableItem_Pavlune::FirstRenderer() const {
  for (const Ref<Object>& child : GetObject().Children()) {
    if (const auto sprite = child->GetInChildren<WorldSprite>(Inactive::Include)) return sprite;
  }
  return GetObject().Get<WorldSprite>();
}

void ClickableItem_Pavlune::OnUpdate() {
  // A picked item is no longer clickable and so stops walking. In a group, the next member on the
  // map that updates takes over the stepping.
  if (!clickable || !_item_Editor) return;
  // A group's members carry no path of their own: the group walks its path, stepped by the first of its members still
  // on the map to update in a frame, so that it takes one step a frame however many it holds.
  Item_MorvaneEditor* mover = _item_Editor.Get();
  const bool byGroup = mover->path.empty();
  if (byGroup) {
    mover = WalkingGroup().Get();
    // Another member has already moved the group in this frame. Without this check a group of
    // three would walk three times as fast.
    if (!mover || mover->steppedFrame == Time::Frame()) return;
  }
  if (mover->PausedMovement()) return;
  const auto play = Play();
  if (!play || play->isPaused) return;
  if (byGroup) mover->steppedFrame = Time::Frame();
  mover->MoveAlongPath();
}

// Turns a map item into a picked one. The records for the undo come first, because the steps after
// them change parent, position, scale and draw order. The flight to a slot is not started here but
// by `DoPutIntoContainerAnimation`.
void ClickableItem_Pavlune::OnItemClicked() {
  const auto play = Play();
  if (!play) return;
  Object& self = GetObject();
  play->PlaySfxByName("gameplay_item_highlight");
  clickable = false;
  originParent = self.Parent();
  originPos = self.WorldPosition();
  originLocalPos = self.LocalPosition();
  const Ref<Group_MorvaneEditor> group = _item_Editor ? _item_Editor->GroupItem() : nullptr;
  // A member's size on the map comes partly from its group, and that part is lost once it hangs
  // under the level root. The group's own scale is therefore recorded: with a group at 2 and a
  // member at 1, the undo aims for 2 under the root.
  originScale = group ? group->GetObject().LocalScale() : self.LocalScale();
  LogError("originScale: {}", VectorText(originScale));
  LogError("transform.localScale: {}", VectorText(self.LocalScale()));
  if (const auto renderer = FirstRenderer()) {
    originOrder = renderer->SortingOrder();
    renderer->SetSortingOrder(kPickedOrder);
  }
  const auto alias = play->GetItemAliasManager() ? play->GetItemAliasManager()->ItemAlias() : nullptr;
  // An item may have a separate look for the bar. When the alias gives none, or gives this item
  // itself, the map look is kept and no clone is made.
  const Ref<Item_MorvaneEditor> look = alias && _item_Editor ? alias->GetDefaultItem(*_item_Editor) : nullptr;
  LogError("OnItemClicked defaultItem: {}", look ? look->GetObject().Name() : "null");
  if (look && look != _item_Editor) {
    // Taken before the clone is added: for an item without children, `Child(0)` would afterwards
    // be the clone itself, and the bar look would be hidden.
    const Ref<Object> firstChild = self.ChildCount() > 0 ? self.Child(0) : nullptr;
    const Ref<Object> source = look->GetObject().ChildCount() > 0 ? look->GetObject().Child(0) : look->GetObject();
    defaultObj = source->Clone(self);
    // The pose copied from the source is reset, so that the bar look sits exactly on the item and
    // follows its scale.
    defaultObj->SetLocalPosition(Vec3(0));
    defaultObj->SetLocalRotation(Vec3(0));
    defaultObj->SetLocalScale(Vec3(1));
    defaultObj->SetActive(true);
    SetLayerDeep(*defaultObj, kUiLayer);
    if (const auto renderer = defaultObj->GetInChildren<WorldSprite>(Inactive::Include)) {
      renderer->SetSortingOrder(kBarLookFirstOrder);
      // The sprite is a parameter and not a capture: a coroutine keeps its parameters in its own
      // frame, while the captures would go with the temporary lambda at the end of this statement.
      // It is tested after the wait because a quick undo destroys the bar look.
      [](Ref<WorldSprite> sprite) -> Task<> {
        co_await DelayMs(kBarLookSettleMs);
        if (sprite) sprite->SetSortingOrder(kPickedOrder);
      }(renderer)
                                         .Forget();
    }
    if (firstChild) firstChild->SetActive(false);
  }
  const Ref<Object> levelRoot =
      play->levelContainer && play->levelContainer->ChildCount() > 0 ? play->levelContainer->Child(0) : nullptr;
  if (play->turnOnGrassEffect && _item_Editor && _item_Editor->hasGrassEffect && !play->flowerAnimation.empty() &&
      levelRoot) {
    // The patch of an earlier pick, which its undo brought back under the building, gives way to this one: it would
    // otherwise ride with the building to the bar.
    if (grassUnderBuilding) grassUnderBuilding->Destroy();
    // Created under the item and then moved to the level root with its world pose, so the patch
    // starts at the building's place but stays behind when the building leaves. It is hidden until
    // `GrowFlowerPatch` shows it.
    grassUnderBuilding = Instantiate(play->flowerAnimation, self, "pavlune");
    grassUnderBuilding->SetActive(false);
    grassUnderBuilding->SetParent(levelRoot, KeepPose::World);
    Vec3 scale = _item_Editor->GetObject().LocalScale();
    if (_item_Editor->grassEffectNeedFilp) scale.x = -scale.x;
    grassUnderBuilding->SetLocalScale(scale);
    if (_item_Editor->useLongGrassEffect) {
      const float sx = _item_Editor->GetObject().LocalScale().x;
      // The side depends on the sign of the patch's final x scale, after the flip. A positive one
      // shifts by -0.61 in both cases: unflipped with `sx` 1, or flipped with `sx` -1. A negative
      // one shifts to the right, by 0.44 when flipped and 0.74 when not.
      const float shift = _item_Editor->grassEffectNeedFilp ? (sx < 0 ? -0.61f : 0.44f) : (sx > 0 ? -0.61f : 0.74f);
      grassUnderBuilding->SetWorldPosition(_item_Editor->GetObject().WorldPosition() + Vec3(shift, 0, 0));
    }
    GrowFlowerPatch(grassUnderBuilding, _item_Editor->useLongGrassEffect).Forget();
  }
  if (levelRoot) self.SetParent(levelRoot, KeepPose::World);
  SetLayerDeep(self, kUiLayer);
  SetSortingLayerDeep(self, SortingLayer::UI);
  if (play->pavluneCamera && play->pavluneCanvasCamera) {
    // From here on the interface's camera shows the item. Position and scale are converted
    // together, so that it does not jump or change size on the screen at the moment of the pick.
    const SeenAgain seen = SeenBy(*play->pavluneCamera, *play->pavluneCanvasCamera, self.WorldPosition());
    self.SetWorldPosition(seen.position);
    self.SetLocalScale(self.LocalScale() * seen.scale);
  }
  if (_item_Editor && _item_Editor->HaveMovingPath()) _item_Editor->PauseMovement();
}

Task<> ClickableItem_Pavlune::GrowFlowerPatch(Ref<Object> patch, bool longGrass) {
  // Held as a `Ref` across the wait, so that an item destroyed meanwhile can be told from one that
  // still exists.
  const Ref<ClickableItem_Pavlune> self(this);
  co_await DelayMs(kFlowerDelayMs);
  if (!patch) co_return;
  // A building that came back from the bar meanwhile stands over its flowers again: they take their sway but hold its
  // first frame, as they do after a later undo.
  const bool buildingBack = self && self->clickable;
  const int pose = longGrass ? 3 : Shared<Random>().Range(1, 3);
  if (const auto skeleton = patch->GetInChildren<SkeletonAnimation>(Inactive::Include)) {
    if (skeleton->Player().HasAnimation(fmt::format("Glass{}", pose))) {
      skeleton->Player().SetAnimation(0, fmt::format("Glass{}", pose), false);
    }
    skeleton->SetSortingOrder(1);
    skeleton->Player().SetTimeScale(buildingBack ? 0 : 1);
  }
  patch->SetActive(true);
}

// The bounce lives in `_move` as a sequence and the other motions are tweens on the object, so
// both have to be stopped before a new motion sets the position.
void ClickableItem_Pavlune::StopMotion() {
  _move.Kill();
  StopTweens(GetObject());
}

void ClickableItem_Pavlune::FollowBar(Vec3 rest) {
  // A flight or hop has its own target, and moving the item here would fight with it.
  if (_isPuttingIntoContainer) return;
  StopMotion();
  GetObject().SetWorldPosition(rest);
}

// Flies the item along a curve to its slot while it swells and then shrinks to the slot's scale.
// It first waits for an earlier flight or hop of this item to end, so time and curve are worked
// out from where the item stands then.
Task<> ClickableItem_Pavlune::DoPutIntoContainerAnimation(Vec3 scale, Vec3 target) {
  co_await WaitUntil([this] { return !_isPuttingIntoContainer; });
  StopMotion();
  _isPuttingIntoContainer = true;
  Object& self = GetObject();
  const float flyTime = CalculateItemFlyTime();
  const auto [m1, m2] = GenerateBezierMidPoint(target);
  self.SetLocalRotation(Vec3(0));
  Vec3 local = self.LocalScale();
  // The sign of the x scale is matched to the target's before the tween. Going from -0.5 to 0.8
  // would otherwise pass through zero width; here it starts from 0.5, and the item is mirrored at
  // once.
  if ((scale.x < 0) != (local.x < 0)) {
    local.x = -local.x;
    self.SetLocalScale(local);
  }
  const Ref<Object> object = self;
  // A third of the flight grows the item to 1.5 times its size and the other two thirds bring it
  // to the target scale. A flight of 0.3 s takes 0.1 s and 0.2 s, so the scaling ends with the
  // flight.
  TweenScale(object, local * kFlightGrow, flyTime / 3).OnComplete([object, scale, flyTime] {
    if (object) TweenScale(object, scale, flyTime / 3 * 2);
  });
  // A cancelled flight ends quietly here, so that the flag below is still cleared and a waiting
  // flight or hop can begin.
  try {
    co_await GamePlay::BezierTween::StartBezierTween(object, self.WorldPosition(), m1, m2, target, flyTime,
                                                     Ease::Linear, flight.Token());
  } catch (const Cancelled&) {
  }
  _isPuttingIntoContainer = false;
}

// Maps the item's distance from the first slot linearly onto the time, between the distances of
// the two anchors. With anchors at 4 and 12 and the item at 8, it gives (8 - 4) * 0.2 / (12 - 4) +
// 0.2 = 0.3 s. Without a panel, slot or anchor the shortest time is used.
float ClickableItem_Pavlune::CalculateItemFlyTime() const {
  const auto play = Play();
  const IGamePanel* panel = play ? play->GamePanel() : nullptr;
  const auto bar = panel ? panel->Containers() : nullptr;
  if (!panel || !bar || bar->GetObject().ChildCount() == 0 || !panel->MinFlytimeAnchor() ||
      !panel->MaxFlytimeAnchor()) {
    return kShortestFlight;
  }
  const Vec3 slot = bar->GetObject().Child(0)->WorldPosition();
  const float d = glm::distance(GetObject().WorldPosition(), slot);
  const float dMin = glm::distance(panel->MinFlytimeAnchor()->WorldPosition(), slot);
  const float dMax = glm::distance(panel->MaxFlytimeAnchor()->WorldPosition(), slot);
  // Anchors at equal or reversed distances would divide by zero or turn the scale around.
  if (dMax <= dMin) return kShortestFlight;
  const float t = (d - dMin) * kFlightSpread / (dMax - dMin) + kShortestFlight;
  // Items nearer than the near anchor or beyond the far one are held to the ends of the range.
  return std::clamp(t, kShortestFlight, kShortestFlight + kFlightSpread);
}

// Gives the two inner control points of the flight curve, at one and two thirds of the way in x
// and at 3 and 6 units above the start. From x 0 to x 9 they lie at x 3 and 6. The heights do not
// depend on the target's, so the item rises first.
std::pair<Vec3, Vec3> ClickableItem_Pavlune::GenerateBezierMidPoint(Vec3 targetPos) const {
  const Vec3 p = GetObject().WorldPosition();
  const float dx = (targetPos.x - p.x) / 3;
  const float dy = (targetPos.y - p.y) / 3;
  return {Vec3(p.x + dx, p.y + 3, p.z + dy), Vec3(p.x + 2 * dx, p.y + 6, p.z + dy)};
}

// Moves an item sideways to another slot in a low arc. It shares the waiting and the flag with the
// flight to the bar, so a hop asked for during the flight begins after the landing.
Task<> ClickableItem_Pavlune::StartJump(Vec3 target, float duration) {
  co_await WaitUntil([this] { return !_isPuttingIntoContainer; });
  StopMotion();
  _isPuttingIntoContainer = true;
  Object& self = GetObject();
  const Vec3 p = self.WorldPosition();
  // An item already within 0.1 of the slot in x stays where it is, and the hop ends at once.
  if (std::abs(p.x - target.x) > kHopNear) {
    // The control point lies halfway in x and half a unit above the start: from x 4 to x 2 it is
    // at 2 - (2 - 4) * 0.5 = 3. It is passed twice because the curve takes two inner points.
    const Vec3 control(target.x - (target.x - p.x) * 0.5f, p.y + 0.5f, target.z);
    try {
      co_await GamePlay::BezierTween::StartBezierTween(self, p, control, control, target, duration, Ease::Linear,
                                                       flight.Token());
    } catch (const Cancelled&) {
    }
  }
  _isPuttingIntoContainer = false;
}

void ClickableItem_Pavlune::PlayFlyIntoContainerBounceAnimation() {
  if (const auto play = Play()) play->PlaySfxByName(play->selectSFXName());
  StopTweens(GetObject());
  const Ref<Object> self = GetObject();
  const float y = self->WorldPosition().y;
  Sequence sequence;
  // Three swings around the landing height, down 0.4, up 0.2 and down 0.1. A leg back to `y`
  // follows each, so the item ends exactly where it landed.
  for (const float offset : {-0.4f, 0.2f, -0.1f}) {
    sequence.Append(TweenY(self, Space::World, y + offset, kBounceStep).SetEase(Ease::Linear));
    sequence.Append(TweenY(self, Space::World, y, kBounceStep).SetEase(Ease::Linear));
  }
  // Kept so that `StopMotion` can break off the bounce.
  _move = sequence;
}

Task<> ClickableItem_Pavlune::Dip(float offset, float goDownDuration, float recoverDuration) {
  const Ref<Object> self = GetObject();
  const Vec3 origin = self->WorldPosition();
  co_await TweenY(self, Space::World, origin.y + offset, goDownDuration).SetEase(Ease::Linear);
  // Returns to the full position noted at the start, not just its height. The item can be
  // destroyed during the first leg, hence the test.
  if (self) co_await TweenWorldPosition(self, origin, recoverDuration).SetEase(Ease::Linear);
}

Task<> ClickableItem_Pavlune::PlayGoDownAnimation(float amplitude, float goDownDuration, float recoverDuration) {
  return Dip(-amplitude, goDownDuration, recoverDuration);
}

Task<> ClickableItem_Pavlune::PlayGoUpAnimation(float amplitude, float goDownDuration, float recoverDuration) {
  return Dip(amplitude, goDownDuration, recoverDuration);
}

// Orders 0 and 2 are the outer items, which swing out over a curve and then meet at the centre;
// order 1 is the middle one, which goes there directly and swells. Both take six steps, 1 + 1 + 2
// + 2 and 1 + 1 + 1 + 3, about 0.35 s, so they vanish together. After each wait the item is tested
// again, since it may have been destroyed meanwhile.
Task<> ClickableItem_Pavlune::PlayMatchAnimation(int order, Vec3 bezierMidPoint, Vec3 bezierDestination,
                                                 Vec3 matchCenter) {
  // Set before the first wait, so that other code sees the item as gone while its object is still
  // animating.
  isGone = true;
  StopMotion();
  flight.Cancel();
  const Ref<Object> self = GetObject();
  const float step = kBounceStep;
  if (order == 0 || order == 2) {
    co_await TweenY(self, Space::World, self->WorldPosition().y - kMatchDip, step).SetEase(Ease::Linear);
    if (!self) co_return;
    co_await TweenY(self, Space::World, self->WorldPosition().y + kMatchDip, step).SetEase(Ease::Linear);
    if (!self) co_return;
    co_await GamePlay::BezierTween::StartBezierTween(self, self->WorldPosition(), bezierMidPoint, bezierMidPoint,
                                                     bezierDestination, 2 * step, Ease::InOutSine);
    if (!self) co_return;
    co_await TweenWorldPosition(self, matchCenter, 2 * step).SetEase(Ease::Linear);
    if (self) self->Destroy();
  } else if (order == 1) {
    // One order higher, so that the middle item is drawn over the outer two when they meet.
    if (const auto renderer = FirstRenderer()) renderer->SetSortingOrder(renderer->SortingOrder() + 1);
    co_await TweenY(self, Space::World, self->WorldPosition().y - kMatchDip, step).SetEase(Ease::Linear);
    if (!self) co_return;
    co_await TweenY(self, Space::World, self->WorldPosition().y + kMatchDip, step).SetEase(Ease::Linear);
    if (!self) co_return;
    co_await TweenWorldPosition(self, matchCenter, step).SetEase(Ease::Linear);
    if (!self) co_return;
    co_await TweenScale(self, self->LocalScale() * kBurstScale, 3 * step).SetEase(Ease::Linear);
    if (!self) co_return;
    const auto play = Play();
    const auto* templates = Service<TemplateCenter_Pavlune>();
    if (templates && play) {
      const auto& effects = templates->GetVFXTemplateDic();
      if (const auto burst = effects.find("ThreeMatch"); burst != effects.end()) {
        // Placed under the item's parent and not under the item, which is destroyed a few lines
        // below and would take the effect with it.
        const Ref<Object> effect = Instantiate(burst->second, self->Parent(), "pavlune");
        SetLayerDeep(*effect, kUiLayer);
        SetSortingLayerDeep(*effect, SortingLayer::UI);
        float height = 0;
        // The burst is centred half the collider's height above the item's position: a collider 2
        // units high lifts it by 1. Without a collider it stays at the position itself.
        if (const auto collider = self->GetInChildren<PolygonCollider2D>(Inactive::Include)) {
          height = collider->Bounds().size.y;
        }
        effect->SetWorldPosition(self->WorldPosition() + Vec3(0, height / 2, 0));
        effect->SetLocalScale(Vec3(5));
        effect->DestroyAfter(kBurstEffectSeconds);
      }
      play->PlaySfxByName(play->mergeSFXName());
    }
    self->Destroy();
  }
}

Task<> ClickableItem_Pavlune::Undo() {
  // A flight still on its way is called off: the item goes back from where it is.
  flight.Cancel();
  // A cancelled source stays cancelled, so a later pick needs a new one or its flight would end at
  // once.
  flight = CancellationSource();
  StopMotion();
  _isPuttingIntoContainer = false;
  isFlyingBack = true;
  const Ref<Object> self = GetObject();
  // The bar look goes, and the map look comes back; the item's own pieces, such as a building's grass, stay with it.
  if (defaultObj) defaultObj->Destroy();
  defaultObj = nullptr;
  // The map look is the first child, the one that the pick hid.
  if (self->ChildCount() > 0) self->Child(0)->SetActive(true);
  const auto play = Play();
  if (play) play->PlaySfxByName("Backward");
  SetLayerDeep(*self, kMapLayer);
  SetSortingLayerDeep(*self, SortingLayer::Default);
  if (play && play->pavluneCamera && play->pavluneCanvasCamera) {
    // The factor is worked out again and not inverted from the pick, since the map may have been
    // zoomed in between.
    const SeenAgain seen = SeenBy(*play->pavluneCanvasCamera, *play->pavluneCamera, self->WorldPosition());
    self->SetWorldPosition(seen.position);
    self->SetLocalScale(self->LocalScale() * seen.scale);
  }
  LogError("originScale: {}", VectorText(originScale));
  const Ref<Item_MorvaneEditor> walking = WalkingGroup();
  if (walking && originParent.Get() == &walking->GetObject()) {
    // A member of a group that walks flies back within the group, to its place there, so that it lands where the
    // group has walked to by then. It ends at the size that a flight back outside the group would give it.
    const Vec3 size = (self->Parent() ? self->Parent()->WorldScale() : Vec3(1)) * originScale;
    // The world pose is kept while the parent changes, so the flight starts from where the item is
    // seen. With a target size of 2 and a group at world scale 2, the local scale tweens to 1.
    self->SetParent(originParent, KeepPose::World);
    TweenLocalPosition(self, originLocalPos, kUndoSeconds);
    co_await TweenScale(self, size / originParent->WorldScale(), kUndoSeconds);
    if (!self) co_return;
  } else {
    // The move and the scaling run side by side for the same time, so waiting for the scaling
    // covers both. The old parent is given back after the landing, since the target is a world
    // position.
    TweenWorldPosition(self, originPos, kUndoSeconds);
    co_await TweenScale(self, originScale, kUndoSeconds);
    if (!self) co_return;
    if (originParent) self->SetParent(originParent, KeepPose::World);
  }
  // The item can be tapped and walks again from here on, not during the flight back.
  isFlyingBack = false;
  clickable = true;
  if (const auto renderer = FirstRenderer()) renderer->SetSortingOrder(originOrder);
  isOnBar = false;
  if (grassUnderBuilding) {
    // The patch hangs under the building again and so moves with it, until another pick replaces
    // it.
    grassUnderBuilding->SetParent(self, KeepPose::World);
    if (const auto skeleton = grassUnderBuilding->GetInChildren<SkeletonAnimation>(Inactive::Include)) {
      // Back on the first frame of their sway, and held there while the building stands over them.
      SkeletonPlayer& player = skeleton->Player();
      player.SetToSetupPose();
      if (const std::string current(player.CurrentAnimation(0)); !current.empty())
        player.SetAnimation(0, current, false);
      player.SetTimeScale(0);
    }
  }
}

void ClickableItem_Pavlune::CallOffPick() {
  if (const auto play = Play()) play->PlaySfxByName("Backward");
  clickable = true;
  isOnBar = false;
}

void ClickableItem_Pavlune_Skeletal::Describe(Fields<ClickableItem_Pavlune_Skeletal>& f) {
  f.Base<ClickableItem_Pavlune>();
}

Ref<SkeletonAnimation> ClickableItem_Pavlune_Skeletal::Skeleton() const {
  return GetObject().GetInChildren<SkeletonAnimation>(Inactive::Include);
}

void ClickableItem_Pavlune_Skeletal::OnItemClicked() {
  ClickableItem_Pavlune::OnItemClicked();
  const auto skeleton = Skeleton();
  if (!skeleton || !skeleton->Player().IsLoaded()) return;
  // Noted before the switch to "Bar", for the undo to restore. An item that already plays "Bar" on
  // the map keeps it throughout.
  mapAnimationName = std::string(skeleton->Player().CurrentAnimation(0));
  if (mapAnimationName != "Bar" && skeleton->Player().HasAnimation("Bar"))
    skeleton->Player().SetAnimation(0, "Bar", true);
}

Task<> ClickableItem_Pavlune_Skeletal::Undo() {
  // The item keeps its "Bar" animation during the flight back and changes after landing.
  co_await ClickableItem_Pavlune::Undo();
  const auto skeleton = Skeleton();
  if (!skeleton || !skeleton->Player().IsLoaded() || mapAnimationName == "Bar" || mapAnimationName.empty()) co_return;
  if (skeleton->Player().HasAnimation(mapAnimationName)) skeleton->Player().SetAnimation(0, mapAnimationName, true);
}

}  // namespace zembrel::pavlune
