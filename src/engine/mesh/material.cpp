/*
 * Resolves the named colours and numbers that meshes are drawn with, and keeps one fallback
 * material for each surface. Material's setters end in World::Touch(); a bare ShaderProperties
 * reports no change, so its holder must.
 */
#include "engine/mesh/material.h"

#include <array>

#include "engine/core/shared.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

struct DefaultMaterials {
  std::array<std::shared_ptr<Material>, 4> bySurface;
};

}  // namespace

std::optional<Color> ShaderProperties::FindColor(std::string_view name) const {
  const auto found = colors.find(name);
  return found == colors.end() ? std::nullopt : std::optional(found->second);
}

std::optional<float> ShaderProperties::FindFloat(std::string_view name) const {
  const auto found = floats.find(name);
  return found == floats.end() ? std::nullopt : std::optional(found->second);
}

void ShaderProperties::Clear() {
  colors.clear();
  floats.clear();
}

const std::shared_ptr<Material>& Material::Default(Surface surface) {
  // Made on the first request and kept, so renderers without a material share it and an edit to it
  // shows on all of them.
  auto& slot = Shared<DefaultMaterials>().bySurface.at(static_cast<size_t>(surface));
  if (!slot) slot = std::make_shared<Material>(surface);
  return slot;
}

void Material::SetSurface(Surface value) {
  surface = value;
  World::Touch();
}

void Material::SetColor(std::string_view name, Color value) {
  properties.SetColor(name, value);
  World::Touch();
}

void Material::SetFloat(std::string_view name, float value) {
  properties.SetFloat(name, value);
  World::Touch();
}

Color Material::ColorOf(std::string_view name, const MaterialPropertyBlock& block) const {
  // With no _Color in the block and red in the material this gives red; with neither, white, which
  // leaves a product unchanged.
  return block.FindColor(name).value_or(properties.FindColor(name).value_or(Color::White()));
}

float Material::FloatOf(std::string_view name, const MaterialPropertyBlock& block, float otherwise) const {
  return block.FindFloat(name).value_or(properties.FindFloat(name).value_or(otherwise));
}

}  // namespace zembrel
