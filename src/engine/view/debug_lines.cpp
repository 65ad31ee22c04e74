/*
 * Collects line segments during a frame and gives each to the passes as one stretched quad. Add
 * and the end of the frame raise the revision, which makes the passes ask Produce again. All items
 * share the quad in `unit` and differ in matrix and tint.
 */
#include "engine/view/debug_lines.h"

#include <bit>

#include "engine/async/scheduler.h"
#include "engine/core/shared.h"

namespace zembrel {

DebugLines::DebugLines()
    : unit{Quad::FromRect({{0, -0.5f}, {1, 1}})},
      registration(Shared<Frame>().Add(*this)),
      frameEnd(Scheduler::Current().On(Phase::EndOfFrame, [this] {
        // Without lines nothing on the screen changes, so the revision stays and the passes can be
        // kept.
        if (lines.empty()) return;
        lines.clear();
        ++revision;
      })) {}

void DebugLines::Add(Vec3 from, Vec3 to, Color color) {
  lines.push_back({from, to, color});
  ++revision;
}

void DebugLines::Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) {
  // Any layer that the camera sees, so that every camera draws them.
  const unsigned mask = camera ? static_cast<unsigned>(camera->CullingMask()) : 1;
  if (mask == 0) return;
  // The lowest set bit: a mask of 12 gives layer 2. A mask of 0 has left above, since it has no
  // such bit.
  const int layer = std::countr_zero(mask);
  for (const Line& line : lines) {
    const Vec3 along = line.to - line.from;
    // A segment without length has no direction, and the normalizing below would divide by zero.
    if (along == Vec3(0)) continue;
    // The quad's width stands across the line as the camera sees it, and is as wide on the screen at any distance.
    const Vec3 middle = (line.from + line.to) * 0.5f;
    const Vec3 toEye = view.orthographic ? -view.Forward() : view.Position() - middle;
    Vec3 across = glm::cross(along, toEye);
    // A line seen end on is parallel to toEye and leaves no direction across. The substitute axis
    // is tilted a little, so that it also works for a line straight along y.
    if (glm::length(across) < 1e-12f) across = glm::cross(along, Vec3(0, 1, 0.001f));
    // The depth is held above zero, or under perspective a middle at or behind the eye would give
    // no width or a negative one.
    across = glm::normalize(across) * (kWidth * view.WorldUnitsPerScreenUnit(std::max(view.DepthOf(middle), 1e-3f)));
    // Maps the unit quad onto the line: x from 0 to 1 runs from `from` to `to`, and y from -0.5 to
    // 0.5 spans the width.
    Mat4 transform(1);
    transform[0] = Vec4(along, 0);
    transform[1] = Vec4(across, 0);
    transform[2] = Vec4(glm::normalize(glm::cross(along, across)), 0);
    transform[3] = Vec4(line.from, 1);
    items.push_back({.transform = transform,
                     .key = {SortingLayer::Overlay, std::numeric_limits<int>::max(), 0},
                     .layer = layer,
                     .quads = unit,
                     .tint = line.color});
  }
}

void DrawLine(Vec3 from, Vec3 to, Color color) { Shared<DebugLines>().Add(from, to, color); }

}  // namespace zembrel
