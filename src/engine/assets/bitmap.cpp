#include "engine/assets/bitmap.h"

#include <fmt/format.h>
#include <png.h>

#include "engine/core/errors.h"

namespace zembrel {

Bitmap LoadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str())) {
    image.format = PNG_FORMAT_RGBA;
    Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    if (png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr)) return bitmap;
  }
  throw Error(fmt::format("cannot read the picture {}: {}", file.string(), image.message));
}

void SavePng(const Bitmap& bitmap, const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  if (!png_image_write_to_file(&image, file.c_str(), 0, bitmap.pixels.data(), 0, nullptr)) {
    throw Error(fmt::format("cannot write the picture {}: {}", file.string(), image.message));
  }
}

}  // namespace zembrel
