#pragma once

#include <deque>

#include "engine/mesh/material.h"
#include "engine/mesh/mesh_scene.h"

namespace zembrel {

// A ribbon that follows its object through the world, turned towards the camera, narrowing and fading towards its
// tail. It has a material of its own, whose _TintColor colours it; game time drives it, so it stands still with the
// game.
//
// Fields: time (0.4: how long a point stays), width (0.3, at the head), endWidth (0), minVertexDistance (0.05),
// color (the material's _TintColor), emitting (true), with those of MeshSource.
class Trail : public MeshSource {
 public:
  static void Describe(Fields<Trail>& f);

  // Its own; set its _TintColor to colour the ribbon.
  Material& GetMaterial() { return *material; }
  void SetColor(Color value) { material->SetColor(kTintColorProperty, value); }
  bool IsEmitting() const { return emitting; }
  void SetEmitting(bool value) { emitting = value; }
  // Forgets the path so far, as after a jump.
  void Clear();
  int PointCount() const { return static_cast<int>(points.size()); }

  void AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) override;

 private:
  struct Point {
    Vec3 position;
    double time;
  };

  void OnCreate() override;
  void OnLateUpdate() override;
  void Rebuild(Vec3 eye);

  float time = 0.4f;
  float width = 0.3f;
  float endWidth = 0;
  float minVertexDistance = 0.05f;
  std::optional<Color> color;
  bool emitting = true;
  std::shared_ptr<Material> material = std::make_shared<Material>(Surface::Transparent);
  std::deque<Point> points;
  std::shared_ptr<TriangleMesh> ribbon = std::make_shared<TriangleMesh>();
  Vec3 builtFor{0};
  uint64_t builtRevision = 0;
  uint64_t revision = 1;
};

}  // namespace zembrel
