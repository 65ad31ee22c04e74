#include "engine/canvas/particle_system.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

constexpr float kPrewarmStep = 0.05f;

struct ParticleRandom : Random {};

}  // namespace

ZEMBREL_COMPONENT(ParticleSystem);

void ParseField(std::string_view text, FloatRange& value) {
  Vec2 ends(0);
  ParseField(text, ends);
  value = {ends.x, ends.y};
}

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  using Self = ParticleSystem;
  DescribeParticleSettings(f.Base<Graphic>())
      .Add(FIELD(playOnEnable))
      .Add(FIELD(particleScale))
      .Add(FIELD(worldSpace))
      .Add(FIELD(whenDone))
      .Method("Play", &Self::Play)
      .Method("Stop", &Self::Stop);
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

void ParticleSystem::Emit(int count) {
  StayInPlace();
  particles.Emit(*this, GetObject().LocalRect(), count, Shared<ParticleRandom>());
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Start();
}

void ParticleSystem::OnDisable() {
  particles = {};
  SetMeshDirty();
}

// The first particles are born here and not in `Play`, so colours set just after it apply to them.
void ParticleSystem::OnLateUpdate() {
  if (!IsPlaying()) return;
  StayInPlace();
  Step(Time::Delta());
  if (IsPlaying()) return;
  if (whenDone == ParticleEnd::Disable) GetObject().SetActive(false);
  if (whenDone == ParticleEnd::Destroy) GetObject().Destroy();
}

void ParticleSystem::BuildMesh(Mesh& mesh) { particles.AddTo(mesh, *this, particleScale); }

void ParticleSystem::Start() {
  particles.Start(*this);
  if (!loop || !prewarm || particles.Count() > 0) return;
  lastPosition = GetObject().WorldPosition();
  for (int step = CeilToInt((delay + lifetime.max) / kPrewarmStep); step > 0; --step) Step(kPrewarmStep);
}

void ParticleSystem::Step(float seconds) {
  const int before = particles.Count();
  particles.Step(*this, GetObject().LocalRect(), seconds, Shared<ParticleRandom>());
  if (before > 0 || particles.Count() > 0) SetMeshDirty();
}

void ParticleSystem::StayInPlace() {
  if (!worldSpace || particleScale == 0) return;
  const Object& object = GetObject();
  particles.Move(Vec2(object.WorldToLocal(std::exchange(lastPosition, object.WorldPosition()))) / particleScale);
}

}  // namespace zembrel
