#include "minigames/spindrel/floors.h"

#include <array>
#include <tuple>

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/shapes.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/world.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/rotators.h"
#include "minigames/spindrel/visit_services.h"

namespace zembrel::spindrel {
namespace {

constexpr float kRecycleAfterBreakupSeconds = 0.5f;
constexpr float kMostSliceDegrees = 30;
constexpr float kBevel = 0.08f;
constexpr float kDegreesPerStep = 5;
// A piece that swings slides over the pieces beside it, so its mesh stands this much proud of theirs on every side:
// where it lies over one of them no two surfaces share a plane, on which the depth test would draw both in stripes. It
// is far more than the depth buffer tells apart at the tower's distances, and less than a pixel on the screen. Its
// collider keeps the shape of the others'.
constexpr float kSwingLip = 0.005f;

// Sectors of one shape share their mesh.
class SectorMeshes {
 public:
  using Key = std::tuple<float, float, float, float, float>;

  std::shared_ptr<const TriangleMesh> Get(const Key& key) {
    auto& mesh = meshes[key];
    if (!mesh) {
      const auto [from, to, inner, outer, thickness] = key;
      mesh = std::make_shared<const TriangleMesh>(shapes::Sector({.innerRadius = inner,
                                                                  .outerRadius = outer,
                                                                  .thickness = thickness,
                                                                  .startAngle = from,
                                                                  .endAngle = to,
                                                                  .bevel = kBevel,
                                                                  .degreesPerStep = kDegreesPerStep}));
    }
    return mesh;
  }

