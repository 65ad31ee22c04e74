#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/async/ref.h"
#include "engine/view/camera.h"

namespace zembrel {

class Object;

// What a pointer finds at a screen point.
struct Pick {
  Ref<Object> object;
  Vec3 point{0};  // in the world; on a canvas, the point on its plane
  float distance = 0;
  Ref<const Camera> camera;  // empty for the default camera of a scene without one
};

// The kinds of picker, tried in this order within one camera.
enum class PickStage : uint8_t { CanvasGraphics, PhysicsRays, Colliders2D };

// Finds what lies under a screen point as one camera sees it.
class IPicker {
 public:
  virtual ~IPicker() = default;
  // The topmost thing it finds; none if it finds nothing. `camera` is null for the default camera.
  virtual std::optional<Pick> PickAt(const Camera* camera, const View& view, Vec2 screenPoint) = 0;
};

// The chain of pickers (`Shared<Pickers>()`). A pointer goes to the first thing found: the cameras are tried from the
// one drawn last, and within a camera the stages in order, so a button on a canvas hides the 3D item behind it.
class Pickers {
 public:
  // The picker stays registered until the subscription ends; within a stage, the one registered first is tried first.
  Subscription Register(PickStage stage, IPicker& picker);

  std::optional<Pick> PickAt(Vec2 screenPoint);
  // Only through one camera, and only with pickers of the given stages.
  std::optional<Pick> PickAt(const Camera* camera, Vec2 screenPoint,
                             std::initializer_list<PickStage> stages = {
                                 PickStage::CanvasGraphics, PickStage::PhysicsRays, PickStage::Colliders2D});

 private:
  struct Entry {
    PickStage stage;
    IPicker* picker;
    uint64_t id;
  };

  std::vector<Entry> entries;
  uint64_t nextId = 0;
};

}  // namespace zembrel
