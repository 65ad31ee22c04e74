/*
 * Lends the shared physics world a scene's settings while the component lives: layer pairs parsed
 * from text become cleared bits in the layer matrix at creation, and destruction hands back the
 * settings saved there.
 */
#include "engine/physics/physics_scene.h"

#include "engine/core/errors.h"
#include "engine/core/parse_number.h"
#include "engine/core/shared.h"

namespace zembrel {

ZEMBREL_COMPONENT(PhysicsScene);

void ParseField(std::string_view text, LayerPairs& value) {
  value = {};
  const auto fail = [&] {
    return InvalidArgument(fmt::format("'{}' is not a list of layer pairs; write them as \"8 9, 3 4\"", text));
  };
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view pair = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    int layers[2];
    for (int& layer : layers) {
      while (pair.starts_with(' ')) pair.remove_prefix(1);
      const size_t end = std::min(pair.find(' '), pair.size());
      const auto number = ParseNumber<int>(pair.substr(0, end));
      // Layers index the 32 masks and serve as shifts within them, so 0 to 31 is the whole range.
      if (!number || *number < 0 || *number > 31) throw fail();
      layer = *number;
      pair.remove_prefix(end);
    }
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    if (!pair.empty()) throw fail();
    value.pairs.emplace_back(layers[0], layers[1]);
  }
}

void PhysicsScene::Describe(Fields<PhysicsScene>& f) {
  f.Add(FIELD(gravity)).Add(FIELD(substeps)).Add(FIELD(solverPasses)).Add(FIELD(apart));
}

void PhysicsScene::OnCreate() {
  PhysicsWorld& world = Shared<PhysicsWorld>();
  kept = world.Settings();
  PhysicsSettings mine{.gravity = gravity, .substeps = substeps, .solverPasses = solverPasses};
  for (const auto& [a, b] : apart.pairs) {
    // Both rows change to keep the matrix symmetric: "8 9" clears bit 9 of row 8 and bit 8 of row
    // 9.
    mine.layersMet[a] &= ~(1 << b);
    mine.layersMet[b] &= ~(1 << a);
  }
  world.SetSettings(mine);
  applied = true;
}

void PhysicsScene::OnDestroy() {
  // Without the flag, a component destroyed before its creation ran would push the untouched
  // defaults in kept onto the world.
  if (auto* world = FindShared<PhysicsWorld>(); world && applied) world->SetSettings(kept);
}

}  // namespace zembrel
