#pragma once

#include "engine/sprites/skeleton_animation.h"

// `--scene city`: a small town of world sprites between a canvas behind and a canvas in front, with a walker on its
// lanes. It shows the world sprites, their sorting among canvases and the skeletons.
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

// Opens the town when the scene starts; Leave and Visit destroy it and build it again from its template.
class CityDemo : public Component {
 public:
  static void Describe(Fields<CityDemo>& f);

  void Visit();
  void Leave();
  bool IsVisiting() const { return static_cast<bool>(town); }

 private:
  void OnCreate() override { Visit(); }

  std::string townTemplate = "CityTown";
  Ref<Object> holder;
  Ref<Object> visitButton;
  Ref<Object> leaveButton;
  Ref<Object> town;
};

}  // namespace zembrel::launch
