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

  CollectMeshGroups(view, camera ? camera->CullingMask() : -1, groups);
  size_t needed = 0;
  for (const MeshGroup& group : groups) needed += (group.list.opaque.empty() ? 0 : 1) + group.list.transparent.size();
  // Items point at their slots, so the slots must not move while they are handed out.
  std::vector<std::shared_ptr<MeshDrawList>>& slots = lists[camera];
  slots.reserve(needed);
  size_t used = 0;
  const auto take = [&](const MeshDrawList& header) -> std::shared_ptr<MeshDrawList>& {
    if (used == slots.size()) slots.emplace_back();
    std::shared_ptr<MeshDrawList>& slot = slots[used++];
    // A list is drawn after it is produced; a new one leaves the last frame's to whoever still draws it.
    if (!slot || slot.use_count() > 1) slot = std::make_shared<MeshDrawList>();
    slot->worldToClip = header.worldToClip;
    slot->eye = header.eye;
    slot->lighting = header.lighting;
    slot->Clear();
    return slot;
  };
  for (MeshGroup& group : groups) {
    const SortingLayer layer = group.key.layer;
    const int order = group.key.order;
    if (!group.list.opaque.empty()) {
      std::shared_ptr<MeshDrawList>& slot = take(group.list);
      // Moved draw by draw, so that the group keeps its room for the next frame.
      slot->opaque.assign(std::make_move_iterator(group.list.opaque.begin()),
                          std::make_move_iterator(group.list.opaque.end()));
      group.list.opaque.clear();
      items.push_back({.key = {layer, order, view.farClip}, .layer = group.layer, .data = &slot});
    }
    for (MeshDraw& draw : group.list.transparent) {
      const float depth = view.DepthOf(Vec3(draw.transform * Vec4(draw.mesh->Bounds().Center(), 1)));
      std::shared_ptr<MeshDrawList>& slot = take(group.list);
      slot->transparent.push_back(std::move(draw));
      items.push_back({.key = {layer, order, depth}, .layer = group.layer, .data = &slot});
    }
  }
  slots.resize(used);
}

void MeshProducer::Emit(const PassItem& item, const Pass& pass, DrawList& list) {
  list.AddMeshes(*static_cast<const std::shared_ptr<MeshDrawList>*>(item.data));
}

std::span<const std::shared_ptr<MeshDrawList>> MeshProducer::LastLists(const Camera* camera) const {
  const auto found = lists.find(camera);
  if (found == lists.end()) return {};
  return found->second;
}

const MeshDrawList& MeshProducer::LastList(const Camera* camera) const {
  static const MeshDrawList none;
  const auto last = LastLists(camera);
  return last.empty() ? none : *last.front();
}

}  // namespace zembrel
