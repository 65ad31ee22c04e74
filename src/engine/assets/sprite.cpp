/*
 * Builds sprites and converts between straight alpha, which FromBitmap takes and ReadPixels
 * returns, and the premultiplied alpha that picture textures hold. The constructor works out a
 * sprite's data once, and copies of the sprite then share it, along with its texture.
 */
#include "engine/assets/sprite.h"

#include <algorithm>

#include "engine/assets/texture.h"

namespace zembrel {
namespace {

Rgba8 Premultiplied(Rgba8 color) {
  // Adding 127 rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100.
  const auto scale = [&](int channel) { return static_cast<uint8_t>((channel * color.a + 127) / 255); };
  return {scale(color.r), scale(color.g), scale(color.b), color.a};
}

Rgba8 Straight(Rgba8 color) {
  if (color.a == 0) return {};
  // This rounds down, so that 100 comes back as 199. The cap keeps a channel greater than its
  // alpha from wrapping round in a byte.
  const auto scale = [&](int channel) { return static_cast<uint8_t>(std::min(255, channel * 255 / color.a)); };
  return {scale(color.r), scale(color.g), scale(color.b), color.a};
}

}  // namespace

Sprite::Sprite(std::string name, std::shared_ptr<const Texture> texture, PixelRect area, float pixelsPerUnit,
               SliceBorder border) {
  const Vec2 page(texture->Width(), texture->Height());
  // Pixel rows count downward but a sprite's points count upward, hence the origin at the bottom
  // edge and the negative span. On a page 100 high, an area with y = 10 and height 20 runs from
  // 0.3 at its bottom to 0.1 at its top.
  data = std::make_shared<const Data>(Data{.name = std::move(name),
                                           .texture = std::move(texture),
                                           .area = area,
                                           .size = Vec2(area.width, area.height) / pixelsPerUnit,
                                           .border = border,
                                           .uvOrigin = Vec2(area.x, area.y + area.height) / page,
                                           .uvSpan = Vec2(area.width, -area.height) / page});
}

Sprite Sprite::FromBitmap(std::string name, Bitmap bitmap) {
  std::ranges::transform(bitmap.pixels, bitmap.pixels.begin(), Premultiplied);
  const PixelRect whole{0, 0, bitmap.width, bitmap.height};
  auto texture = std::make_shared<Texture>(TextureKind::Picture, bitmap.width, bitmap.height);
  texture->Write(whole, bitmap.pixels.data());
  return {std::move(name), std::move(texture), whole};
}

Bitmap Sprite::ReadPixels() const {
  if (!data) return {};
  const Bitmap page = data->texture->ReadPixels();
  Bitmap bitmap(data->area.width, data->area.height);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) bitmap.At(x, y) = Straight(page.At(data->area.x + x, data->area.y + y));
  }
  return bitmap;
}

const Sprite::Data& Sprite::None() {
  static const Data none;
  return none;
}

}  // namespace zembrel
