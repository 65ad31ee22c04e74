#pragma once

#include <vector>

#include "engine/async/subscription.h"
#include "engine/view/pass.h"

namespace zembrel {

// Line segments that a developer draws for one frame, over everything else and by every camera, to see a ray, a path
// or a hit area (`Shared<DebugLines>()`). Each is a few screen units wide whatever its distance, and is gone once
// the frame in which it was added has ended.
class DebugLines final : public IProducer {
 public:
  static constexpr float kWidth = 4;  // canvas units on the screen

  DebugLines();

  void Add(Vec3 from, Vec3 to, Color color);
  int Count() const { return static_cast<int>(lines.size()); }

  uint64_t Revision(const Camera* camera) const override { return revision; }
  void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) override;

 private:
  struct Line {
    Vec3 from;
    Vec3 to;
    Color color;
  };

  std::vector<Line> lines;
  uint64_t revision = 1;
  Mesh unit;  // from (0, -0.5) to (1, 0.5)
  Subscription registration;
  Subscription frameEnd;
};

// One segment for this frame, red unless told otherwise.
void DrawLine(Vec3 from, Vec3 to, Color color = Color::FromRgb(0xff0000));

}  // namespace zembrel
