/*
 * Simulates many small copies of one shape in world space and merges them into a single mesh.
 * OnUpdate releases the burst that Play left due, then Step emits by rate, moves and ages the
 * particles, drops the expired ones and has Rebuild write the mesh that AddDraws lists. Emit only
 * appends particles, so they show from the next Rebuild.
 */
#include "engine/mesh/particles_3d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/async/scheduler.h"
#include "engine/core/random.h"
#include "engine/mesh/models.h"
#include "engine/mesh/shapes.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Particles draw from a generator of their own, so they never disturb the game's.
struct Particles3DRandom : Random {};

float Draw(const FloatRange& range, Random& random) { return random.Range(range.min, range.max); }

// Ball takes a radius, so 0.5 makes the gem 1 across and a particle's `size` is its width.
std::shared_ptr<const TriangleMesh> Gem() {
  static const auto gem = std::make_shared<const TriangleMesh>(shapes::Ball(0.5f, 1));
  return gem;
}

}  // namespace

ZEMBREL_COMPONENT(Particles3D);

void Particles3D::Describe(Fields<Particles3D>& f) {
  f.Base<MeshSource>()
      .Add(FIELD(model))
      .Add(FIELD(surface))
      .Add(FIELD(burst))
      .Add(FIELD(rate))
      .Add(FIELD(duration))
      .Add(FIELD(loop))
      .Add(FIELD(lifetime))
      .Add(FIELD(speed))
      .Add(FIELD(size))
      .Add(FIELD(spin))
      .Add(FIELD(spread))
      .Add(FIELD(gravity))
      .Add(FIELD(drag))
      .Add(FIELD(colors))
      .Add(FIELD(shrink))
      .Add(FIELD(playOnEnable));
}

void Particles3D::OnCreate() { shape = model.empty() ? Gem() : Shared<Models>().Get(model); }

void Particles3D::OnEnable() {
  MeshSource::OnEnable();
  if (playOnEnable) Play();
}

// The burst waits for the next update, so an object placed in the frame it is made or played bursts where it is put.
void Particles3D::Play() {
  emitting = true;
  burstDue = true;
  elapsed = 0;
  owed = 0;
}

// Emission state is left alone: a round that is running goes on adding particles afterwards.
void Particles3D::Clear() {
  particles.clear();
  Rebuild();
}

void Particles3D::Emit(int count) {
  Random& random = Shared<Particles3DRandom>();
  const Mat4& pose = GetObject().WorldMatrix();
  const Vec3 origin = pose[3];
  // An object scaled to nothing has a zero up axis, which cannot be normalised, so the world's up
  // stands in.
  const Vec3 up = glm::length(Vec3(pose[1])) > 0 ? glm::normalize(Vec3(pose[1])) : Vec3(0, 1, 0);
  const Vec3 across = std::abs(up.y) < 0.9f ? glm::normalize(glm::cross(up, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  for (int i = 0; i < count; ++i) {
    // A direction in the cone of `spread` degrees around the up axis, even over its cap.
    const float cosine = random.Range(std::cos(spread * kDegToRad), 1.0f);
    const float turn = random.Range(0.0f, 2 * kPi);
    const Vec3 side = Vec3(glm::rotate(Mat4(1), turn, up) * Vec4(across, 0));
    // The sine follows from the cosine; the clamp keeps rounding from putting a negative number
    // under the root.
    const Vec3 direction = up * cosine + side * std::sqrt(std::max(0.0f, 1 - cosine * cosine));
    Vec3 axis{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    axis = glm::dot(axis, axis) > 1e-6f ? glm::normalize(axis) : Vec3(0, 1, 0);
    // The floor under the lifetime keeps the division by it in Rebuild finite, even for a range of
    // 0 to 0.
    particles.push_back({.position = origin,
                         .velocity = direction * Draw(speed, random),
                         .axis = axis,
                         .angle = random.Range(0.0f, 360.0f),
                         .spin = Draw(spin, random),
                         .age = 0,
                         .lifetime = std::max(Draw(lifetime, random), 0.01f),
                         .size = Draw(size, random),
                         .color = colors.empty() ? Color::White() : random.Pick(colors)});
  }
}

void Particles3D::OnUpdate() {
  // Live particles count as playing, so the step that removes the last one still runs Rebuild and
  // leaves the mesh empty.
  if (!IsPlaying()) return;
  if (std::exchange(burstDue, false)) Emit(burst);
  Step(Time::Delta());
}

void Particles3D::Step(float seconds) {
  if (seconds <= 0) return;
  if (emitting) {
    elapsed += seconds;
    // The fraction of a particle carries over between steps: a rate of 10 at 0.016 s adds 0.16 a
    // step, so the seventh step reaches 1.12, emits one and keeps 0.12.
    owed += rate * seconds;
    const int due = FloorToInt(owed);
    owed -= static_cast<float>(due);
    Emit(due);
    if (elapsed >= duration) {
      if (loop) {
        elapsed = 0;
        Emit(burst);
      } else {
        emitting = false;
      }
    }
  }
  // An exponential makes drag independent of the frame rate: two half steps slow a particle by the
  // same factor as one whole step.
  const float slowing = std::exp(-drag * seconds);
  for (Particle& p : particles) {
    p.age += seconds;
    p.velocity = (p.velocity + gravity * seconds) * slowing;
    p.position += p.velocity * seconds;
    p.angle += p.spin * seconds;
  }
  // Must come before Rebuild: an age beyond the lifetime would make the shrinking scale negative.
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
  Rebuild();
}

void Particles3D::Rebuild() {
  mesh->vertices.clear();
  mesh->indices.clear();
  for (const Particle& p : particles) {
    const float scale = p.size * (shrink ? 1 - p.age / p.lifetime : 1);
    const Mat4 pose =
        glm::scale(glm::rotate(glm::translate(Mat4(1), p.position), p.angle * kDegToRad, p.axis), Vec3(scale));
    mesh->Append(*shape, pose, colors.empty() ? std::nullopt : std::optional(p.color));
  }
  mesh->Changed();
  World::Touch();
}

void Particles3D::AddDraws(const View&, const Frustum& frustum, MeshDrawList& list) {
  // Vertices are already in world space, so the bounds are tested as they are and the draw gets no
  // pose.
  if (particles.empty() || !frustum.Overlaps(mesh->Bounds())) return;
  list.Add({.mesh = mesh, .surface = surface});
}

}  // namespace zembrel
