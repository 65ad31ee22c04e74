#include "launch/demos/tower_demo.h"

#include "engine/async/scheduler.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/particles_3d.h"
#include "engine/mesh/shapes.h"
#include "engine/mesh/trail.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace zembrel::launch {
namespace {

constexpr float kFloorGap = 3;
constexpr int kSectors = 12;
constexpr float kSectorDegrees = 360.0f / kSectors;
constexpr float kInnerRadius = 0.55f;
constexpr float kOuterRadius = 2.7f;
constexpr float kThickness = 0.4f;
constexpr float kBallRadius = 0.32f;
constexpr float kBallDistance = 1.75f;  // from the axis, towards the camera
// Clear of the floor above: the ball's top stays below its underside.
constexpr float kHopHeight = 1.6f;
constexpr int kHopsPerFloor = 2;
// A gap of one sector is barely wider than the ball, which would catch on its edges.
constexpr int kGapSectors = 2;
// The scene's own gravity (its PhysicsScene), for a snappy hop.
constexpr float kGravity = 40;
// Short enough that the gap is under the ball before it comes down again.
constexpr float kTurnSeconds = 0.42f;
// Below the last floor: a ball that got there starts again from the top.
constexpr float kLostBelow = 6;

// A colour set of the tower, as themes give them.
struct Theme {
  Color ball, pole, safe, danger;
};
constexpr Theme kTheme{Color::FromRgb(0xff7eb6), Color::FromRgb(0xd9c8f5), Color::FromRgb(0x4cc9f0),
                       Color::FromRgb(0xff4d5e)};

// The ball stands at angle -90 (towards -z, the camera); a floor's gap must be
// turned there to let it through.
constexpr float kBallAngle = 90;

}  // namespace

ZEMBREL_COMPONENT(TowerDemo);

void TowerDemo::Describe(Fields<TowerDemo>& f) {
  f.Add(FIELD(floors)).Add(FIELD(seed)).Add(FIELD(camera)).Add(FIELD(ball)).Add(FIELD(splash));
}

void TowerDemo::OnCreate() {
  hostAmbient = Shared<RenderSettings>().GetAmbient();
  Shared<RenderSettings>().SetAmbient({AmbientMode::Flat, Color::FromRgb(0x9a8fc8), 0.6f});
  if (camera) cameraStart = camera->WorldPosition();
  if (!ball) throw InvalidArgument("TowerDemo needs its ball");
  const Ref<RigidBody> body = ball->Get<RigidBody>();
  if (!body) throw InvalidArgument("TowerDemo's ball needs a rigid body");
  BuildTower();
  body->onContactBegin.Subscribe(this, [this](const Contact& contact) { Land(contact); });
  Restart();
}

void TowerDemo::OnDestroy() { Shared<RenderSettings>().SetAmbient(hostAmbient); }

