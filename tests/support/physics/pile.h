#pragma once

#include <vector>

#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace zembrel::test {

// A floor and four walls around a square of `inside` units, as static colliders under one object.
inline Ref<Object> MakeBin(float inside, float wallHeight) {
  const Ref<Object> bin = Object::Create("Bin");
  const auto wall = [&](const char* name, Vec3 position, Vec3 size) {
    const Ref<Object> part = Object::Create(name, bin);
    part->SetLocalPosition(position);
    part->Add<BoxCollider>()->SetSize(size);
  };
  const float half = inside / 2;
  wall("Floor", {0, -0.5f, 0}, {inside + 2, 1, inside + 2});
  wall("Near", {0, wallHeight / 2, -half - 0.5f}, {inside + 2, wallHeight, 1});
  wall("Far", {0, wallHeight / 2, half + 0.5f}, {inside + 2, wallHeight, 1});
  wall("Left", {-half - 0.5f, wallHeight / 2, 0}, {1, wallHeight, inside});
  wall("Right", {half + 0.5f, wallHeight / 2, 0}, {1, wallHeight, inside});
  return bin;
}

// The points of a few toy-like convex shapes of about one unit: a block, a six-sided nut, a squat pyramid and a
// lozenge. Few points each, as a game's pickable items would have.
inline std::vector<Vec3> ToyHull(int kind) {
  std::vector<Vec3> points;
  switch (kind % 4) {
    case 0:
      for (const float x : {-0.4f, 0.4f})
        for (const float y : {-0.45f, 0.45f})
          for (const float z : {-0.5f, 0.5f}) points.push_back({x, y, z});
      break;
    case 1:
      for (int i = 0; i < 6; ++i) {
        const float angle = i * kPi / 3;
        for (const float y : {-0.25f, 0.25f}) points.push_back({0.55f * std::cos(angle), y, 0.55f * std::sin(angle)});
      }
      break;
    case 2:
      points = {{-0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, 0.5f}, {-0.5f, -0.3f, 0.5f}, {0, 0.45f, 0}};
      break;
    default:
      for (int i = 0; i < 6; ++i) {
        const float angle = i * kPi / 3;
        points.push_back({0.5f * std::cos(angle), 0, 0.35f * std::sin(angle)});
      }
      points.push_back({0, 0.35f, 0});
      points.push_back({0, -0.35f, 0});
  }
  return points;
}

// `count` convex items dropped into a bin, in layers, each turned and placed a little off its cell by `random`.
struct Pile {
  Ref<Object> bin;
  std::vector<Ref<RigidBody>> items;
};

// The bin's inside is this wide and deep.
inline constexpr float kPileBinSize = 10;

inline Pile MakePile(Random& random, int count = 150) {
  constexpr int kPerRow = 8;
  Pile pile{MakeBin(kPileBinSize, 6), {}};
  for (int i = 0; i < count; ++i) {
    const Ref<Object> item = Object::Create("Item");
    const int layer = i / (kPerRow * kPerRow);
    const int cell = i % (kPerRow * kPerRow);
    const Vec3 jitter(random.Range(-0.15f, 0.15f), 0, random.Range(-0.15f, 0.15f));
    const Vec2 place = (Vec2(cell % kPerRow, cell / kPerRow) - (kPerRow - 1) / 2.0f) * 1.2f;
    item->SetWorldPosition(Vec3(place.x, 1 + layer * 1.3f, place.y) + jitter);
    item->SetLocalRotation(Vec3(random.Range(0, 360), random.Range(0, 360), random.Range(0, 360)));
    item->Add<ConvexHullCollider>()->SetPoints(ToyHull(random.Range(0, 4)));
    pile.items.push_back(item->Add<RigidBody>());
  }
  return pile;
}

}  // namespace zembrel::test
