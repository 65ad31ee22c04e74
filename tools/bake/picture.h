#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zembrel::bake {

struct Drawing;

// Premultiplied pixels to draw on with Cairo; transparent at first.
class Picture {
 public:
  Picture(int width, int height);

  int Width() const;
  int Height() const;
  cairo_t* Context() const { return context.get(); }
  cairo_surface_t* Surface() const { return surface.get(); }

  // Copies a picture to (x, y), and repeats its edge pixels `extrude` times all round it.
  void Paste(const Picture& picture, int x, int y, int extrude);

  // An ordinary PNG file.
  std::string Png() const;
  // A PNG file whose colours stay multiplied by alpha, ready to be a texture.
  std::string PremultipliedPng() const;

 private:
  uint32_t* Pixels() const;

  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context;
};

Picture Rasterize(const Drawing& drawing);

}  // namespace zembrel::bake
