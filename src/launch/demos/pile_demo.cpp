/*
 * Builds a walled tray and a stack of waiting toys under its own object, then leaves the fall to
 * physics: there is no update step. The tray pieces have colliders but no rigid body, while each
 * toy gets both. The scene's flat ambient light replaces a setting shared with the host, so the
 * earlier value is kept from creation until destruction, when it is put back.
 */
#include "launch/demos/pile_demo.h"

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/shapes.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace zembrel::launch {
namespace {

constexpr std::array kToys = {"duck", "block", "ball", "car", "donut", "top", "bear", "rocket"};
constexpr float kSpacing = 1.05f;  // between toys as they wait to fall, so that none starts inside another
constexpr float kDropHeight = 3;   // of the lowest toys above the floor
constexpr float kWall = 0.5f;
constexpr float kWallHeight = 1.8f;
constexpr Color kTrayColor = Color::FromRgb(0x6b3fa0);
constexpr Color kTrayLip = Color::FromRgb(0x8a5cc4);

}  // namespace

ZEMBREL_COMPONENT(PileDemo);

void PileDemo::Describe(Fields<PileDemo>& f) {
  f.Add(FIELD(count)).Add(FIELD(seed)).Add(FIELD(trayWidth)).Add(FIELD(trayDepth));
}

void PileDemo::OnCreate() {
  // Must be read before the next line overwrites it, or OnDestroy would restore the demo's own
  // light.
  hostAmbient = Shared<RenderSettings>().GetAmbient();
  Shared<RenderSettings>().SetAmbient({AmbientMode::Flat, Color::FromRgb(0x8a86b8), 0.75f});
  BuildTray();
  DropToys();
}

void PileDemo::OnDestroy() { Shared<RenderSettings>().SetAmbient(hostAmbient); }

void PileDemo::BuildTray() {
  const Ref<Object> tray = Object::Create("Tray", &GetObject());
  const auto piece = [&](const char* name, Vec3 size, Vec3 at, Color color) {
    const Ref<Object> object = Object::Create(name, tray);
    object->SetLocalPosition(at);
    const Ref<MeshRenderer> renderer = object->Add<MeshRenderer>();
    renderer->SetMesh(std::make_shared<const TriangleMesh>(shapes::RoundedBox(size, 0.2f, 2)));
    renderer->SetColor(color);
    object->Add<BoxCollider>()->SetSize(size);
  };
  const float outerWidth = trayWidth + 2 * kWall;
  // With a height of 1.8 the centre is 0.7, so walls run from -0.2 to 1.6. The floor's top is at
  // 0, so they sink into it and leave no slit.
  const float wallY = kWallHeight / 2 - 0.2f;
  piece("Floor", {outerWidth, 0.4f, trayDepth + 2 * kWall}, {0, -0.2f, 0}, kTrayColor);
  piece("Near", {outerWidth, kWallHeight, kWall}, {0, wallY, -(trayDepth + kWall) / 2}, kTrayLip);
  piece("Far", {outerWidth, kWallHeight, kWall}, {0, wallY, (trayDepth + kWall) / 2}, kTrayLip);
  // The side walls span just the inner depth, because the near and far walls are wide enough to
  // fill the corners.
  piece("Left", {kWall, kWallHeight, trayDepth}, {-(trayWidth + kWall) / 2, wallY, 0}, kTrayLip);
  piece("Right", {kWall, kWallHeight, trayDepth}, {(trayWidth + kWall) / 2, wallY, 0}, kTrayLip);
}

void PileDemo::DropToys() {
  Random random(seed);
  const Ref<Object> pile = Object::Create("Toys", &GetObject());
  // They wait in layers above the tray, each a little off its place and turned its own way, and fall together.
  const int columns = std::max(1, static_cast<int>((trayWidth - 1) / kSpacing));
  // A tray of 7 by 10 gives 5 columns and 8 rows, so 150 toys fill three layers of 40 and put 30
  // in a fourth. The minimum of 1 keeps the divisions below from dividing by zero in a tiny tray.
  const int rows = std::max(1, static_cast<int>((trayDepth - 1) / kSpacing));
  Ref<Object> picked;
  for (int i = 0; i < count; ++i) {
    const int layer = i / (columns * rows);
    const int at = i % (columns * rows);
    const Vec3 place{(static_cast<float>(at % columns) - static_cast<float>(columns - 1) / 2) * kSpacing,
                     kDropHeight + static_cast<float>(layer) * kSpacing,
                     (static_cast<float>(at / columns) - static_cast<float>(rows - 1) / 2) * kSpacing};
    // Two neighbours can close in by 0.16 at most, which leaves 0.89 of the 1.05 between their
    // centres.
    constexpr float kJitter = 0.08f;
    const Ref<Object> toy = Object::Create(fmt::format("Toy{}", i), pile);
    toy->SetLocalPosition(place + Vec3(random.Range(-kJitter, kJitter), 0, random.Range(-kJitter, kJitter)));
    toy->SetLocalRotation({random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f)});
    const std::string_view model = kToys[static_cast<size_t>(i) % kToys.size()];
    const Ref<MeshRenderer> renderer = toy->Add<MeshRenderer>();
    renderer->SetModel(model);
    // The hull comes from the loaded model, so SetModel has to run first.
    toy->Add<ConvexHullCollider>()->SetPoints(renderer->GetModel()->hull);
    toy->Add<RigidBody>();
    // The last block falls from the top, and blue shows the yellow outline best: it is the one picked out.
    if (model == "block") picked = toy;
  }
  // With 150 toys this is Toy145; with fewer than two there is no block and nothing is outlined.
  if (picked) picked->Add<Outline>();
}

}  // namespace zembrel::launch
