#pragma once

#include "engine/sprites/skeleton_animation.h"

// `--scene city`: a small town of world sprites between a canvas behind and a canvas in front, with a walker on its
// lanes. It shows the world sprites, their sorting among canvases and the skeletons; Leave goes on to the game.
namespace zembrel::launch {

// Walks its object round the points of `path` (the children of that object, in order) at `speed` world units a
// second, turning its skeleton to face the way it goes. Lower on the map is nearer the camera.
class CityWalker : public Component {
 public:
  static void Describe(Fields<CityWalker>& f);

 private:
  void OnCreate() override;
  void OnUpdate() override;

  Ref<Object> path;
  float speed = 1.5f;
  Ref<SkeletonAnimation> skeleton;
  int target = 0;
};

// Opens the town when the scene starts.
class CityDemo : public Component {
 public:
  static void Describe(Fields<CityDemo>& f);

 private:
  void OnCreate() override;

  std::string townTemplate = "CityTown";
  Ref<Object> holder;
};

}  // namespace zembrel::launch
