/*
 * Keeps the list of running mesh sources and collects what they draw for a view, as one list or
 * grouped by sorting layer and order. Sources enter the list when enabled and leave it when
 * disabled. Each collection filters them by layer mask, lets them add their draws against the
 * view's frustum, then sorts the result by depth.
 */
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
  // Transposing gives the matrix's rows, since glm stores columns. A point is inside while -w <= x
  // <= w in clip space, so row 3 plus row 0 gives w + x, which is negative beyond that side. The
  // planes are not normalised: only the sign of the result is used.
  planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
}

bool Frustum::Overlaps(const Box3& box) const {
  if (box.IsEmpty()) return false;
  for (const Vec4& plane : planes) {
    // The corner farthest along the plane's normal.
    const Vec3 far{plane.x >= 0 ? box.max.x : box.min.x, plane.y >= 0 ? box.max.y : box.min.y,
                   plane.z >= 0 ? box.max.z : box.min.z};
    // If even the farthest corner is behind one plane, the whole box is. A box outside near an
    // edge of the frustum can still pass, which costs a draw but never loses a visible mesh.
    if (glm::dot(Vec3(plane), far) + plane.w < 0) return false;
  }
  return true;
}

void MeshSource::Describe(Fields<MeshSource>& f) { f.Add(FIELD(sortingLayer)).Add(FIELD(sortingOrder)); }

void MeshSource::SetSortingLayer(SortingLayer value) {
  if (std::exchange(sortingLayer.value, value) != value) World::Touch();
}

void MeshSource::SetSortingOrder(int value) {
  if (std::exchange(sortingOrder, value) != value) World::Touch();
}

void MeshSource::OnEnable() {
  Shared<MeshProducer>();
  Shared<RunningSources>().sources.push_back(this);
  World::Touch();
}

void MeshSource::OnDisable() {
  // The list holds plain pointers, so a source has to leave it before it is destroyed.
  std::erase(Shared<RunningSources>().sources, this);
  World::Touch();
}

namespace {

void StartList(const View& view, MeshDrawList& list) {
  list.Clear();
  list.worldToClip = view.WorldToScreenClip();
  list.eye = view.Position();
  list.lighting = Shared<RenderSettings>().Current();
}

// Mask 5 shows layers 0 and 2. The layer is cut to 0 to 31 because a wider shift is undefined;
// MeshLayers() cuts it the same way, so the two agree.
bool Sees(int cullingMask, int layer) { return (static_cast<unsigned>(cullingMask) >> (layer & 31) & 1) != 0; }

size_t DrawCount(const MeshDrawList& list) { return list.opaque.size() + list.transparent.size(); }

}  // namespace

int CollectMeshes(const View& view, int cullingMask, MeshDrawList& list) {
  StartList(view, list);
  const Frustum frustum(view.Projection() * view.WorldToCamera());
  int seen = 0;
  for (MeshSource* source : Shared<RunningSources>().sources) {
    const int layer = source->GetObject().Layer();
    if (!Sees(cullingMask, layer)) continue;
    const size_t before = DrawCount(list);
    source->AddDraws(view, frustum, list);
    if (DrawCount(list) > before) seen = layer;
  }
  list.Sort([&view](Vec3 point) { return view.DepthOf(point); });
  return seen;
}

void CollectMeshGroups(const View& view, int cullingMask, std::vector<MeshGroup>& groups) {
  const Frustum frustum(view.Projection() * view.WorldToCamera());
  // The first `used` groups belong to this call; those after them are left from the last one and
  // are reused or cut off below.
  size_t used = 0;
  for (MeshSource* source : Shared<RunningSources>().sources) {
    const int layer = source->GetObject().Layer();
    if (!Sees(cullingMask, layer)) continue;
    const SortKey key{source->GetSortingLayer(), source->SortingOrder(), 0};
    // Nearly always one group, or a few: a search beats a map.
    auto group = std::find_if(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(used),
                              [&](const MeshGroup& g) { return g.key == key; });
    if (group == groups.begin() + static_cast<std::ptrdiff_t>(used)) {
      if (used == groups.size()) groups.emplace_back();
      group = groups.begin() + static_cast<std::ptrdiff_t>(used++);
      group->key = key;
      StartList(view, group->list);
    }
    const size_t before = DrawCount(group->list);
    source->AddDraws(view, frustum, group->list);
    // The layer of a reused group is stale until a source adds a draw. Groups without draws are
    // erased below, so no stale layer gets out.
    if (DrawCount(group->list) > before) group->layer = layer;
  }
  groups.resize(used);
  std::erase_if(groups, [](const MeshGroup& group) { return group.list.IsEmpty(); });
  std::ranges::stable_sort(groups, [](const MeshGroup& a, const MeshGroup& b) { return a.key < b.key; });
  for (MeshGroup& group : groups) group.list.Sort([&view](Vec3 point) { return view.DepthOf(point); });
}

int MeshLayers() {
  unsigned layers = 0;
  for (const MeshSource* source : Shared<RunningSources>().sources) layers |= 1u << (source->GetObject().Layer() & 31);
  return static_cast<int>(layers);
}

int RunningMeshSources() { return static_cast<int>(Shared<RunningSources>().sources.size()); }

}  // namespace zembrel
