#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/triangle_mesh.h"

namespace zembrel {

// A baked model: its mesh at one or more levels of detail, finest first, and the points of its convex hull, which a
// physics shape is made of whatever the levels hold.
struct Model {
  struct Level {
    // This level is drawn while the model's bounding sphere looks at most this many screen units across; the finest
    // level has no limit.
    float widest = std::numeric_limits<float>::infinity();
    std::shared_ptr<const TriangleMesh> mesh;
  };
  std::vector<Level> levels;
  std::vector<Vec3> hull;

  // The coarsest level that may be drawn where the model's bounding sphere looks `across` screen units wide.
  const std::shared_ptr<const TriangleMesh>& LevelFor(float across) const;
};

// A baked model is a file of its own, "models/<name>.mesh" among the assets, written by the baker from the recipe
// "assets/models/<name>.json". Levels are kept finest first.
std::string EncodeModel(const Model& model);
// Throws `DataError` naming `source` when the bytes are no model or are cut short.
Model DecodeModel(std::string_view bytes, std::string_view source);

}  // namespace zembrel
