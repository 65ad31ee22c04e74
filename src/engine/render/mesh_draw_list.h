#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/render/triangle_mesh.h"

namespace zembrel {

class Texture;

// How a mesh's colour reaches the screen.
enum class Surface : uint8_t {
  Lit,          // opaque, by the ambient and the directional light
  Unlit,        // opaque, its colour as it is
  Transparent,  // unlit, blended over what lies behind it, drawn back to front
  Additive,     // unlit, added to what lies behind it: glows, sparks
};

// The scene's light: a flat ambient colour and one directional light.
struct Lighting {
  Color ambient{0.6f, 0.6f, 0.6f, 1};
  float ambientIntensity = 1;
  Vec3 direction = glm::normalize(Vec3(-0.3f, -1, -0.45f));  // the way the light travels
  Color color = Color::White();
  float intensity = 0;  // none until a scene has a directional light

  bool operator==(const Lighting&) const = default;
};

// One mesh to draw. The colour is the vertex colour times `color` times `tint`.
struct MeshDraw {
  std::shared_ptr<const TriangleMesh> mesh;
  Mat4 transform{1};  // the object's space to the world
  Color color = Color::White();
  Color tint = Color::White();
  // The share of the mesh's height, from the bottom, that is drawn; 1 draws all of it.
  float fillAmount = 1;
  Surface surface = Surface::Lit;
  bool twoSided = false;
  // An outline of this many pixels around the shape, drawn behind it.
  float outlineWidth = 0;
  Color outlineColor = Color::Black();
  // The mesh's `Version` and `Bounds` when the draw was added to its list, which tell where it was drawn after the
  // mesh has changed in place.
  uint64_t meshVersion = 0;
  Box3 meshBounds;

  bool operator==(const MeshDraw&) const = default;
};

// What one camera sees of the meshes, in the order the renderer wants it: opaque draws front to back, transparent
// ones back to front. Needs no graphics context.
struct MeshDrawList {
  Mat4 worldToClip{1};
  Vec3 eye{0};  // the camera's place in the world, for highlights
  Lighting lighting;
  std::vector<MeshDraw> opaque;
  std::vector<MeshDraw> transparent;

  void Clear() {
    opaque.clear();
    transparent.clear();
  }
  bool IsEmpty() const { return opaque.empty() && transparent.empty(); }
  void Add(MeshDraw draw);
  // Puts the opaque draws front to back and the transparent ones back to front, by the distance of their middles
  // before the camera.
  void Sort(const std::function<float(Vec3)>& depthOf);
};

}  // namespace zembrel
