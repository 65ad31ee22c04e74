/*
 * Applies the ball's extra pull at fixed steps and reshapes it between bounces. OnCreate works out
 * the full pull once as originGravity; OnCrossFloorPos shrinks the working copy, gravity, and
 * Rebound or Reset restores it. Pause turns the body kinematic and parks its velocity in
 * savedSpeed, which Resume hands back; disabling and enabling the component go through the same
 * pair. Contacts pass a time filter before onCollisionEnter hears of them.
 */
#include "minigames/spindrel/ball.h"

#include "engine/async/scheduler.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/mesh/trail.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/color_theme.h"

namespace zembrel::spindrel {
namespace {

constexpr Vec3 kSquash{0.25f, -0.3f, 0.25f};
constexpr float kSquashSeconds = 0.25f;

}  // namespace

ZEMBREL_COMPONENT(Ball);

void Ball::Describe(Fields<Ball>& f) {
  f.Add(FIELD(gravityScale))
      .Add(FIELD(reboundForce))
      .Add(FIELD(fallingGravityFactor))
      .Add(FIELD(mpbm))
      .Add(FIELD(squash))
      .Add(FIELD(fallingEffect))
      .Add(FIELD(trailRenderer))
      .Add(FIELD(landingSound))
      .Add(FIELD(deathSound))
      .Add(FIELD(crossFloorSounds))
      .Add(FIELD(color));
}

void Ball::OnCreate() {
  rigidbody = Get<RigidBody>();
  if (!rigidbody) throw InvalidOperation("The ball " + GetObject().Path() + " needs a RigidBody");
  startPosition = GetObject().WorldPosition();
  // Multiplying by the mass makes this force accelerate the ball at gravityScale times world
  // gravity, whatever it weighs.
  originGravity = gravity = Shared<PhysicsWorld>().Gravity() * gravityScale * rigidbody->Mass();
  lastCollisionEnterTime = Time::Seconds();
  ChangeColor(color);
  rigidbody->onContactBegin.Subscribe(this, [this](const Contact& contact) { OnContact(contact); });
}

void Ball::OnEnable() {
  LogInfo("Ball OnEnable");
  Resume();
}

void Ball::OnDisable() { Pause(); }

void Ball::OnFixedStep() {
  if (!stopAccelerate && rigidbody && !rigidbody->IsKinematic()) rigidbody->AddForce(gravity, ForceMode::Force);
}

void Ball::OnContact(const Contact& contact) {
  const double now = Time::Seconds();
  // The time is noted even for a contact that is then dropped, so the interval runs from the last
  // touch, not the last one reported. Touches at 1.00, 1.04 and 1.08 s report only the first,
  // given none shortly before it.
  const double previous = std::exchange(lastCollisionEnterTime, now);
  if (now - previous < kContactInterval) return;
  if (onCollisionEnter) onCollisionEnter(contact);
}

void Ball::Rebound(bool isPowerHit) {
  if (squash) PunchScale(squash, kSquash, kSquashSeconds, 1);
  gravity = originGravity;
  StartAccelerate();
  AddReboundForce();
  if (isPowerHit) {
    // Played before the index goes back to 0, so a power hit sounds the step that the fall had
    // reached.
    PlayCrossFloorSound();
  } else {
    PlaySound(landingSound);
  }
  crossFloorSoundsIndex = 0;
}

void Ball::AddReboundForce() { rigidbody->AddForce(Vec3(0, reboundForce, 0), ForceMode::Impulse); }

void Ball::ChangeSpeed(Vec3 speed) { rigidbody->AddForce(speed, ForceMode::VelocityChange); }

void Ball::Pause() {
  // A second pause must stop here, or it would overwrite savedSpeed with the velocity of a body
  // already frozen.
  if (!rigidbody || rigidbody->IsKinematic()) return;
  savedSpeed = rigidbody->Velocity();
  rigidbody->SetKinematic(true);
  rigidbody->SetDetectCollisions(false);
}

void Ball::Resume() {
  if (!rigidbody || !rigidbody->IsKinematic()) return;
  rigidbody->SetKinematic(false);
  rigidbody->SetDetectCollisions(true);
  rigidbody->SetVelocity(Vec3(0));
  // The exchange empties savedSpeed, so a parked velocity is given back only once.
  rigidbody->AddForce(std::exchange(savedSpeed, Vec3(0)), ForceMode::VelocityChange);
}

void Ball::Reset() {
  gravity = originGravity;
  StartAccelerate();
  savedSpeed = Vec3(0);
  rigidbody->SetKinematic(false);
  rigidbody->SetDetectCollisions(true);
  rigidbody->SetVelocity(Vec3(0));
  if (trailRenderer) trailRenderer->Clear();
}

void Ball::PlaceAtStart() {
  GetObject().SetWorldPosition(startPosition);
  // Clearing the parked velocity matters when the ball is paused: it stays frozen here, and a
  // later Resume then starts it from rest.
  savedSpeed = Vec3(0);
  if (rigidbody && !rigidbody->IsKinematic()) rigidbody->SetVelocity(Vec3(0));
}

void Ball::GodMode() {
  if (fallingEffect) fallingEffect->SetActive(true);
}

void Ball::NormalMode() {
  if (fallingEffect) fallingEffect->SetActive(false);
}

void Ball::StopAccelerate() {
  LogInfo("Ball StopAccelerate");
  stopAccelerate = true;
}

void Ball::StartAccelerate() {
  LogInfo("Ball StartAccelerate");
  stopAccelerate = false;
}

// The factor compounds: at 0.6, two calls since the last bounce leave 0.36 of the full pull.
void Ball::OnCrossFloorPos() { gravity *= fallingGravityFactor; }

void Ball::OnCrossFloor() { PlayCrossFloorSound(); }

void Ball::PlayCrossFloorSound() {
  if (crossFloorSounds.empty()) return;
  PlaySound(crossFloorSounds[crossFloorSoundsIndex]);
  // The index stops at the last clip, so three clips play as first, second, third, third until a
  // bounce starts the series over.
  if (crossFloorSoundsIndex + 1 < crossFloorSounds.size()) ++crossFloorSoundsIndex;
}

void Ball::ChangeColor(Color value) {
  if (mpbm) mpbm->SetMainColor(value);
  ChangeTrailColor(value);
}

void Ball::ChangeTrailColor(Color value) {
  if (!trailRenderer) return;
  const Color own = trailRenderer->GetMaterial().ColorOf(kTintColorProperty, {});
  trailRenderer->SetColor(value.WithAlpha(own.a));
}

void Ball::SetColor(Color value) {
  color = value;
  if (trailRenderer) ChangeColor(value);
}

}  // namespace zembrel::spindrel
