#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/assets/sprite.h"

namespace zembrel {

class Graphic;
class Object;
class Texture;

// Reads the pages of pictures that are about to be drawn for the first time, each on a thread of its own, so that the
// frame that first draws them finds them read (`Texture::ReadAhead`). Holds the reads until it is given other pictures,
// or let go: while held, a page that the renderer copies twice (at half size, then whole) is read once. A page's
// pixels go as soon as the renderer copies it whole, and while that copy lasts its file is not read again.
class PagesAhead {
 public:
  // Holds the pages of these sprites instead of those held before. A page among both goes on with the read under way.
  void Hold(std::span<const Sprite> sprites);
  void LetGo() { held.clear(); }

  bool Holds(const Texture& page) const;

 private:
  struct Held {
    std::shared_ptr<const Texture> page;
    std::shared_ptr<const void> read;
  };

  static std::vector<Held>::const_iterator Find(const std::vector<Held>& among, const Texture& page);

  std::vector<Held> held;
};

// The pictures that a graphic draws: an image's sprite, a particle system's sprites; none for any other graphic.
std::vector<Sprite> SpritesOf(const Graphic& graphic);
// Those of every graphic on the object and below it, inactive ones too.
std::vector<Sprite> SpritesUnder(const Object& root);

}  // namespace zembrel