void TowerDemo::BuildTower() {
  Random random(seed);
  tower = Object::Create("Tower", &GetObject());
  const Ref<Object> pole = Object::Create("Pole", tower);
  const float height = kFloorGap * static_cast<float>(floors + 2);
  pole->SetLocalPosition(Vec3(0, -height / 2 + kFloorGap, 0));
  const Ref<MeshRenderer> poleRenderer = pole->Add<MeshRenderer>();
  poleRenderer->SetMesh(std::make_shared<const TriangleMesh>(shapes::Cylinder(kInnerRadius, height, 0, 32)));
  poleRenderer->SetColor(kTheme.pole);

  // Every sector shares one mesh and one material; each shows its own colour
  // through its properties.
  const auto sector = std::make_shared<const TriangleMesh>(shapes::Sector({.innerRadius = kInnerRadius,
                                                                           .outerRadius = kOuterRadius,
                                                                           .thickness = kThickness,
                                                                           .startAngle = 0,
                                                                           .endAngle = kSectorDegrees,
                                                                           .bevel = 0.08f,
                                                                           .degreesPerStep = 5}));
  const auto apart = [](int a, int b) {
    return std::min((a - b + kSectors) % kSectors, (b - a + kSectors) % kSectors);
  };
  int landing = -kSectors;  // the sector that the ball lands on, where the gap
                            // above let it through
  for (int f = 0; f < floors; ++f) {
    const Ref<Object> ring = Object::Create(fmt::format("Floor{}", f), tower);
    ring->SetLocalPosition(Vec3(0, -kFloorGap * static_cast<float>(f), 0));
    rings.push_back(ring);
    int gap = random.Range(0, kSectors);
    while (f > 0 && apart(gap, landing) < 3) gap = random.Range(0, kSectors);
    gapAngles.push_back((static_cast<float>(gap) + kGapSectors / 2.0f) * kSectorDegrees);
    for (int s = 0; s < kSectors; ++s) {
      const int fromGap = (s - gap + kSectors) % kSectors;
      if (fromGap < kGapSectors) continue;
      const Ref<Object> piece = Object::Create(fmt::format("Sector{}", s), ring);
      piece->SetLocalRotation(Vec3(0, static_cast<float>(s) * kSectorDegrees, 0));
      const Ref<MeshRenderer> renderer = piece->Add<MeshRenderer>();
      renderer->SetMesh(sector);
      piece->Add<ConvexHullCollider>()->SetPoints(
          RingSlicePoints(kInnerRadius, kOuterRadius, 0, kSectorDegrees, kThickness));
      // Danger sectors keep away from where the ball lands and from the way it
      // is turned to the gap.
      const bool danger = f > 0 && apart(s, landing) >= 2 && apart(s, gap) >= 3 && random.Value() < 0.25f;
      MaterialPropertyBlock block;
      renderer->GetPropertyBlock(block);
      block.SetColor(kColorProperty, danger ? kTheme.danger : kTheme.safe);
      renderer->SetPropertyBlock(block);
    }
    landing = static_cast<int>(gapAngles.back() / kSectorDegrees) % kSectors;
  }

  const Ref<MeshRenderer> ballRenderer = ball->GetOrAdd<MeshRenderer>();
  ballRenderer->SetMesh(std::make_shared<const TriangleMesh>(shapes::Ball(kBallRadius, 4)));
  ballRenderer->SetColor(kTheme.ball);
  if (const Ref<Trail> trail = ball->Get<Trail>()) trail->SetColor(kTheme.ball.WithAlpha(0.85f));
}

void TowerDemo::Restart() {
  floor = 0;
  bounces = 0;
  turnTime = -1;
  turnFrom = turnTo = -gapAngles.front() + kBallAngle + 150;
  tower->SetLocalRotation(Vec3(0, turnFrom, 0));
  cameraHeight = 0;
  ball->SetLocalPosition({0, kThickness / 2 + kBallRadius + kHopHeight, -kBallDistance});
  if (const Ref<RigidBody> body = ball->Get<RigidBody>()) body->SetVelocity(Vec3(0));
  if (const Ref<Trail> trail = ball->Get<Trail>()) trail->Clear();
}

int TowerDemo::FloorOf(const Object& object) const {
  const Object* ring = object.Parent().Get();
  for (size_t f = 0; ring && f < rings.size(); ++f) {
    if (rings[f].Get() == ring) return static_cast<int>(f);
  }
  return -1;
}

void TowerDemo::Land(const Contact& contact) {
  const int landed = contact.other ? FloorOf(*contact.other) : -1;
  if (landed < 0 || contact.normal.y < 0.5f) return;
  const Ref<RigidBody> body = ball->Get<RigidBody>();
  // Landing where two sectors meet touches both at once; the first already threw it up.
  const float hopSpeed = std::sqrt(2 * kGravity * kHopHeight);
  if (body->Velocity().y > hopSpeed / 2) return;
  if (landed != floor) bounces = 0;
  floor = landed;
  ++bounces;
  if (splash) {
    splash->GetObject().SetWorldPosition(contact.point);
    splash->Play();
  }
  if (bounces >= kHopsPerFloor && floor + 1 == floors) {
    Restart();
    return;
  }
  body->SetVelocity({0, hopSpeed, 0});
  if (bounces >= kHopsPerFloor) {
    turnFrom = tower->LocalRotation().y;
    turnTo = -gapAngles[static_cast<size_t>(floor)] + kBallAngle;
    turnTime = 0;
  }
}

void TowerDemo::OnUpdate() {
  if (turnTime >= 0) {
    turnTime += Time::Delta();
    const float t = std::min(turnTime / kTurnSeconds, 1.0f);
    tower->SetLocalRotation(Vec3(0, Lerp(turnFrom, turnTo, t * t * (3 - 2 * t)), 0));
    if (t >= 1) turnTime = -1;
  }
  const float floorY = -kFloorGap * static_cast<float>(floor);
  if (ball->WorldPosition().y < -kFloorGap * static_cast<float>(floors) - kLostBelow) Restart();
  // The camera follows the floors down, not every hop.
  cameraHeight = Lerp(cameraHeight, floorY, Time::Delta() * 3);
  if (camera) camera->SetWorldPosition(cameraStart + Vec3(0, cameraHeight, 0));
}

}  // namespace zembrel::launch
