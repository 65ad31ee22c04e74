/*
 * Lists the fields of the colour sets and writes shader overrides into a renderer's property
 * block. Until OnFirstFrame finds the renderer, SetMainColor stores its colour in colorProperties;
 * that first frame then applies both lists in one block. Later calls go straight to the renderer
 * and leave the lists as they were.
 */
#include "minigames/spindrel/color_theme.h"

#include "engine/mesh/mesh_renderer.h"

namespace zembrel::spindrel {

ZEMBREL_COMPONENT(ColorTheme);
ZEMBREL_COMPONENT(MaterialPropertyBlockModifier);

void ColorGroup::Describe(Fields<ColorGroup>& f) {
  f.Add(FIELD(name))
      .Add(FIELD(ball))
      .Add(FIELD(cylinder))
      .Add(FIELD(safeSector))
      .Add(FIELD(dangerSector))
      .Add(FIELD(destination))
      .Add(FIELD(background))
      .Add(FIELD(particle));
}

void ColorTheme::Describe(Fields<ColorTheme>& f) { f.Add(FIELD_AS(items, "item")); }

template <class T>
void ShaderProperty<T>::Describe(Fields<ShaderProperty>& f) {
  f.Add(FIELD(name)).Add(FIELD(value));
}

void MaterialPropertyBlockModifier::Describe(Fields<MaterialPropertyBlockModifier>& f) {
  f.Add(FIELD_AS(colorProperties, "colorProperty")).Add(FIELD_AS(rangeProperties, "rangeProperty"));
}

void MaterialPropertyBlockModifier::OnFirstFrame() {
  // Must come before SetValue, which does nothing while render is empty.
  render = Get<MeshRenderer>();
  SetValue([this](MaterialPropertyBlock& block) {
    SetMpbProperties(&colorProperties, [&](const std::string& name, Color value) { block.SetColor(name, value); });
    SetMpbProperties(&rangeProperties, [&](const std::string& name, float value) { block.SetFloat(name, value); });
  });
}

void MaterialPropertyBlockModifier::SetValue(const std::function<void(MaterialPropertyBlock&)>& change) {
  if (!render) return;
  MaterialPropertyBlock block;
  // Starting from the renderer's current block carries over the overrides that this change does
  // not touch.
  render->GetPropertyBlock(block);
  change(block);
  render->SetPropertyBlock(block);
}

void MaterialPropertyBlockModifier::SetValue(std::string_view name, Color color) {
  SetValue([&](MaterialPropertyBlock& block) { block.SetColor(name, color); });
}

void MaterialPropertyBlockModifier::SetValue(std::string_view name, float value) {
  SetValue([&](MaterialPropertyBlock& block) { block.SetFloat(name, value); });
}

void MaterialPropertyBlockModifier::SetMainColor(Color color) {
  if (render) return SetValue(kColorProperty, color);
  const auto main = std::ranges::find(colorProperties, kColorProperty, &ColorProperty::name);
  if (main != colorProperties.end()) {
    // Replacing the entry keeps one main colour in the list: red and then blue set before the
    // first frame leave only blue to apply.
    main->value = color;
  } else {
    // Kept beside the scene's other entries, which a first frame applies as well.
    colorProperties.push_back({std::string(kColorProperty), color});
  }
}

}  // namespace zembrel::spindrel
