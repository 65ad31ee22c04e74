#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zembrel {

struct Rgba8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  bool operator==(const Rgba8&) const = default;
};

// A rectangle of pixels, counted from a picture's top left corner.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// A picture in memory, top row first.
struct Bitmap {
  Bitmap() = default;
  Bitmap(int width, int height) : width(width), height(height), pixels(static_cast<size_t>(width) * height) {}

  Rgba8& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgba8 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Row 0 is the bottom row here, as on the board.
  Rgba8 GetPixel(int x, int y) const { return At(x, height - 1 - y); }

  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;
};

// Both throw an error that names the file. Neither multiplies nor divides by alpha. A picture of more than 8192
// pixels on a side is refused before its pixels are read.
Bitmap LoadPng(const std::filesystem::path& file);
void SavePng(const Bitmap& bitmap, const std::filesystem::path& file);

}  // namespace zembrel
