#pragma once

#include <string>

#include "engine/canvas/text.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel {

// One line of text in the world, centred on its object: names, counts and signs on a map. Like a label it shows a
// text key in the current language ("@key" in a template) and follows changes of language, and understands the tags
// of ParseMarkup where `richText` is set: never for what a player typed.
//
// Fields, with those of WorldSprite: text, font (heavy, bold), fontSize (40), richText (false), outline (0.075 of the
// size looks right), outlineColor.
class WorldText : public WorldSprite {
 public:
  static void Describe(Fields<WorldText>& f);

  // With a key: its text in the current language.
  std::string GetText() const;
  void SetText(std::string value) { Reshape({std::move(value), false}); }
  // Shows the key's text, and follows changes of language until the next `SetText`.
  void SetTextKey(std::string key) { Reshape({std::move(key), true}); }
  void SetRichText(bool value);

 private:
  void OnCreate() override;
  void BuildMesh(Mesh& mesh) override;
  void Reshape(LabelText value);

  LabelText text;
  FontName font;
  float fontSize = 40;
  bool richText = false;
  float outline = 0;
  Color outlineColor = Color::FromRgb(0x3a2466);
};

}  // namespace zembrel
