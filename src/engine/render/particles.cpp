/*
 * Simulates an emitter's particles and turns them into quads. Start arms the first round; Step
 * then ages and moves the live particles, drops the expired ones and has EmitDue turn the elapsed
 * time into a count for Emit. Emit fixes a particle's random values at birth, and AddTo derives
 * its look from those and its age, changing no particle.
 */
#include "engine/render/particles.h"

#include "engine/core/random.h"

namespace zembrel {
namespace {

float Draw(FloatRange range, Random& random) { return random.Range(range.min, range.max); }

Vec2 Heading(float radians) { return {std::cos(radians), std::sin(radians)}; }

// Blends between the two steps around the progress. Steps 1, 1, 0 at progress 0.75 give position
// 1.5, halfway from the second to the third: 0.5. The index stops at the last pair, so progress 1
// yields the last step.
template <class T>
T Sample(const std::vector<T>& steps, float progress, T constant) {
  if (steps.size() < 2) return steps.empty() ? constant : steps.front();
  const float position = progress * (steps.size() - 1);
  const size_t index = std::min(static_cast<size_t>(position), steps.size() - 2);
  return LerpUnclamped(steps[index], steps[index + 1], position - index);
}

// From -1 to 1 on both axes.
Vec2 PointIn(EmitterShape shape, Random& random) {
  if (shape == EmitterShape::Point) return {0, 0};
  if (shape == EmitterShape::Box) return {random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
  const Vec2 edge = Heading(random.Range(0.0f, 2 * kPi));
  // The square root spreads points evenly over the disc; a plain radius would crowd them at the
  // middle.
  return shape == EmitterShape::Ring ? edge : edge * std::sqrt(random.Value());
}

}  // namespace

void Particles::Start(const ParticleSettings& settings) {
  emitting = true;
  burstDue = true;
  time = -settings.delay;
  owed = 0;
}

void Particles::Step(const ParticleSettings& settings, const Rect& area, float seconds, Random& random) {
  // Exponential decay makes the drag's effect on speed the same however the time is split into
  // steps.
  const float kept = std::exp(-settings.drag * seconds);
  for (Particle& particle : particles) {
    particle.age += seconds;
    particle.velocity = particle.velocity * kept + settings.gravity * seconds;
    particle.position += particle.velocity * seconds;
  }
  // Expired particles go before new ones come, which frees room under maxParticles and leaves
  // newcomers unaged until the next step.
  std::erase_if(particles, [](const Particle& particle) { return particle.age >= particle.lifetime; });
  if (emitting) EmitDue(settings, area, seconds, random);
}

void Particles::EmitDue(const ParticleSettings& settings, const Rect& area, float seconds, Random& random) {
  // Time spent in the delay earns nothing: from -0.1, a step of 0.3 earns for 0.2 seconds.
  const float from = std::max(time, 0.0f);
  time += seconds;
  if (time < 0) return;

  owed += settings.rate * ((settings.loop ? time : std::min(time, settings.duration)) - from);
  // The margin lets a sum rounded to just under a whole particle count as one; owed may then dip
  // slightly below zero, which the next step makes up.
  const int due = FloorToInt(owed + 1e-3f);
  owed -= due;
  Emit(settings, area, due + (std::exchange(burstDue, false) ? settings.burst : 0), random);
  if (time < settings.duration) return;

  emitting = settings.loop;
  burstDue = true;
  // A loop keeps its overshoot: a duration of 1 reached at 1.05 resumes at 0.05, and the new burst
  // comes with the next step.
  time = settings.duration > 0 ? std::fmod(time, settings.duration) : 0;
}

void Particles::Emit(const ParticleSettings& settings, const Rect& area, int count, Random& random) {
  // Particles beyond the limit are dropped, not owed.
  for (count = std::min(count, settings.maxParticles - Count()); count > 0; --count) {
    const Vec2 offset = PointIn(settings.shape, random) * area.size / 2.0f;
    // At the exact middle, as with Point, atan2 gives 0, so an outward fan centres on the right.
    const float aim = settings.outward ? std::atan2(offset.y, offset.x) : settings.direction * kDegToRad;
    const Vec2 heading = Heading(aim + random.Range(-0.5f, 0.5f) * settings.spread * kDegToRad);
    // The lifetime's floor keeps AddTo from dividing by zero.
    particles.push_back({
        .position = area.Center() + offset,
        .velocity = heading * Draw(settings.speed, random),
        .age = 0,
        .lifetime = std::max(Draw(settings.lifetime, random), 1e-3f),
        .size = Draw(settings.startSize, random),
        .angle = Draw(settings.startRotation, random) * kDegToRad,
        .spin = Draw(settings.spin, random) * kDegToRad,
        .flutter = Draw(settings.flutter, random) * 2 * kPi,
        .color = settings.palette.empty() ? settings.startColor : settings.startColor * random.Pick(settings.palette),
        .sprite = random.Index(settings.sprites.size()),
    });
  }
}

void Particles::Move(Vec2 offset) {
  for (Particle& particle : particles) particle.position += offset;
}

void Particles::AddTo(Mesh& mesh, const ParticleSettings& settings, float scale) const {
  const Sprite none;
  const int spriteCount = static_cast<int>(settings.sprites.size());
  for (const Particle& particle : particles) {
    const float progress = particle.age / particle.lifetime;
    const int index = settings.animate ? static_cast<int>(progress * spriteCount) : particle.sprite;
    // The clamp keeps the index valid if the settings now hold fewer sprites than when the
    // particle picked.
    const Sprite& sprite = spriteCount == 0 ? none : settings.sprites[std::min(index, spriteCount - 1)];

    Vec2 size = settings.stretch * (particle.size * Sample(settings.sizeOverLife, progress, 1.0f) * scale);
    if (sprite) size.y *= sprite.Size().y / sprite.Size().x;
    // A negative cosine turns the quad upside down, showing its back.
    if (particle.flutter != 0) size.y *= std::cos(particle.flutter * particle.age);
    float angle = particle.angle + particle.spin * particle.age;
    if (settings.faceMotion) angle += std::atan2(particle.velocity.y, particle.velocity.x);
    Color color = particle.color * Sample(settings.colorOverLife, progress, Color::White());
    color.a *= Sample(settings.alphaOverLife, progress, 1.0f);

    const Vec2 right = Heading(angle);
    // The size already includes the scale, so only the position is scaled here.
    const Affine place{right, {-right.y, right.x}, particle.position * scale};
    Quad quad = Quad::FromRect({-size / 2.0f, size}, sprite.GetTexture(), sprite.Uv({0, 0}), sprite.Uv({1, 1}));
    quad.SetColor(ToRgba8(color));
    for (MeshVertex& corner : quad.corners) corner.position = place(corner.position);
    mesh.push_back(quad);
  }
}

}  // namespace zembrel
