/*
 * Keeps the mesh of a graphic and rebuilds it on demand. A new colour, blend or image effect only
 * touches the world and leaves the mesh alone, while `SetMeshDirty` leaves a flag for the next
 * `GetMesh`. That call has the subclass build its quads, passes them through the running mesh
 * effects on the same object, and measures what comes out.
 */
#include "engine/canvas/graphic.h"

#include "engine/canvas/layout.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

Rect BoundsOf(const Mesh& mesh) {
  if (mesh.empty()) return {};
  // Starts from a real corner and not from zero, so that the box of a mesh far from the origin
  // does not stretch to it.
  Vec2 low = mesh.front().corners[0].position;
  Vec2 high = low;
  for (const Quad& quad : mesh) {
    for (const MeshVertex& corner : quad.corners) {
      low = glm::min(low, corner.position);
      high = glm::max(high, corner.position);
    }
  }
  return Rect::FromCorners(low, high);
}

}  // namespace

ZEMBREL_COMPONENT(VertexGradient);

void Graphic::Describe(Fields<Graphic>& f) {
  f.Add(FIELD(color)).Add(FIELD(raycastTarget)).Add(FIELD(hitPadding)).Add(FIELD(additive));
}

void Graphic::SetColor(Color value) {
  if (std::exchange(color, value) != value) World::Touch();
}

void Graphic::SetAdditive(bool value) {
  if (std::exchange(additive, value) != value) World::Touch();
}

void Graphic::SetEffect(const ImageEffect& value) {
  if (std::exchange(effect, value) != value) World::Touch();
}

Rect Graphic::HitArea() const {
  const Rect rect = GetObject().LocalRect();
  // A padding of (10, 5) turns a rectangle of 100 by 40 into a hit area of 120 by 50, still around
  // the same centre.
  return {rect.min - hitPadding, rect.size + 2.0f * hitPadding};
}

void Graphic::SetMeshDirty() {
  meshDirty = true;
  if (IsRunning()) World::Touch();
}

void Graphic::PreferredSizeChanged() {
  if (IsRunning()) MarkLayoutDirty(GetObject());
}

const Mesh& Graphic::GetMesh() {
  // The flag drops before the build, so a `SetMeshDirty` made while building still counts for the
  // next call.
  if (!std::exchange(meshDirty, false)) return mesh;
  mesh.clear();
  RunGuarded([this] {
    BuildMesh(mesh);
    for (const auto& component : GetObject().ComponentSpan()) {
      auto* effect = component.get() == this ? nullptr : dynamic_cast<MeshEffect*>(component.get());
      if (effect && effect->IsRunning()) effect->Modify(mesh);
    }
  });
  meshBounds = BoundsOf(mesh);
  return mesh;
}

void MeshEffect::Reapply() {
  for (const Ref<Graphic>& graphic : GetObject().GetAll<Graphic>()) graphic->SetMeshDirty();
}

void VertexGradient::Describe(Fields<VertexGradient>& f) { f.Add(FIELD(from)).Add(FIELD(to)).Add(FIELD(horizontal)); }

void VertexGradient::SetColors(Color newFrom, Color newTo) {
  from = newFrom;
  to = newTo;
  Reapply();
}

void VertexGradient::Modify(Mesh& mesh) {
  const Rect rect = GetObject().LocalRect();
  for (Quad& quad : mesh) {
    if (quad.keepsHue) continue;
    for (MeshVertex& corner : quad.corners) {
      // 0 gives `from` and 1 gives `to`. Y points up, so the vertical case measures from the
      // largest y down.
      const float along = horizontal ? InverseLerp(rect.min.x, rect.Max().x, corner.position.x)
                                     : InverseLerp(rect.Max().y, rect.min.y, corner.position.y);
      const auto [r, g, b, a] = corner.color;
      corner.color = ToRgba8(Color::FromBytes(r, g, b, a) * Lerp(from, to, along));
    }
  }
}

}  // namespace zembrel
