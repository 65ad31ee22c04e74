#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel::shell {

// Marks an image or a particle system of a clear effect as taking the colour of the piece. Both builds' boards colour
// the themed effects with it.
//
// Fields: spritePrefix (it shows the sprite of this name followed by the colour's; without one it is tinted).
class PieceColored : public Component {
 public:
  static void Describe(Fields<PieceColored>& f) { f.Add(FIELD(spritePrefix)); }

  // A colour that it does not know leaves it as it is.
  void Apply(const std::string& blockType);
  // The pictures that it shows in that colour.
  std::vector<Sprite> SpritesFor(const std::string& blockType) const;

 private:
  void ShowSprite(const Sprite& sprite);

  std::optional<std::string> spritePrefix;
};

// Every part of `effect` that takes the piece's colour, inactive ones too, in that colour.
void ColourForPiece(const Object& effect, const std::string& blockType);

}  // namespace zembrel::shell
