#pragma once

#include "engine/view/pickers.h"

namespace zembrel {

// What a pointer meets in the world, for the chain of pickers. Each looks along the camera's ray between its near and
// far planes, on the layers that the camera sees. The physics world and the 2D colliders register one each.

// The nearest collider of the physics world; the pick names the collider's own object.
class PhysicsPicker final : public IPicker {
 public:
  std::optional<Pick> PickAt(const Camera* camera, const View& view, Vec2 screenPoint) override;
};

// The nearest 2D collider, triggers included; of two at the same distance, the one deeper in the tree.
class Collider2DPicker final : public IPicker {
 public:
  std::optional<Pick> PickAt(const Camera* camera, const View& view, Vec2 screenPoint) override;
};

}  // namespace zembrel
