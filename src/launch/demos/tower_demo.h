#pragma once

#include "engine/mesh/lighting.h"
#include "engine/scene/component.h"

namespace zembrel {
class Particles3D;
class Trail;
struct Contact;
}  // namespace zembrel

namespace zembrel::launch {

// `--scene tower`: a ball bounces down a turning tower of coloured ring
// sectors, through the gap of each floor, and leaves a trail; the camera
// follows it down, and at the bottom it starts again from the top. The ball is
// a body that physics moves: each floor's sectors are colliders that turn with
// the tower, and every landing throws the ball up again. After its last hop on
// a floor the tower turns the gap under it, and it falls through.
//
// Fields: floors (12), seed, camera (the object whose camera follows the ball),
// ball (an object with a trail and a rigid body; it is given its mesh), splash
// (particles that burst where the ball lands).
class TowerDemo : public Component {
 public:
  static void Describe(Fields<TowerDemo>& f);

 private:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

  void BuildTower();
  void Restart();
  void Land(const Contact& contact);
  // The floor whose sector this object is, or -1.
  int FloorOf(const Object& object) const;

  int floors = 12;
  int seed = 3;
  Ref<Object> camera;
  Ref<Object> ball;
  Ref<Particles3D> splash;

  Ref<Object> tower;
  std::vector<Ref<Object>> rings;
  std::vector<float> gapAngles;  // where each floor's gap lies, in the tower's own turn
  int floor = 0;                 // the floor the ball last landed on
  int bounces = 0;               // landings on it
  float turnTime = -1;           // into the turn of the gap under the ball; below 0 while none runs
  float turnFrom = 0;
  float turnTo = 0;
  Vec3 cameraStart{0};
  float cameraHeight = 0;
  Ambient hostAmbient;
};

}  // namespace zembrel::launch
