#pragma once

#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"

namespace zembrel {

// Pairs of layers, in templates "8 9, 3 4".
struct LayerPairs {
  std::vector<std::pair<int, int>> pairs;
  bool operator==(const LayerPairs&) const = default;
};
void ParseField(std::string_view text, LayerPairs& value);

// The physics settings of a scene, and the promise to put back the world's own when the scene leaves. It keeps what
// the world had when it came, sets its fields, and when it is destroyed restores what it kept, whatever the scene's
// code changed in between: a game's gravity or layer matrix never outlives the game. What its fields leave out is the
// world's default, not whatever the scene before it set.
//
//   <PhysicsScene gravity="0 -20 0" substeps="2" solverPasses="5" apart="8 9, 3 3"/>
//
// Fields: gravity (0 -9.81 0), substeps (1), solverPasses (10), apart (pairs of layers that do not meet; all others
// meet).
class PhysicsScene : public Component {
 public:
  static void Describe(Fields<PhysicsScene>& f);

  // What the world had before this scene came.
  const PhysicsSettings& Kept() const { return kept; }

 private:
  void OnCreate() override;
  void OnDestroy() override;

  Vec3 gravity = PhysicsSettings().gravity;
  int substeps = 1;
  int solverPasses = PhysicsSettings::kDefaultSolverPasses;
  LayerPairs apart;
  PhysicsSettings kept;
  bool applied = false;
};

}  // namespace zembrel
