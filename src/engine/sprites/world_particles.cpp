/*
 * Runs a particle emitter as a world sprite. `Play` and `Emit` feed it, `OnLateUpdate` steps it by
 * game time, and changes mark the mesh, which is built from the live particles.
 */
#include "engine/sprites/world_particles.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Particles never disturb the game's own generator.
struct WorldParticleRandom : Random {};

}  // namespace

ZEMBREL_COMPONENT(WorldParticles);

void WorldParticles::Describe(Fields<WorldParticles>& f) {
  using Self = WorldParticles;
  DescribeEmitter(f.Base<WorldSprite>()).Add(FIELD(size)).Method("Play", &Self::Play).Method("Stop", &Self::Stop);
}

void WorldParticles::Play() {
  StartParticles(GetObject(), Area(), PixelsPerUnit(), Shared<WorldParticleRandom>());
  SetMeshDirty();
}

void WorldParticles::Clear() {
  particles.Clear();
  SetMeshDirty();
}

void WorldParticles::Emit(int count) {
  EmitParticles(GetObject(), Area(), PixelsPerUnit(), count, Shared<WorldParticleRandom>());
  SetMeshDirty();
}

void WorldParticles::OnEnable() {
  WorldSprite::OnEnable();
  if (playOnEnable) Play();
}

void WorldParticles::OnDisable() {
  WorldSprite::OnDisable();
  // Drops the live particles too, so enabling again does not bring old ones back.
  particles = {};
  SetMeshDirty();
}

void WorldParticles::OnLateUpdate() {
  if (!IsPlaying()) return;
  if (StepParticles(GetObject(), Area(), PixelsPerUnit(), Time::Delta(), Shared<WorldParticleRandom>())) {
    SetMeshDirty();
  }
  // Asked again because the step above may have ended the effect; later updates return at the
  // first check, so `Finish` is not repeated.
  if (!IsPlaying()) Finish(GetObject());
}

void WorldParticles::BuildMesh(Mesh& mesh) { particles.AddTo(mesh, *this, particleScale); }

}  // namespace zembrel
