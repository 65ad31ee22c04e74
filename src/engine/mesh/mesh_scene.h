#pragma once

#include "engine/render/mesh_draw_list.h"
#include "engine/scene/component.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/view.h"

namespace zembrel {

// The six planes of what a camera sees; a point is inside when it is in front of all of them.
struct Frustum {
  explicit Frustum(const Mat4& viewProjection);
  // Whether any of the box may be seen.
  bool Overlaps(const Box3& box) const;

  std::array<Vec4, 6> planes;
};

// A component that draws meshes while it runs: a mesh renderer, a trail, a particle system. Among canvases and world
// sprites its meshes sort by sorting layer, then order; within those the depth buffer sorts opaque meshes, and
// transparent ones are drawn back to front among the world sprites there.
//
// Fields: sortingLayer (Background Default UI Cover Overlay), sortingOrder.
class MeshSource : public Component {
 public:
  static void Describe(Fields<MeshSource>& f);

  // Adds what the camera sees of this source.
  virtual void AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) = 0;

  SortingLayer GetSortingLayer() const { return sortingLayer.value; }
  void SetSortingLayer(SortingLayer value);
  int SortingOrder() const { return sortingOrder; }
  void SetSortingOrder(int value);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  WorldSprite::LayerName sortingLayer;
  int sortingOrder = 0;
};

// Everything that the running mesh sources on the layers of `cullingMask` show the view, with the scene's light,
// sorted for the renderer, whatever their sorting layers.
// Answers the layer of one source that was added, or 0 when none was.
int CollectMeshes(const View& view, int cullingMask, MeshDrawList& list);

// What the running mesh sources of one sorting layer and order show the view, sorted.
struct MeshGroup {
  SortKey key;    // the depth is not used
  int layer = 0;  // of one source that added a draw
  MeshDrawList list;
};
// The same, in groups by sorting layer and order, back to front; none is empty.
void CollectMeshGroups(const View& view, int cullingMask, std::vector<MeshGroup>& groups);
// The layers that running mesh sources are on, as bits.
int MeshLayers();
// How many mesh sources run.
int RunningMeshSources();

}  // namespace zembrel
