#include "engine/render/mesh_draw_list.h"

#include <algorithm>

namespace zembrel {

void MeshDrawList::Add(MeshDraw draw) {
  if (!draw.mesh || draw.mesh->indices.empty()) return;
  draw.meshVersion = draw.mesh->Version();
  draw.meshBounds = draw.mesh->Bounds();
  const bool blended = draw.surface == Surface::Transparent || draw.surface == Surface::Additive;
  (blended ? transparent : opaque).push_back(std::move(draw));
}

namespace {

// By the depth of their middles before the camera: the nearest first, or the farthest.
// The order and the sorted draws are built in buffers that are kept, since the meshes are sorted again in every frame
// that one of them moves. Main thread only, as the lists are made.
void SortByDepth(std::vector<MeshDraw>& draws, const std::function<float(Vec3)>& depthOf, bool farthestFirst) {
  if (draws.size() < 2) return;
  static std::vector<std::pair<float, size_t>> order;
  static std::vector<MeshDraw> sorted;
  order.clear();
  for (size_t i = 0; i < draws.size(); ++i) {
    const float depth = depthOf(Vec3(draws[i].transform * Vec4(draws[i].mesh->Bounds().Center(), 1)));
    order.emplace_back(farthestFirst ? -depth : depth, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  sorted.clear();
  for (const auto& [depth, index] : order) sorted.push_back(std::move(draws[index]));
  draws.swap(sorted);
  sorted.clear();
}

}  // namespace

void MeshDrawList::Sort(const std::function<float(Vec3)>& depthOf) {
  // Opaque shapes nearest first, so that the depth test spares the pixels that they hide; a software renderer pays
  // for each pixel that it colours, and a card's early depth test does the same.
  SortByDepth(opaque, depthOf, false);
  SortByDepth(transparent, depthOf, true);
}

}  // namespace zembrel
