#pragma once

#include <string>

#include "engine/sprites/world_sprite.h"

namespace zembrel {

// One line of text in the world, centred on its object: names and signs on a map. It draws what it is given, as it
// is: no markup and no translation.
//
// Fields, with those of WorldSprite: text, font (heavy, bold), fontSize (40), outline (0.075 of the size looks right),
// outlineColor.
class WorldText : public WorldSprite {
 public:
  static void Describe(Fields<WorldText>& f);

  const std::string& GetText() const { return text; }
  void SetText(std::string value);

 private:
  void BuildMesh(Mesh& mesh) override;

  std::string text;
  std::string font = "heavy";
  float fontSize = 40;
  float outline = 0;
  Color outlineColor = Color::FromRgb(0x3a2466);
};

}  // namespace zembrel
