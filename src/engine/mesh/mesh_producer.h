#pragma once

#include <map>

#include "engine/render/mesh_draw_list.h"
#include "engine/view/pass.h"

namespace zembrel {

// Gives each camera's pass what it sees of the running mesh sources, as one
// item that the renderer draws with the depth buffer, before the pass's 2D
// items of the same sorting layer. `Shared<MeshProducer>()` registers it; mesh
// sources do that when they first run.
class MeshProducer final : public IProducer {
 public:
  MeshProducer();

  uint64_t Revision(const Camera* camera) const override;
  void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) override;
  void Emit(const PassItem& item, const Pass& pass, DrawList& list) override;

  // The meshes that the camera's pass drew last; empty before.
  const MeshDrawList& LastList(const Camera* camera) const;

 private:
  std::map<const Camera*, std::shared_ptr<MeshDrawList>> lists;
  Subscription registration;
};

}  // namespace zembrel
