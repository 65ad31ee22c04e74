#pragma once

#include "engine/view/pass.h"
#include "engine/view/pickers.h"

namespace zembrel {

// What the canvases give the frame and the pickers (`Shared<CanvasLayer>()`, made with the first canvas): each
// camera's pass gets the graphics of the canvases that it shows, and a pointer finds their raycast targets first.
class CanvasLayer final : public IProducer, public IPicker {
 public:
  CanvasLayer();

  uint64_t Revision(const Camera* camera) const override;
  void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) override;
  std::optional<Pick> PickAt(const Camera* camera, const View& view, Vec2 screenPoint) override;

 private:
  mutable uint64_t seenWorld = 0;
  mutable uint64_t seenOrder = 0;
  Subscription drawn;
  Subscription picked;
};

}  // namespace zembrel
