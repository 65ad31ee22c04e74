#pragma once

#include <map>

#include "engine/mesh/mesh_scene.h"
#include "engine/render/mesh_draw_list.h"
#include "engine/view/pass.h"

namespace zembrel {

// Gives each camera's pass what it sees of the running mesh sources: for each sorting layer and order they use, one
// item of their opaque meshes, which the renderer draws with the depth buffer before the pass's 2D items of that
// layer and order, and one item for each transparent mesh, at its depth, so that those are drawn back to front among
// the world sprites. `Shared<MeshProducer>()` registers it; mesh sources do that when they first run.
class MeshProducer final : public IProducer {
 public:
  MeshProducer();

  uint64_t Revision(const Camera* camera) const override;
  void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) override;
  void Emit(const PassItem& item, const Pass& pass, DrawList& list) override;

  // The lists of the camera's last pass, back to front; empty before.
  std::span<const std::shared_ptr<MeshDrawList>> LastLists(const Camera* camera) const;
  // The first of them.
  const MeshDrawList& LastList(const Camera* camera) const;

 private:
  std::map<const Camera*, std::vector<std::shared_ptr<MeshDrawList>>> lists;
  std::vector<MeshGroup> groups;  // scratch
  Subscription registration;
};

}  // namespace zembrel
