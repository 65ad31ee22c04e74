#include "engine/mesh/mesh_scene.h"

#include "engine/mesh/lighting.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

struct RunningSources {
  std::vector<MeshSource*> sources;
};

}  // namespace

Frustum::Frustum(const Mat4& m) {
  const glm::mat4 t = glm::transpose(m);
  planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
}

bool Frustum::Overlaps(const Box3& box) const {
  if (box.IsEmpty()) return false;
  for (const Vec4& plane : planes) {
    // The corner farthest along the plane's normal.
    const Vec3 far{plane.x >= 0 ? box.max.x : box.min.x, plane.y >= 0 ? box.max.y : box.min.y,
                   plane.z >= 0 ? box.max.z : box.min.z};
    if (glm::dot(Vec3(plane), far) + plane.w < 0) return false;
  }
  return true;
}

void MeshSource::OnEnable() {
  Shared<MeshProducer>();
  Shared<RunningSources>().sources.push_back(this);
  World::Touch();
}

void MeshSource::OnDisable() {
  std::erase(Shared<RunningSources>().sources, this);
  World::Touch();
}

int CollectMeshes(const View& view, int cullingMask, MeshDrawList& list) {
  list.Clear();
  list.worldToClip = view.WorldToScreenClip();
  list.eye = view.Position();
  list.lighting = Shared<RenderSettings>().Current();
  const Frustum frustum(view.Projection() * view.WorldToCamera());
  const std::vector<MeshSource*>& sources = Shared<RunningSources>().sources;
  int seen = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    MeshSource& source = *sources[i];
    const int layer = source.GetObject().Layer();
    if ((static_cast<unsigned>(cullingMask) >> (layer & 31) & 1) == 0) continue;
    const size_t before = list.opaque.size() + list.transparent.size();
    source.AddDraws(view, frustum, list);
    if (list.opaque.size() + list.transparent.size() > before) seen = layer;
  }
  list.Sort([&view](Vec3 point) { return view.DepthOf(point); });
  return seen;
}

int MeshLayers() {
  unsigned layers = 0;
  for (const MeshSource* source : Shared<RunningSources>().sources) layers |= 1u << (source->GetObject().Layer() & 31);
  return static_cast<int>(layers);
}

int RunningMeshSources() { return static_cast<int>(Shared<RunningSources>().sources.size()); }

}  // namespace zembrel
