#pragma once

#include "engine/canvas/particle_system.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel {

// An emitter whose particles a world camera draws among the world sprites: a burst where a map item is matched,
// sparkles over a building. Lengths are canvas units, as on a canvas, and `pixelsPerUnit` makes world units of them;
// its shapes fill a rectangle of `size` centred on the object. Game time moves it, so it stands still at a time
// scale of 0.
//
//   <WorldParticles sprites="sparkle" burst="20" lifetime="0.4 0.8" speed="200 600" sortingLayer="UI"/>
//
// Fields, with those of WorldSprite and every one of the canvas's ParticleSystem: size (0 0).
class WorldParticles : public WorldSprite, public ParticleEmitter {
 public:
  static void Describe(Fields<WorldParticles>& f);

  // Starts over; live particles stay.
  void Play();
  void Stop() { particles.StopEmitting(); }
  void Clear();
  void Emit(int count);

 private:
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;
  void BuildMesh(Mesh& mesh) override;

  Rect Area() const { return {-size * 0.5f, size}; }

  Vec2 size{0};
};

}  // namespace zembrel
