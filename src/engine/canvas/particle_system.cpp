/*
 * Runs a particle effect through the life of its object. `ParticleEmitter` starts, steps and
 * shifts the particles, and is told the area and scale by its owner; `ParticleSystem` is the owner
 * on a canvas and calls it when enabled and on each late update. Whatever changes the particles
 * there has to lead to `SetMeshDirty`, since `BuildMesh` draws them from their state at that
 * moment.
 */
#include "engine/canvas/particle_system.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Seconds of simulated time in one step of prewarming.
constexpr float kPrewarmStep = 0.05f;

// A separate type, so `Shared<ParticleRandom>` is not the same instance as `Shared<Random>`.
struct ParticleRandom : Random {};

}  // namespace

ZEMBREL_COMPONENT(ParticleSystem);

void ParseField(std::string_view text, FloatRange& value) {
  Vec2 ends(0);
  // Picks the `Vec2` overload, so a range accepts the forms that a `Vec2` does.
  ParseField(text, ends);
  value = {ends.x, ends.y};
}

void ParticleEmitter::StartParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, Random& random) {
  particles.Start(*this);
  // Forgets any travel made before the start, which would otherwise shift the particles in the
  // first step.
  lastPosition = object.WorldPosition();
  if (!loop || !prewarm || particles.Count() > 0) return;
  // Covers the delay and one longest lifetime: a delay of 0 and a lifetime of up to 2 seconds take
  // 40 steps.
  for (int step = CeilToInt((delay + lifetime.max) / kPrewarmStep); step > 0; --step) {
    StepParticles(object, area, unitsPerLocalUnit, kPrewarmStep, random);
  }
}

bool ParticleEmitter::StepParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, float seconds,
                                    Random& random) {
  // Comes before the step, so particles born in it are not shifted by a move that came before
  // them.
  StayInPlace(object, unitsPerLocalUnit);
  const int before = particles.Count();
  particles.Step(*this, area, seconds, random);
  // The count from before matters when the last particle dies: the mesh must be rebuilt once more
  // to be rid of it.
  return before > 0 || particles.Count() > 0;
}

void ParticleEmitter::EmitParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, int count,
                                    Random& random) {
  StayInPlace(object, unitsPerLocalUnit);
  particles.Emit(*this, area, count, random);
}

void ParticleEmitter::Finish(Object& object) const {
  if (whenDone == ParticleEnd::Disable) object.SetActive(false);
  if (whenDone == ParticleEnd::Destroy) object.Destroy();
}

void ParticleEmitter::StayInPlace(const Object& object, float unitsPerLocalUnit) {
  if (!worldSpace || particleScale == 0) return;
  // The old position, seen from the object as it is now, is how far the particles must shift to
  // stay behind. After a move of 10 to the right that is -10; at `particleScale` 2 they shift by
  // -5, which is drawn as -10.
  const Vec3 moved = object.WorldToLocal(std::exchange(lastPosition, object.WorldPosition()));
  particles.Move(Vec2(moved) * unitsPerLocalUnit / particleScale);
}

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  using Self = ParticleSystem;
  DescribeEmitter(f.Base<Graphic>()).Method("Play", &Self::Play).Method("Stop", &Self::Stop);
}
void ParticleSystem::Play() {
  for (const auto& system : GetObject().GetAllInChildren<ParticleSystem>()) system->Start();
}

void ParticleSystem::Stop() {
  for (const auto& system : GetObject().GetAllInChildren<ParticleSystem>()) system->particles.StopEmitting();
}

void ParticleSystem::Clear() {
  for (const auto& system : GetObject().GetAllInChildren<ParticleSystem>()) {
    system->particles.Clear();
    system->SetMeshDirty();
  }
}

// Reaches this system alone, unlike `Play`. The next step finds the particles alive and marks the
// mesh.
void ParticleSystem::Emit(int count) {
  EmitParticles(GetObject(), GetObject().LocalRect(), 1, count, Shared<ParticleRandom>());
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Start();
}

void ParticleSystem::OnDisable() {
  // Drops the emission as well as the particles, so enabling the object again resumes nothing.
  particles = {};
  SetMeshDirty();
}

// The first particles are born here and not in `Play`, so colours set just after it apply to them.
void ParticleSystem::OnLateUpdate() {
  if (!IsPlaying()) return;
  Step(Time::Delta());
  // Reached only if the system was playing before this step, so one that has not started does not
  // finish its object. It comes last because it may destroy that object.
  if (!IsPlaying()) Finish(GetObject());
}

void ParticleSystem::BuildMesh(Mesh& mesh) { particles.AddTo(mesh, *this, particleScale); }

void ParticleSystem::Start() {
  StartParticles(GetObject(), GetObject().LocalRect(), 1, Shared<ParticleRandom>());
  // There may be particles already, from prewarming or from an earlier run.
  if (ParticleCount() > 0) SetMeshDirty();
}

void ParticleSystem::Step(float seconds) {
  if (StepParticles(GetObject(), GetObject().LocalRect(), 1, seconds, Shared<ParticleRandom>())) SetMeshDirty();
}

}  // namespace zembrel
