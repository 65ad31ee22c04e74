#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/render/mesh.h"

namespace zembrel {

class Random;

// Each particle draws its own value between the two. In a template: "0.4 0.9", or one number for both.
struct FloatRange {
  float min = 0;
  float max = 0;
};

enum class EmitterShape {
  Point,
  Box,     // anywhere in the emitter's rectangle
  Circle,  // anywhere in the ellipse inside it
  Ring,    // on that ellipse's edge
};

// Lengths are in canvas units, times in seconds, angles in degrees anticlockwise from the right.
struct ParticleSettings {
  std::vector<Sprite> sprites;  // each particle picks one; none draws squares
  bool animate = false;         // instead, runs through them over its life

  float delay = 0;
  float duration = 1;  // of emission
  bool loop = false;
  bool prewarm = false;  // a loop starts as if it had run for a while
  int burst = 0;         // particles at the start of each round
  float rate = 0;        // particles a second
  int maxParticles = 1000;

  EmitterShape shape = EmitterShape::Point;
  float direction = 90;
  float spread = 360;    // the whole width of the fan around `direction`
  bool outward = false;  // the fan is centred on the line from the emitter's middle instead

  FloatRange lifetime{1, 1};
  FloatRange speed{0, 0};
  FloatRange startSize{40, 40};  // the width; the height follows the sprite's shape
  Vec2 stretch{1, 1};
  FloatRange startRotation{0, 0};
  FloatRange spin{0, 0};
  FloatRange flutter{0, 0};  // turns a second about its own x axis, like confetti
  bool faceMotion = false;   // the sprite's right side points where it flies
  Vec2 gravity{0};
  float drag = 0;  // how fast speed decays, per second

  Color startColor;
  std::vector<Color> palette;  // each particle picks one and multiplies it in

  // Values at even steps from birth to death; empty is a constant 1.
  std::vector<float> sizeOverLife;
  std::vector<float> alphaOverLife{1, 1, 0};
  std::vector<Color> colorOverLife;
};

// The live particles of one emitter.
class Particles {
 public:
  void Start(const ParticleSettings& settings);
  void StopEmitting() { emitting = false; }
  void Clear() { particles.clear(); }
  bool IsEmitting() const { return emitting; }
  int Count() const { return static_cast<int>(particles.size()); }

  // New particles appear in `area`.
  void Step(const ParticleSettings& settings, const Rect& area, float seconds, Random& random);
  void Emit(const ParticleSettings& settings, const Rect& area, int count, Random& random);
  void Move(Vec2 offset);
  // Everything is `scale` times as large, about the origin.
  void AddTo(Mesh& mesh, const ParticleSettings& settings, float scale) const;

 private:
  struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age;
    float lifetime;
    float size;
    float angle;
    float spin;
    float flutter;
    Color color;
    int sprite;
  };

  void EmitDue(const ParticleSettings& settings, const Rect& area, float seconds, Random& random);

  std::vector<Particle> particles;
  bool emitting = false;
  bool burstDue = false;
  float time = 0;  // in this round; negative during the delay
  float owed = 0;  // the fraction of a particle that the rate has earned
};

}  // namespace zembrel
