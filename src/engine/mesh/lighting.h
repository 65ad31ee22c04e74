#pragma once

#include "engine/render/mesh_draw_list.h"
#include "engine/scene/component.h"

namespace zembrel {

enum class AmbientMode { Flat, Sky };
constexpr std::string_view EnumNames(AmbientMode) { return "flat sky"; }

// The ambient part of the render settings, as one value: what a mini-game keeps to put back when it leaves.
struct Ambient {
  AmbientMode mode = AmbientMode::Sky;
  Color light{0.2f, 0.2f, 0.2f, 1};
  float intensity = 1;

  bool operator==(const Ambient&) const = default;
};

// The scene's ambient light, as Shared<RenderSettings>(). Flat lights everything with `ambientLight`; sky with the
// sky's colour. Either is scaled by the intensity. A mini-game sets its own and puts the host's back when it leaves.
class RenderSettings {
 public:
  AmbientMode Mode() const { return ambient.mode; }
  void SetMode(AmbientMode value);
  Color AmbientLight() const { return ambient.light; }
  void SetAmbientLight(Color value);
  float AmbientIntensity() const { return ambient.intensity; }
  void SetAmbientIntensity(float value);
  const Ambient& GetAmbient() const { return ambient; }
  void SetAmbient(const Ambient& value);
  Color SkyColor() const { return skyColor; }
  void SetSkyColor(Color value);

  // With the directional light that was enabled last, if any.
  Lighting Current() const;

 private:
  Ambient ambient;
  Color skyColor{0.62f, 0.6f, 0.72f, 1};
};

// A directional light, which shines the way a camera on its object would look (along the object's z axis).
//
// Fields: color (white), intensity (1).
class Light : public Component {
 public:
  static void Describe(Fields<Light>& f);
  // The running light that was enabled last; empty if there is none.
  static Ref<Light> Active();

  Color GetColor() const { return color; }
  void SetColor(Color value);
  float Intensity() const { return intensity; }
  void SetIntensity(float value);
  // The way the light travels, in the world.
  Vec3 Direction() const;

 private:
  void OnEnable() override;
  void OnDisable() override;

  Color color = Color::White();
  float intensity = 1;
};

}  // namespace zembrel
