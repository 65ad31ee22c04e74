#pragma once

#include "engine/canvas/graphic.h"
#include "engine/render/particles.h"

namespace zembrel {

enum class ParticleEnd { Nothing, Disable, Destroy };

constexpr std::string_view EnumNames(EmitterShape) { return "point box circle ring"; }
constexpr std::string_view EnumNames(ParticleEnd) { return "nothing disable destroy"; }
void ParseField(std::string_view text, FloatRange& value);

// The fields of an emitter that has ParticleSettings as a base, each member under its own name.
template <class Emitter>
Fields<Emitter>& DescribeParticleSettings(Fields<Emitter>& f) {
  return f.Add(FIELD(sprites))
      .Add(FIELD(animate))
      .Add(FIELD(delay))
      .Add(FIELD(duration))
      .Add(FIELD(loop))
      .Add(FIELD(prewarm))
      .Add(FIELD(burst))
      .Add(FIELD(rate))
      .Add(FIELD(maxParticles))
      .Add(FIELD(shape))
      .Add(FIELD(direction))
      .Add(FIELD(spread))
      .Add(FIELD(outward))
      .Add(FIELD(lifetime))
      .Add(FIELD(speed))
      .Add(FIELD(startSize))
      .Add(FIELD(stretch))
      .Add(FIELD(startRotation))
      .Add(FIELD(spin))
      .Add(FIELD(flutter))
      .Add(FIELD(faceMotion))
      .Add(FIELD(gravity))
      .Add(FIELD(drag))
      .Add(FIELD(startColor))
      .Add(FIELD(palette))
      .Add(FIELD(sizeOverLife))
      .Add(FIELD(alphaOverLife))
      .Add(FIELD(colorOverLife));
}

class Random;

// What an emitter adds to its settings, on a canvas or in the world: its live particles, whether they start when it
// is enabled, whether they stay behind when it moves, and what becomes of its object when they have run out. Its
// owner says where new particles appear (`area`, in the particles' own space) and how many of those units make one of
// its object's own.
class ParticleEmitter : public ParticleSettings {
 public:
  template <class Emitter>
  static Fields<Emitter>& DescribeEmitter(Fields<Emitter>& f) {
    return DescribeParticleSettings(f)
        .Add(FIELD(playOnEnable))
        .Add(FIELD(particleScale))
        .Add(FIELD(worldSpace))
        .Add(FIELD(whenDone));
  }

  // Emitting, or with particles still alive.
  bool IsPlaying() const { return particles.IsEmitting() || particles.Count() > 0; }
  int ParticleCount() const { return particles.Count(); }
  // For particles born from now on.
  void SetStartColor(Color value) { startColor = value; }

  bool playOnEnable = true;
  float particleScale = 1;
  bool worldSpace = false;
  ParticleEnd whenDone = ParticleEnd::Nothing;

 protected:
  // Starts over; live particles stay. A looped, prewarmed emitter starts as if it had run for a while.
  void StartParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, Random& random);
  // True if the particles changed.
  bool StepParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, float seconds, Random& random);
  void EmitParticles(const Object& object, const Rect& area, float unitsPerLocalUnit, int count, Random& random);
  // After a step in which the particles ran out.
  void Finish(Object& object) const;

  Particles particles;

 private:
  void StayInPlace(const Object& object, float unitsPerLocalUnit);

  Vec3 lastPosition{0};
};

// An emitter whose particles are drawn on the canvas at its place in the tree. Its shapes fill the object's rectangle.
// Particles draw from a generator of their own, so they never disturb the game's.
//
//   <ParticleSystem name="Sparks" sprites="sparkle" burst="20" lifetime="0.4 0.8" speed="200 600" drag="3"
//                   startSize="30 60" sizeOverLife="0 1 0.8 0" additive="true"/>
//
// Fields, with those of Graphic: each member of ParticleSettings under its name, and
//   playOnEnable   (true)
//   particleScale  (1) enlarges the whole effect
//   worldSpace     particles stay behind when the object moves
//   whenDone       nothing, disable or destroy: what happens to the object when this system has run out
class ParticleSystem : public Graphic, public ParticleEmitter {
 public:
  static void Describe(Fields<ParticleSystem>& f);
  ParticleSystem() { SetRaycastTarget(false); }

  // These three also reach the active systems below this one. `Play` starts over; live particles stay.
  void Play();
  void Stop();
  void Clear();
  void Emit(int count);
  // Makes this the one sprite of all particles.
  void SetSprite(Sprite sprite) { Change(sprites, {std::move(sprite)}); }
  float ParticleScale() const { return particleScale; }
  void SetParticleScale(float value) { Change(particleScale, value); }

 private:
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;
  void BuildMesh(Mesh& mesh) override;

  void Start();
  void Step(float seconds);
};

}  // namespace zembrel
