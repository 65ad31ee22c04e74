#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/sprites/skeleton_player.h"

namespace zembrel {

// What both skeletal components have: the player, and what a template sets of it.
//
// Fields: skeleton (an asset path, "skeletons/walker.json"), skin, animation (played on track 0 from the start),
// loop (true), timeScale (1).
class SkeletonHolder {
 public:
  static void Describe(Fields<SkeletonHolder>& f);

  SkeletonPlayer& Player() { return player; }
  const SkeletonPlayer& Player() const { return player; }

 protected:
  // Loads and starts the player; a fault is logged with the object's path and leaves the player empty.
  void StartSkeleton(const Object& object);

  SkeletonPlayer player;

 private:
  std::string skeleton;
  std::string skin;
  std::string animation;
  bool loop = true;
  float timeScale = 1;
};

}  // namespace zembrel