 private:
  std::map<Key, std::shared_ptr<const TriangleMesh>> meshes;
};

// A piece swings when a `Rotator` turns it or anything between it and its floor: a sector on a swinging piece's child
// slides over its neighbours as much as the piece does.
bool Swings(const Object& piece) {
  for (const Object* at = &piece; at && !at->Get<Floor>(); at = at->Parent().Get()) {
    if (at->Get<Rotator>()) return true;
  }
  return false;
}

float Wrapped(float degrees) {
  const float wrapped = std::fmod(degrees, 360.0f);
  return wrapped < 0 ? wrapped + 360 : wrapped;
}

}  // namespace

ZEMBREL_COMPONENT(Sector);
ZEMBREL_COMPONENT(Floor);
ZEMBREL_COMPONENT(TurboFloorFactory);

void Sector::Describe(Fields<Sector>& f) {
  f.Add(FIELD(from)).Add(FIELD(to)).Add(FIELD(innerRadius)).Add(FIELD(outerRadius)).Add(FIELD(thickness));
}

bool Sector::Covers(float degrees) const {
  return std::abs(to - from) >= 360 || Wrapped(degrees - from) <= Wrapped(to - from);
}

void Sector::OnCreate() {
  Object& object = GetObject();
  if (!object.Get<MeshRenderer>()) {
    const float lip = Swings(object) ? kSwingLip : 0;
    object.Add<MeshRenderer>()->SetMesh(
        Shared<SectorMeshes>().Get({from, to, innerRadius - lip, outerRadius + lip, thickness + 2 * lip}));
  }
  if (object.Get<ConvexHullCollider>()) return;
  const float sweep = to - from;
  const int slices = std::max(1, CeilToInt(std::abs(sweep) / kMostSliceDegrees));
  for (int i = 0; i < slices; ++i) {
    const float a = from + sweep * static_cast<float>(i) / static_cast<float>(slices);
    const float b = from + sweep * static_cast<float>(i + 1) / static_cast<float>(slices);
    object.Add<ConvexHullCollider>()->SetPoints(RingSlicePoints(innerRadius, outerRadius, a, b, thickness));
  }
}

void Floor::Describe(Fields<Floor>&) {}

void Floor::OnCreate() {
  for (const Ref<Object>& child : GetObject().Children()) {
    transformStates.push_back({child, child->LocalPosition(), child->LocalRotation()});
  }
}

void Floor::OnEnable() {
  if (rotators.empty()) rotators = GetObject().GetAllInChildren<Rotator>();
  if (!broken) SetRotatorsEnabled(true);
}

void Floor::OnDisable() { SetRotatorsEnabled(false); }

void Floor::OnDestroy() {
  // Pieces still flying belong to no one else.
  for (const TransformState& state : transformStates) {
    if (state.trans && !state.trans->IsInside(GetObject())) state.trans->Destroy();
  }
}

void Floor::SetRotatorsEnabled(bool enabled) {
  for (const Ref<Rotator>& rotator : rotators) {
    if (rotator) rotator->SetEnabled(enabled);
  }
}

void Floor::Breakup(Color color, float force, float angularScale) {
  ChangeColor(color);
  Breakup(force, angularScale);
}

void Floor::Breakup(float force, float angularScale) {
  LogInfo("Floor Breakup");
  SetRotatorsEnabled(false);
  broken = true;
  // The pieces stay inside the game, so that leaving it takes them too.
  FloorPools* pools = MadeService<FloorPools>();
  const Ref<Object> scene = pools ? pools->GetPoolParent() : nullptr;
  for (const TransformState& state : transformStates) {
    Object& piece = *state.trans;
    piece.SetParent(scene ? scene : Ref<Object>(), KeepPose::World);
    piece.SetLayer(kDefaultLayer);
    Vec3 direction(0);
    if (const Ref<MeshRenderer> renderer = piece.Get<MeshRenderer>()) {
      const Box3 bounds = renderer->WorldBounds();
      if (!bounds.IsEmpty()) direction = bounds.Center() - piece.WorldPosition();
    }
    direction = glm::length(direction) > 0.00001f ? glm::normalize(direction) : Vec3(0);
    // The piece keeps its colliders, which give its body a shape: a body with none is not simulated, and the piece
    // would hang where the floor was. On the layer of flying pieces they meet nothing, neither the ball nor whole
    // floors nor one another (`MeetNothingInFlight`).
    const Ref<RigidBody> body = TryAddComponent<RigidBody>(piece);
    body->AddForce(direction * force, ForceMode::Impulse);
    body->SetAngularVelocity(direction * angularScale);
  }
  recycleCancel.Cancel();
  recycleCancel = CancellationSource::Linked(DestroyToken());
  pendingRecycle = RecycleLater();
}

Task<> Floor::RecycleLater() {
  co_await Delay(kRecycleAfterBreakupSeconds, recycleCancel.Token());
  Recycle();
}

void Floor::Recycle() {
  recycleCancel.Cancel();
  Reset();
  onRecycleEv.Emit(this);
}

void Floor::Reset() {
  for (const TransformState& state : transformStates) {
    if (!state.trans) continue;
    Object& piece = *state.trans;
    if (const Ref<RigidBody> body = piece.Get<RigidBody>()) body->Destroy();
    piece.SetParent(&GetObject(), KeepPose::World);
    piece.SetLocalPosition(state.localPos);
    piece.SetLocalRotation(state.localRotation);
    piece.SetLayer(kObstacleLayer);
    // The break-up leaves every collider as the scene set it, so the floor comes back as solid as it was.
  }
  broken = false;
  if (IsRunning()) SetRotatorsEnabled(true);
}

void Floor::ChangeColor(const ColorGroup& group) {
  for (const auto& modifier : GetObject().GetAllInChildren<MaterialPropertyBlockModifier>()) {
    const std::string& tag = modifier->GetObject().Tag();
    if (tag == kSafeSectorTag) modifier->SetMainColor(group.safeSector);
    if (tag == kDangerSectorTag) modifier->SetMainColor(group.dangerSector);
  }
}

void Floor::ChangeColor(Color color) {
  for (const auto& modifier : GetObject().GetAllInChildren<MaterialPropertyBlockModifier>()) {
    modifier->SetMainColor(color);
  }
}

FloorPool::FloorPool(Ref<Floor> origin, Ref<Object> parent) : origin(std::move(origin)) {
  root = Object::Create("[" + this->origin->GetObject().Name() + " Pool]", std::move(parent));
}

FloorPool::~FloorPool() {
  if (root) root->Destroy();
}

Ref<Floor> FloorPool::Rent() {
  Ref<Floor> floor;
  while (!idle.empty() && !floor) {
    floor = idle.back();
    idle.pop_back();
  }
  if (!floor) {
    const Ref<Object> copy = origin->GetObject().Clone(root);
    copy->SetName(origin->GetObject().Name() + "_clone");
    floor = copy->Get<Floor>();
    ++created;
    returns.Add(floor->OnRecycle().Subscribe([this](const Ref<Floor>& recycled) { Return(recycled); }));
  }
  Object& object = floor->GetObject();
  object.SetActive(true);
  object.SetWorldPosition(origin->GetObject().LocalPosition());
  object.SetLocalRotation(origin->GetObject().LocalRotation());
  return floor;
}

void FloorPool::Return(Ref<Floor> floor) {
  Object& object = floor->GetObject();
  object.SetActive(false);
  object.SetParent(root);
  idle.push_back(std::move(floor));
}

Ref<Floor> FloorPools::RentFromPool(const Ref<Floor>& floorOrigin) {
  auto& pool = floorPoolDic[floorOrigin->GetObject().Name()];
  if (!pool) pool = std::make_unique<FloorPool>(floorOrigin, GetPoolParent());
  return pool->Rent();
}

Ref<Object> FloorPools::GetPoolParent() {
  if (gamePlay) return gamePlay;
  if (const Ref<LevelGamePlay> found = World::Current().FindComponent<LevelGamePlay>()) {
    gamePlay = &found->GetObject();
    return gamePlay;
  }
  LogError("未找到 LevelGamePlay 对象，请检查场景结构！");
  return nullptr;
}

void TurboFloorFactory::Describe(Fields<TurboFloorFactory>& f) { f.Add(FIELD(floors)); }

Ref<Floor> TurboFloorFactory::Create() {
  FloorPools* pools = MadeService<FloorPools>();
  return pools ? pools->RentFromPool(Shared<Random>().Pick(floors)) : nullptr;
}

std::vector<std::pair<int, int>> FlyingPieceLayerPairs() {
  return {{kBallLayer, kDefaultLayer}, {kObstacleLayer, kDefaultLayer}, {kDefaultLayer, kDefaultLayer}};
}

void MeetNothingInFlight() {
  for (const auto& [a, b] : FlyingPieceLayerPairs()) Shared<PhysicsWorld>().SetLayersCollide(a, b, false);
}

std::function<void()> KeepTheHostsFlyingPieceLayers() {
  const std::array<int, 32> hostMeets = Shared<PhysicsWorld>().Settings().layersMet;
  return [hostMeets] {
    PhysicsWorld& world = Shared<PhysicsWorld>();
    PhysicsSettings settings = world.Settings();
    for (const auto& [a, b] : FlyingPieceLayerPairs()) {
      for (const auto& [row, column] : {std::pair(a, b), std::pair(b, a)}) {
        const int bit = 1 << column;
        settings.layersMet[row] = (settings.layersMet[row] & ~bit) | (hostMeets[row] & bit);
      }
    }
    world.SetSettings(settings);
  };
}

Ref<Object> NextSibling(const Object& object) {
  const Ref<Object> parent = object.Parent();
  if (!parent) return nullptr;
  const int next = object.SiblingIndex() + 1;
  return next < parent->ChildCount() ? parent->Child(next) : nullptr;
}

Ref<Object> LastChild(const Object& object) { return object.Child(object.ChildCount() - 1); }

}  // namespace zembrel::spindrel
