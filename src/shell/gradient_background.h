#pragma once

#include <array>
#include <vector>

#include "engine/canvas/graphic.h"

namespace zembrel::shell {

enum class GradientType { Horizontal, Vertical, Diagonal, RadialAspectFitWidth, RadialAspectFitHeight };

constexpr std::string_view EnumNames(GradientType) {
  return "horizontal vertical diagonal radialAspectFitWidth radialAspectFitHeight";
}

// A gradient runs from the left, from the top, from the top left, or from its origin outwards.
struct BcakGroundRenderSetting {
  // Further keys are ignored, with a warning when the setting is applied.
  static constexpr std::size_t MaximumColors = 6;

  static void Describe(Fields<BcakGroundRenderSetting>& f);

  // `point` is a fraction of a rectangle of that size, from its bottom left.
  Color ColorAt(Vec2 point, Vec2 size) const;
  bool operator==(const BcakGroundRenderSetting&) const = default;

  std::vector<Color> colors{Color{0.9f, 0.9f, 0.9f}, Color{0.7f, 0.7f, 0.7f}};
  std::vector<float> times{0, 1};
  GradientType gradientType = GradientType::Vertical;
  bool invertDirection = false;
  float radicalOriginX = 0.5f;
  float radicalOriginY = 0.5f;
  float radicalSize = 1;
};

// The sky of each kind of screen.
struct BackGroundRenderConfig {
  static void Describe(Fields<BackGroundRenderConfig>& f);

  BcakGroundRenderSetting homeBgSetting;
  BcakGroundRenderSetting gameplayBgSetting;
  BcakGroundRenderSetting gameOverBgSetting;
  BcakGroundRenderSetting classicBestScoreBgSetting;
};

// Fills its rectangle with a gradient.
class GradientImage : public Graphic {
 public:
  const BcakGroundRenderSetting& Setting() const { return setting; }
  void SetSetting(BcakGroundRenderSetting value);

 private:
  void BuildMesh(Mesh& mesh) override;

  BcakGroundRenderSetting setting;
};

// On the main camera: the sky behind every screen, which screens therefore do not paint themselves.
class GradientBackground : public Component {
 public:
  enum Preset { kHome, kGameplay, kGameOver, kClassicBestScore };

  static void Describe(Fields<GradientBackground>& f);
  // Applies the preset to the main camera's background, if it has one.
  static void ApplyToMainCamera(Preset preset);

  // An index that is no `Preset` changes nothing.
  void ApplySetting(int index);

 private:
  void OnEnable() override;
  void OnDisable() override;

  Ref<Object> backdrop;
  BackGroundRenderConfig backGroundRenderConfig;

  int preset = kHome;
  Ref<Object> shown;
};

}  // namespace zembrel::shell
