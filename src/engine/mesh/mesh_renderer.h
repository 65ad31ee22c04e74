#pragma once

#include "engine/mesh/material.h"
#include "engine/mesh/mesh_scene.h"
#include "engine/mesh/model_file.h"

namespace zembrel {

// Draws a mesh at its object's pose, with a material shared with other renderers and properties of its own. A model
// is drawn at the coarsest of its levels that its size on the screen allows.
//
//   <MeshRenderer model="duck" color="#ffd23f"/>
//
// Fields: model (a baked model's name), surface (lit, unlit, transparent or additive: the shared material used when
// code sets none), color (the block's _Color), twoSided (false), with those of MeshSource.
class MeshRenderer : public MeshSource {
 public:
  static void Describe(Fields<MeshRenderer>& f);

  // A model's finest level.
  const std::shared_ptr<const TriangleMesh>& GetMesh() const { return mesh; }
  void SetMesh(std::shared_ptr<const TriangleMesh> value);
  // Throws `KeyNotFound` when no model has that name.
  void SetModel(std::string_view name);
  // The model set by name; none after `SetMesh`.
  const std::shared_ptr<const Model>& GetModel() const { return levels; }

  const std::shared_ptr<Material>& SharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> value);
  // Copies this renderer's own properties into `block`; change them there and set them back.
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = properties; }
  void SetPropertyBlock(const MaterialPropertyBlock& block);
  // Sets _Color in the renderer's own properties.
  void SetColor(Color value);

  // The box around the mesh in the world; empty without a mesh.
  Box3 WorldBounds() const;
  void AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) override;

 private:
  void OnCreate() override;

  std::string model;
  Surface surface = Surface::Lit;
  std::optional<Color> color;
  bool twoSided = false;
  std::shared_ptr<const TriangleMesh> mesh;
  std::shared_ptr<const Model> levels;
  std::shared_ptr<Material> material;
  MaterialPropertyBlock properties;
};

// Outlines every mesh renderer on its object and below it while it is enabled, as a highlight.
//
// Fields: width (5, in pixels), color (#ffeb04).
class Outline : public Component {
 public:
  static void Describe(Fields<Outline>& f);

  float Width() const { return width; }
  void SetWidth(float value);
  Color GetColor() const { return color; }
  void SetColor(Color value);

 private:
  void OnEnable() override;
  void OnDisable() override;

  float width = 5;
  Color color = Color::FromRgb(0xffeb04);
};

}  // namespace zembrel
