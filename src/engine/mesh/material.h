#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/mesh_draw_list.h"

namespace zembrel {

constexpr std::string_view EnumNames(Surface) { return "lit unlit transparent additive"; }

// The names that the mesh shaders read. Others may be set and read back, and draw nothing.
inline constexpr std::string_view kColorProperty = "_Color";            // times the vertex colours
inline constexpr std::string_view kTintColorProperty = "_TintColor";    // times that again: trails, effects
inline constexpr std::string_view kFillAmountProperty = "_FillAmount";  // the share of the height drawn, 0 to 1

// Named colours and numbers for a shader.
class ShaderProperties {
 public:
  void SetColor(std::string_view name, Color value) { colors.insert_or_assign(std::string(name), value); }
  void SetFloat(std::string_view name, float value) { floats.insert_or_assign(std::string(name), value); }
  std::optional<Color> FindColor(std::string_view name) const;
  std::optional<float> FindFloat(std::string_view name) const;
  void Clear();
  bool IsEmpty() const { return colors.empty() && floats.empty(); }

  bool operator==(const ShaderProperties&) const = default;

 private:
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, float, std::less<>> floats;
};

// The values that one renderer sets over its material's, without a copy of the material: many renderers share one
// material and each shows its own colour. Read it, change it and set it again (`MeshRenderer::SetPropertyBlock`).
using MaterialPropertyBlock = ShaderProperties;

// How meshes look: a surface and its default properties. Shared by every renderer that uses it; a change shows on all.
class Material {
 public:
  explicit Material(Surface surface = Surface::Lit) : surface(surface) {}

  // The one shared material of each surface, for renderers that are given none.
  static const std::shared_ptr<Material>& Default(Surface surface);

  Surface GetSurface() const { return surface; }
  void SetSurface(Surface value);
  const ShaderProperties& Properties() const { return properties; }
  void SetColor(std::string_view name, Color value);
  void SetFloat(std::string_view name, float value);

  // The block's value, else the material's, else white or 1.
  Color ColorOf(std::string_view name, const MaterialPropertyBlock& block) const;
  float FloatOf(std::string_view name, const MaterialPropertyBlock& block, float otherwise = 1) const;

 private:
  Surface surface;
  ShaderProperties properties;
};

}  // namespace zembrel
