/*
 * Paints a colour gradient behind the screens. A static call finds the background on the main
 * camera, which picks one of four settings and hands it to the image inside its backdrop. The
 * image then colours the corners of a grid of quads by asking the setting for the colour at each.
 * The backdrop lives only while the component is enabled, but the chosen preset outlasts it.
 */
#include "shell/gradient_background.h"

#include "engine/canvas/camera.h"
#include "engine/core/log.h"

namespace zembrel::shell {
namespace {

// Cells of the mesh: fine enough that a radial gradient shows no corners.
constexpr int kColumns = 12;
constexpr int kRows = 20;

float Progress(const BcakGroundRenderSetting& setting, Vec2 point, Vec2 size) {
  const Vec2 origin(Clamp01(setting.radicalOriginX), Clamp01(setting.radicalOriginY));
  // Scaled by the size before measuring, so that a radial gradient stays round in a rectangle that
  // is not square. With a width of 200 and `radicalSize` 1, a distance of 50 gives 50 / 100 = 0.5.
  const float distance = glm::length((point - origin) * size);
  switch (setting.gradientType) {
    case GradientType::Horizontal: return point.x;
    // `point.y` grows upwards, so the top edge has progress 0 and the bottom edge 1.
    case GradientType::Vertical: return 1 - point.y;
    case GradientType::Diagonal: return (point.x + 1 - point.y) / 2;
    case GradientType::RadialAspectFitWidth: return InverseLerp(0, size.x / 2 * setting.radicalSize, distance);
    case GradientType::RadialAspectFitHeight: return InverseLerp(0, size.y / 2 * setting.radicalSize, distance);
  }
  return 0;
}

}  // namespace

void BcakGroundRenderSetting::Describe(Fields<BcakGroundRenderSetting>& f) {
  f.Add(FIELD(colors))
      .Add(FIELD(times))
      .Add(FIELD(gradientType))
      .Add(FIELD(invertDirection))
      .Add(FIELD(radicalOriginX))
      .Add(FIELD(radicalOriginY))
      .Add(FIELD(radicalSize));
}

Color BcakGroundRenderSetting::ColorAt(Vec2 point, Vec2 size) const {
  const float progress = invertDirection ? 1 - Progress(*this, point, size) : Progress(*this, point, size);
  Color color = colors.empty() ? Color::Black() : colors.front();
  // A key counts only if it has both a colour and a time. Each step blends on from the colour
  // reached so far, so the times must ascend. With the default greys, progress 0.25 gives 0.9 -
  // 0.25 * 0.2 = 0.85. A single colour fills evenly, and none gives black.
  for (std::size_t key = 1; key < std::min({colors.size(), times.size(), MaximumColors}); ++key) {
    color = Lerp(color, colors[key], InverseLerp(times[key - 1], times[key], progress));
  }
  return color;
}

void BackGroundRenderConfig::Describe(Fields<BackGroundRenderConfig>& f) {
  f.Add(FIELD(homeBgSetting))
      .Add(FIELD(gameplayBgSetting))
      .Add(FIELD(gameOverBgSetting))
      .Add(FIELD(classicBestScoreBgSetting));
}

ZEMBREL_COMPONENT(GradientImage);

void GradientImage::SetSetting(BcakGroundRenderSetting value) {
  // Only warns: the surplus colours are stored too, and `ColorAt` passes over them.
  if (value.colors.size() > value.MaximumColors) {
    LogWarning("A gradient has {} colours; only the first {} are used", value.colors.size(), value.MaximumColors);
  }
  Change(setting, std::move(value));
}

void GradientImage::BuildMesh(Mesh& mesh) {
  const Rect area = GetObject().LocalRect();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Vec2 cells(kColumns, kRows);
      Quad quad = Quad::FromRect(Rect::FromCorners(Vec2(column, row), Vec2(column + 1, row + 1)));
      for (MeshVertex& corner : quad.corners) {
        // The quad is laid out in cells first: corner (6, 10) becomes the fraction (0.5, 0.5).
        // Neighbouring quads compute the same position and colour for a shared corner, so no seam
        // shows.
        const Vec2 fraction = corner.position / cells;
        corner.position = area.min + area.size * fraction;
        corner.color = ToRgba8(setting.ColorAt(fraction, area.size));
      }
      mesh.push_back(quad);
    }
  }
}

ZEMBREL_COMPONENT(GradientBackground);

void GradientBackground::Describe(Fields<GradientBackground>& f) {
  f.Add(FIELD(backdrop)).Add(FIELD(backGroundRenderConfig));
}

void GradientBackground::ApplyToMainCamera(Preset preset) {
  const Ref<Camera> camera = Camera::Main();
  if (const auto background = camera ? camera->Get<GradientBackground>() : nullptr) background->ApplySetting(preset);
}

void GradientBackground::ApplySetting(int index) {
  const BackGroundRenderConfig& config = backGroundRenderConfig;
  // In the order of `Preset`, whose values index this array; a new preset needs its place in both.
  const std::array presets{&config.homeBgSetting, &config.gameplayBgSetting, &config.gameOverBgSetting,
                           &config.classicBestScoreBgSetting};
  if (index < 0 || index >= std::ssize(presets)) return;
  // Remembered even while no backdrop is shown, for `OnEnable` to apply.
  preset = index;
  if (shown) shown->GetInChildren<GradientImage>()->SetSetting(*presets[index]);
}

void GradientBackground::OnEnable() {
  shown = Instantiate(backdrop, GetObject());
  ApplySetting(preset);
}

void GradientBackground::OnDisable() {
  if (shown) shown->Destroy();
}

}  // namespace zembrel::shell
