#pragma once

#include "engine/mesh/lighting.h"
#include "engine/scene/component.h"

namespace zembrel {
class Particles3D;
class Trail;
}  // namespace zembrel

namespace zembrel::launch {

// `--scene tower`: a ball bounces down a turning tower of coloured ring
// sectors, through the gap of each floor, and leaves a trail; the camera
// follows it down, and at the bottom it starts again from the top.
//
// Fields: floors (12), seed, camera (the object whose camera follows the ball),
// ball (an object with a trail; it is given its mesh), splash (particles that
// burst where the ball lands).
class TowerDemo : public Component {
 public:
  static void Describe(Fields<TowerDemo>& f);

 private:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

  void BuildTower();
  void Restart();

  int floors = 12;
  int seed = 3;
  Ref<Object> camera;
  Ref<Object> ball;
  Ref<Particles3D> splash;

  Ref<Object> tower;
  std::vector<float> gapAngles;  // where each floor's gap lies, in the tower's own turn
  int floor = 0;                 // the floor the ball bounces on
  int bounces = 0;
  float phase = 0;  // of the current hop or fall
  bool falling = false;
  float turnFrom = 0;
  float turnTo = 0;
  Vec3 cameraStart{0};
  float cameraHeight = 0;
  Ambient hostAmbient;
};

}  // namespace zembrel::launch
