#pragma once

#include <functional>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/scope.h"

namespace zembrel {
class RigidBody;
class Trail;
}  // namespace zembrel

namespace zembrel::spindrel {

class MaterialPropertyBlockModifier;

// The bouncing ball. It moves only up and down under physics: an extra downward force that the game play weakens
// floor by floor while it falls and restores at each bounce, the upward impulse of a bounce, freezing and resuming,
// and contacts filtered to one per 0.05 s. The rules that decide what a contact means are the game play's.
//
// Fields: gravityScale (2), reboundForce (5), fallingGravityFactor (0.6), mpbm (its mesh's colours), squash (the object
// that a bounce squashes, its "Mesh"), fallingEffect (shown with a power hit), trailRenderer, landingSound, deathSound,
// crossFloorSounds (a rising series), color.
class Ball : public Component {
 public:
  static constexpr float kContactInterval = 0.05f;

  static void Describe(Fields<Ball>& f);

  std::function<void(const Contact&)> onCollisionEnter;

  void Rebound(bool isPowerHit);
  void AddReboundForce();
  void ChangeSpeed(Vec3 speed);
  void Pause();
  void Resume();
  // Falls again, from rest, with the full extra force.
  void Reset();
  // Back where the scene put it, at rest.
  void PlaceAtStart();
  void GodMode();
  void NormalMode();
  void StopAccelerate();
  void StartAccelerate();
  void OnCrossFloorPos();
  // The next sound of the rising series, as PlayCrossFloorSound.
  void OnCrossFloor();
  void PlayCrossFloorSound();
  // The mesh and the trail take the colour.
  void ChangeColor(Color value);
  // The trail takes the colour's red, green and blue, and keeps its own alpha.
  void ChangeTrailColor(Color value);
  void SetColor(Color value);

  const AudioClip& DeathSound() const { return deathSound; }
  bool IsAccelerating() const { return !stopAccelerate; }
  Vec3 ExtraGravity() const { return gravity; }
  const Ref<RigidBody>& Body() const { return rigidbody; }
  // Where the scene put the ball, before physics first moved it.
  Vec3 StartPosition() const { return startPosition; }

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFixedStep() override;
  void OnContact(const Contact& contact);

  float gravityScale = 2;
  float reboundForce = 5;
  float fallingGravityFactor = 0.6f;
  Ref<MaterialPropertyBlockModifier> mpbm;
  Ref<Object> squash;
  Ref<Object> fallingEffect;
  Ref<Trail> trailRenderer;
  AudioClip landingSound;
  AudioClip deathSound;
  std::vector<AudioClip> crossFloorSounds;
  size_t crossFloorSoundsIndex = 0;
  Color color = Color::White();

  Ref<RigidBody> rigidbody;
  Vec3 startPosition{0};
  Vec3 savedSpeed{0};
  double lastCollisionEnterTime = 0;
  Vec3 originGravity{0};
  Vec3 gravity{0};
  bool stopAccelerate = false;
};

}  // namespace zembrel::spindrel
