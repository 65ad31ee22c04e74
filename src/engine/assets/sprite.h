#pragma once

#include <memory>
#include <string>

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

namespace zembrel {

class Texture;

// The margins of a sliced sprite that keep their size when it is stretched, in canvas units.
struct SliceBorder {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  bool operator==(const SliceBorder&) const = default;
};

// A named part of a texture: a handle that is cheap to copy and tests false when it is "no sprite". It stays usable
// after its bundle is unmounted.
class Sprite {
 public:
  Sprite() = default;
  Sprite(std::string name, std::shared_ptr<const Texture> texture, PixelRect area, float pixelsPerUnit = 1,
         SliceBorder border = {});
  // A sprite made at run time from pixels with straight alpha.
  static Sprite FromBitmap(std::string name, Bitmap bitmap);

  explicit operator bool() const { return data != nullptr; }
  bool operator==(const Sprite&) const = default;

  // "No sprite" has an empty name, size and border, and no texture.
  const std::string& Name() const { return Get().name; }
  Vec2 Size() const { return Get().size; }
  const SliceBorder& Border() const { return Get().border; }
  const Texture* GetTexture() const { return Get().texture.get(); }
  // The texture coordinates of a point of the sprite: (0, 0) is its bottom left corner and (1, 1) its top right.
  Vec2 Uv(Vec2 point) const { return Get().uvOrigin + point * Get().uvSpan; }

  // The pixels with straight alpha. Decodes the sprite's whole page, so keep the result.
  Bitmap ReadPixels() const;

 private:
  struct Data {
    std::string name;
    std::shared_ptr<const Texture> texture;
    PixelRect area;
    Vec2 size{0};
    SliceBorder border;
    Vec2 uvOrigin{0};
    Vec2 uvSpan{0};
  };

  static const Data& None();
  const Data& Get() const { return data ? *data : None(); }

  std::shared_ptr<const Data> data;
};

// In a template: a sprite's name, or nothing. An unknown name is an error.
void ParseField(std::string_view text, Sprite& value);

}  // namespace zembrel
