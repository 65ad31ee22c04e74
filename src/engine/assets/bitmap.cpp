#include "engine/assets/bitmap.h"

#include <fmt/format.h>
#include <png.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

// As large as an atlas page may be. A header is a few bytes, and one that claims more would have the pixels take
// gigabytes before the rest of the file is seen to be missing.
constexpr png_uint_32 kLargestSide = 8192;

}  // namespace

Bitmap LoadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str())) {
    if (image.width > kLargestSide || image.height > kLargestSide) {
      png_image_free(&image);
      throw Error(fmt::format("cannot read the picture {}: it is {}x{}, larger than {} on a side", file.string(),
                              image.width, image.height, kLargestSide));
    }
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
