#pragma once

#include "engine/render/mesh_draw_list.h"
#include "engine/scene/component.h"
#include "engine/view/view.h"

namespace zembrel {

// The six planes of what a camera sees; a point is inside when it is in front of all of them.
struct Frustum {
  explicit Frustum(const Mat4& viewProjection);
  // Whether any of the box may be seen.
  bool Overlaps(const Box3& box) const;

  std::array<Vec4, 6> planes;
};

// A component that draws meshes while it runs: a mesh renderer, a trail, a particle system.
class MeshSource : public Component {
 public:
  // Adds what the camera sees of this source.
  virtual void AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Everything that the running mesh sources on the layers of `cullingMask` show the view, with the scene's light,
// sorted for the renderer.
// Answers the layer of one source that was added, or 0 when none was.
int CollectMeshes(const View& view, int cullingMask, MeshDrawList& list);
// The layers that running mesh sources are on, as bits.
int MeshLayers();
// How many mesh sources run.
int RunningMeshSources();

}  // namespace zembrel
