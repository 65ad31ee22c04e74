#include "engine/render/mesh_draw_list.h"

#include <algorithm>

namespace zembrel {

void MeshDrawList::Add(MeshDraw draw) {
  if (!draw.mesh || draw.mesh->indices.empty()) return;
  const bool blended = draw.surface == Surface::Transparent || draw.surface == Surface::Additive;
  (blended ? transparent : opaque).push_back(std::move(draw));
}

void MeshDrawList::Sort(const std::function<float(Vec3)>& depthOf) {
  // One mesh's draws share their buffers.
  std::stable_sort(opaque.begin(), opaque.end(),
                   [](const MeshDraw& a, const MeshDraw& b) { return a.mesh.get() < b.mesh.get(); });
  const auto depth = [&](const MeshDraw& draw) {
    return depthOf(Vec3(draw.transform * Vec4(draw.mesh->Bounds().Center(), 1)));
  };
  std::vector<std::pair<float, size_t>> order;
  order.reserve(transparent.size());
  for (size_t i = 0; i < transparent.size(); ++i) order.emplace_back(depth(transparent[i]), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<MeshDraw> sorted;
  sorted.reserve(transparent.size());
  for (const auto& [z, index] : order) sorted.push_back(std::move(transparent[index]));
  transparent = std::move(sorted);
}

}  // namespace zembrel
