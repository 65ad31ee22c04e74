#include "engine/sprites/world_particles.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

constexpr float kPrewarmStep = 0.05f;

// Particles never disturb the game's own generator.
struct WorldParticleRandom : Random {};

}  // namespace

ZEMBREL_COMPONENT(WorldParticles);

void WorldParticles::Describe(Fields<WorldParticles>& f) {
  using Self = WorldParticles;
  DescribeParticleSettings(f.Base<WorldSprite>())
      .Add(FIELD(size))
      .Add(FIELD(playOnEnable))
      .Add(FIELD(particleScale))
      .Add(FIELD(worldSpace))
      .Add(FIELD(whenDone))
      .Method("Play", &Self::Play)
      .Method("Stop", &Self::Stop);
}

void WorldParticles::Play() {
  particles.Start(*this);
  lastPosition = GetObject().WorldPosition();
  if (!loop || !prewarm || particles.Count() > 0) return;
  for (int step = CeilToInt((delay + lifetime.max) / kPrewarmStep); step > 0; --step) Step(kPrewarmStep);
}

void WorldParticles::Clear() {
  particles.Clear();
  SetMeshDirty();
}

void WorldParticles::Emit(int count) {
  StayInPlace();
  particles.Emit(*this, Area(), count, Shared<WorldParticleRandom>());
  SetMeshDirty();
}

void WorldParticles::OnEnable() {
  WorldSprite::OnEnable();
  if (playOnEnable) Play();
}

void WorldParticles::OnDisable() {
  WorldSprite::OnDisable();
  particles = {};
  SetMeshDirty();
}

void WorldParticles::OnLateUpdate() {
  if (!IsPlaying()) return;
  StayInPlace();
  Step(Time::Delta());
  if (IsPlaying()) return;
  if (whenDone == ParticleEnd::Disable) GetObject().SetActive(false);
  if (whenDone == ParticleEnd::Destroy) GetObject().Destroy();
}

void WorldParticles::BuildMesh(Mesh& mesh) { particles.AddTo(mesh, *this, particleScale); }

void WorldParticles::Step(float seconds) {
  const int before = particles.Count();
  particles.Step(*this, Area(), seconds, Shared<WorldParticleRandom>());
  if (before > 0 || particles.Count() > 0) SetMeshDirty();
}

// Particles are kept in the quads' space, where a world unit is `pixelsPerUnit` long: one that stays behind moves
// back by as much as its object went.
void WorldParticles::StayInPlace() {
  if (!worldSpace || particleScale == 0) return;
  const Object& object = GetObject();
  const Vec3 moved = object.WorldToLocal(std::exchange(lastPosition, object.WorldPosition()));
  particles.Move(Vec2(moved) * PixelsPerUnit() / particleScale);
}

}  // namespace zembrel
