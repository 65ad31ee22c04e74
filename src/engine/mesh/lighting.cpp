/*
 * Combines the ambient settings and the one active light into a `Lighting` value. Setters on
 * either side call `World::Touch` after a change. Lights join a shared list as they are enabled,
 * and `Light::Active` drops those that no longer run when it is next asked.
 */
#include "engine/mesh/lighting.h"

#include "engine/scene/world.h"

namespace zembrel {
namespace {

struct EnabledLights {
  std::vector<Ref<Light>> lights;
};

}  // namespace

ZEMBREL_COMPONENT(Light);

void RenderSettings::SetMode(AmbientMode value) { SetAmbient({value, ambient.light, ambient.intensity}); }

void RenderSettings::SetAmbientLight(Color value) { SetAmbient({ambient.mode, value, ambient.intensity}); }

void RenderSettings::SetAmbientIntensity(float value) { SetAmbient({ambient.mode, ambient.light, value}); }

void RenderSettings::SetAmbient(const Ambient& value) {
  ambient = value;
  World::Touch();
}

void RenderSettings::SetSkyColor(Color value) {
  skyColor = value;
  World::Touch();
}

Lighting RenderSettings::Current() const {
  Lighting lighting{.ambient = ambient.mode == AmbientMode::Flat ? ambient.light : skyColor,
                    .ambientIntensity = ambient.intensity};
  // With no active light, the direction, colour and intensity keep the defaults of `Lighting`.
  if (const Ref<Light> light = Light::Active()) {
    lighting.direction = light->Direction();
    lighting.color = light->GetColor();
    lighting.intensity = light->Intensity();
  }
  return lighting;
}

void Light::Describe(Fields<Light>& f) { f.Add(FIELD(color)).Add(FIELD(intensity)); }

Ref<Light> Light::Active() {
  auto& lights = Shared<EnabledLights>().lights;
  // `OnDisable` leaves its entry in the list, so stopped and destroyed lights are removed here.
  // The last enabled wins: after A then B the answer is B, and A again once B is disabled.
  std::erase_if(lights, [](const Ref<Light>& light) { return !light || !light->IsRunning(); });
  return lights.empty() ? nullptr : lights.back();
}

void Light::SetColor(Color value) {
  color = value;
  World::Touch();
}

void Light::SetIntensity(float value) {
  intensity = value;
  World::Touch();
}

Vec3 Light::Direction() const {
  // A w of 0 leaves the object's position out of the direction.
  const Vec3 forward = GetObject().WorldMatrix() * Vec4(0, 0, 1, 0);
  // A scale of zero gives a zero vector, which cannot be normalised; the light then points
  // straight down.
  return glm::dot(forward, forward) > 0 ? glm::normalize(forward) : Vec3(0, -1, 0);
}

void Light::OnEnable() {
  Shared<EnabledLights>().lights.push_back(this);
  World::Touch();
}

void Light::OnDisable() { World::Touch(); }

}  // namespace zembrel
