#pragma once

#include "engine/canvas/particle_system.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh_scene.h"

namespace zembrel {

// Small shapes that burst or stream from the object into the world, tumble, fall and shrink away: confetti, sparks,
// crumbs. They are drawn as one mesh and stay where they flew when the object moves. Game time drives them.
//
//   <Particles3D burst="40" speed="2 5" spread="40" gravity="0 -9 0" colors="#ff5a6a, #ffd23f, #4cc9f0"/>
//
// Fields: model (a baked model's name; a small gem when none), surface (lit), burst (0: at each start), rate (0 a
// second), duration (1 s of emission), loop (false), lifetime (1), speed (1), size (0.1), spin (0 to 360 degrees a
// second), spread (30 degrees from the object's up axis), gravity (0 -9.8 0), drag (0), colors (white),
// shrink (true: sizes fall to nothing over a life), playOnEnable (true), with those of MeshSource.
class Particles3D : public MeshSource {
 public:
  static void Describe(Fields<Particles3D>& f);

  // Starts a round of emission; live particles stay. Its burst is let go at the next update, from where the object
  // stands then.
  void Play();
  void Stop() { emitting = false; }
  void Clear();
  void Emit(int count);
  int ParticleCount() const { return static_cast<int>(particles.size()); }
  bool IsPlaying() const { return emitting || burstDue || !particles.empty(); }

  void AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) override;

 private:
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    Vec3 axis;
    float angle;
    float spin;
    float age;
    float lifetime;
    float size;
    Color color;
  };

  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void Step(float seconds);
  void Rebuild();

  std::string model;
  Surface surface = Surface::Lit;
  int burst = 0;
  float rate = 0;
  float duration = 1;
  bool loop = false;
  FloatRange lifetime{1, 1};
  FloatRange speed{1, 1};
  FloatRange size{0.1f, 0.1f};
  FloatRange spin{0, 360};
  float spread = 30;
  Vec3 gravity{0, -9.8f, 0};
  float drag = 0;
  std::vector<Color> colors;
  bool shrink = true;
  bool playOnEnable = true;

  std::shared_ptr<const TriangleMesh> shape;
  std::vector<Particle> particles;
  std::shared_ptr<TriangleMesh> mesh = std::make_shared<TriangleMesh>();
  bool emitting = false;
  bool burstDue = false;
  float elapsed = 0;
  float owed = 0;
};

}  // namespace zembrel
