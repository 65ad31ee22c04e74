#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/mesh/material.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/scope.h"

namespace zembrel {
class MeshRenderer;
}

namespace zembrel::spindrel {

// One colour set of a run, copied by value.
struct ColorGroup {
  static void Describe(Fields<ColorGroup>& f);

  std::string name;
  Color ball = Color::White();
  Color cylinder = Color::White();
  Color safeSector = Color::White();
  Color dangerSector = Color::FromRgb(0xff0000);
  Color destination = Color::White();
  Sprite background;     // none leaves the current one
  Ref<Object> particle;  // a template; none leaves the current effect
};

// The colour sets that a run picks from.
class ColorTheme : public Component {
 public:
  static void Describe(Fields<ColorTheme>& f);

  std::vector<ColorGroup> items;
};

template <class T>
struct ShaderProperty {
  static void Describe(Fields<ShaderProperty>& f);
  std::string name;
  T value{};
};
using ColorProperty = ShaderProperty<Color>;
using RangeProperty = ShaderProperty<float>;

// Overrides named shader properties of its own renderer, which keeps sharing its material with the others.
class MaterialPropertyBlockModifier : public Component {
 public:
  static void Describe(Fields<MaterialPropertyBlockModifier>& f);

  void SetValue(const std::function<void(MaterialPropertyBlock&)>& change);
  void SetValue(std::string_view name, Color color);
  void SetValue(std::string_view name, float value);
  // Before the first frame the colour is kept for it, so that a floor coloured as it is made shows it.
  void SetMainColor(Color color);
  // Calls fn (name, value) for each entry in order, colour and float entries alike; nothing when there are none.
  template <class T, class Fn>
  static void SetMpbProperties(const std::vector<ShaderProperty<T>>* properties, Fn&& fn) {
    if (!properties) return;
    for (const ShaderProperty<T>& property : *properties) fn(property.name, property.value);
  }

  const std::vector<ColorProperty>& ColorProperties() const { return colorProperties; }

 private:
  void OnFirstFrame() override;

  std::vector<ColorProperty> colorProperties;
  std::vector<RangeProperty> rangeProperties;
  Ref<MeshRenderer> render;
};

}  // namespace zembrel::spindrel
