#include "engine/mesh/mesh_producer.h"

#include "engine/mesh/mesh_scene.h"
#include "engine/scene/world.h"

namespace zembrel {

MeshProducer::MeshProducer() : registration(Shared<Frame>().Add(*this)) {}

uint64_t MeshProducer::Revision(const Camera* camera) const {
  // A pass that shows no mesh need not be collected again when a mesh moves.
  const int mask = camera ? camera->CullingMask() : -1;
  if ((mask & MeshLayers()) == 0) return 0;
  return World::Revision();
}

void MeshProducer::Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) {
  // Lists of cameras that have gone are let go.
  const std::span<Camera* const> running = Camera::InOrder();
  std::erase_if(lists, [&](const auto& entry) {
    return entry.first && std::find(running.begin(), running.end(), entry.first) == running.end();
  });

  std::shared_ptr<MeshDrawList>& list = lists[camera];
  // A list is drawn after it is produced; a new one leaves the last frame's to
  // whoever still draws it.
  if (!list || list.use_count() > 1) list = std::make_shared<MeshDrawList>();
  const int mask = camera ? camera->CullingMask() : -1;
  const int layer = CollectMeshes(view, mask, *list);
  if (list->IsEmpty()) return;
  items.push_back({.key = {SortingLayer::Default, 0, view.farClip}, .layer = layer, .data = list.get()});
}

void MeshProducer::Emit(const PassItem& item, const Pass& pass, DrawList& list) {
  for (const auto& [camera, meshes] : lists) {
    if (meshes.get() == item.data) list.AddMeshes(meshes);
  }
}

const MeshDrawList& MeshProducer::LastList(const Camera* camera) const {
  static const MeshDrawList none;
  const auto found = lists.find(camera);
  return found == lists.end() ? none : *found->second;
}

}  // namespace zembrel
