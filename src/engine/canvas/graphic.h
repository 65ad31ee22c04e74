#pragma once

#include "engine/render/draw_list.h"
#include "engine/scene/component.h"

namespace zembrel {

// The base of everything that a canvas draws. A subclass builds quads in its object's own space; they are kept until
// it calls `SetMeshDirty` or the rectangle changes, and are not built at all while nothing is drawn.
//
// Fields: color (white; multiplied into the mesh), raycastTarget (whether pointers hit its rectangle, however
// transparent it is), hitPadding ("x y" added to each side of the hit area), additive (adds light, for glows).
class Graphic : public Component {
 public:
  static void Describe(Fields<Graphic>& f);

  Color GetColor() const { return color; }
  void SetColor(Color value);
  float Alpha() const { return color.a; }
  void SetAlpha(float value) { SetColor(color.WithAlpha(value)); }
  bool IsAdditive() const { return additive; }
  void SetAdditive(bool value);
  // A turn of its hues and an outline, drawn by a shader of their own; none at first.
  const ImageEffect& Effect() const { return effect; }
  void SetEffect(const ImageEffect& value);

  bool IsRaycastTarget() const { return raycastTarget; }
  void SetRaycastTarget(bool value) { raycastTarget = value; }
  Rect HitArea() const;

  // The size that a layout should give it.
  virtual float PreferredWidth() const { return 0; }
  virtual float PreferredHeight(float width) const { return 0; }

  void SetMeshDirty();
  const Mesh& GetMesh();
  // Around the mesh, as of the last `GetMesh`.
  const Rect& MeshBounds() const { return meshBounds; }

 protected:
  virtual void BuildMesh(Mesh& mesh) = 0;
  void OnRectChanged() override { SetMeshDirty(); }
  // Tells the layouts around it.
  void PreferredSizeChanged();

  // Assigns a field that the mesh depends on, and says whether it changed.
  template <class V>
  bool Change(V& field, V value) {
    if (field == value) return false;
    field = std::move(value);
    SetMeshDirty();
    return true;
  }

 private:
  Color color;
  bool raycastTarget = true;
  bool additive = false;
  ImageEffect effect;
  bool meshDirty = true;
  Vec2 hitPadding{0};
  Mesh mesh;
  Rect meshBounds;
};

// Changes the mesh of the graphics on its object, each time one is built.
class MeshEffect : public Component {
 public:
  virtual void Modify(Mesh& mesh) = 0;
  // Whether `Modify` reads which line of a text each quad belongs to (`Text::QuadLines`); a text keeps that list only
  // while an effect on its object says so.
  virtual bool ReadsQuadLines() const { return false; }

 protected:
  // Call when the effect would now give another result.
  void Reapply();
  void OnEnable() override { Reapply(); }
  void OnDisable() override { Reapply(); }
};

// Shades a graphic from one side of its rectangle to the other.
//
// Fields: from, to (colours), horizontal (false: from the top down; true: from the left).
class VertexGradient : public MeshEffect {
 public:
  static void Describe(Fields<VertexGradient>& f);

  void SetColors(Color newFrom, Color newTo);
  void Modify(Mesh& mesh) override;

 private:
  Color from;
  Color to;
  bool horizontal = false;
};

}  // namespace zembrel
