/*
 * Renders SVG drawings to pixels and encodes pixels as PNG. Rasterize first has Pango draw each
 * emoji of a drawing into a small picture of its own, embeds that in the SVG as a data URI, and
 * then lets librsvg draw the whole at the drawing's pixel size. Pictures can be pasted into larger
 * ones with their edges repeated. Cairo's surface holds the pixels throughout, so code that
 * reaches them directly has to flush before and mark the surface dirty after writing.
 */
#include "picture.h"

#include <fmt/format.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "drawing.h"

namespace zembrel::bake {

namespace {

template <class T>
using GlibPtr = std::unique_ptr<T, decltype(&g_object_unref)>;

// The colour emoji font holds bitmaps of 136 by 128 pixels, made for this font size.
constexpr int kEmojiPixels = 136;
constexpr const char* kEmojiFont = "Noto Color Emoji 109px";

Picture DrawEmoji(const char* emoji, const std::string& where) {
  Picture picture(kEmojiPixels, kEmojiPixels);
  const GlibPtr<PangoLayout> layout(pango_cairo_create_layout(picture.Context()), g_object_unref);
  PangoFontDescription* font = pango_font_description_from_string(kEmojiFont);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), emoji, -1);
  // Pango does not fail on a missing glyph but draws a placeholder, which would end up in the art
  // unnoticed.
  if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0) {
    throw SourceError(where, fmt::format("no font has the emoji {}; is fonts-noto-color-emoji installed?", emoji));
  }
  PangoRectangle ink{};
  pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
  // Centres the visible ink, not the layout box. Ink 120 wide that starts at x 4 gives left = 8 -
  // 4 = 4, so the ink covers 8 to 128 and leaves 8 pixels on both sides.
  const int left = (kEmojiPixels - ink.width) / 2 - ink.x;
  const int top = (kEmojiPixels - ink.height) / 2 - ink.y;
  cairo_move_to(picture.Context(), left, top);
  pango_cairo_show_layout(picture.Context(), layout.get());
  return picture;
}

// librsvg draws colour fonts black, so each <emoji> becomes an <image> drawn by Pango.
std::string WithEmojiAsImages(const Drawing& drawing) {
  pugi::xml_document document;
  document.load_string(drawing.Document().c_str());
  for (const auto& found : document.select_nodes("//emoji")) {
    pugi::xml_node node = found.node();
    const std::string png = DrawEmoji(node.text().get(), drawing.where).Png();
    // GLib allocates this text, so it is released with g_free once the attribute holds its copy.
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
    node.append_attribute("href") = fmt::format("data:image/png;base64,{}", base64).c_str();
    g_free(base64);
    const double size = node.attribute("size").as_double();
    node.append_attribute("width") = size;
    node.append_attribute("height") = size;
    // An <emoji> is placed by its centre, an <image> by its corner: size 40 at cx 100 gives x 80.
    node.append_attribute("x") = node.attribute("cx").as_double() - size / 2;
    node.append_attribute("y") = node.attribute("cy").as_double() - size / 2;
    node.set_name("image");
    // The emoji's text was needed for drawing above, so it can go only now.
    node.remove_children();
  }
  std::ostringstream out;
  document.print(out, "", pugi::format_raw);
  return std::move(out).str();
}

}  // namespace

// The context is created from the surface, so `surface` must stay declared before `context` in the
// class.
Picture::Picture(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy),
      context(cairo_create(surface.get()), cairo_destroy) {}

int Picture::Width() const { return cairo_image_surface_get_width(Surface()); }

int Picture::Height() const { return cairo_image_surface_get_height(Surface()); }

// The flush makes Cairo finish pending drawing before the memory is read or written.
uint32_t* Picture::Pixels() const {
  cairo_surface_flush(Surface());
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(Surface()));
}

// The target needs `extrude` free pixels on every side of the pasted area, as nothing is clipped.
// Clamping the source index repeats the edges: with width 4 and extrude 2, columns -2 to 5 read
// source columns 0, 0, 0, 1, 2, 3, 3, 3.
void Picture::Paste(const Picture& picture, int x, int y, int extrude) {
  const int width = picture.Width();
  const int height = picture.Height();
  const uint32_t* from = picture.Pixels();
  for (int row = -extrude; row < height + extrude; ++row) {
    const uint32_t* source = from + std::clamp(row, 0, height - 1) * width;
    uint32_t* target = Pixels() + (y + row) * Width() + x;
    for (int column = -extrude; column < width + extrude; ++column) {
      target[column] = source[std::clamp(column, 0, width - 1)];
    }
  }
  cairo_surface_mark_dirty(Surface());
}

std::string Picture::Png() const {
  std::string png;
  // Cairo hands over the file in pieces, so each call appends.
  const auto append = [](void* target, const unsigned char* data, unsigned length) {
    static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_write_to_png_stream(Surface(), append, &png);
  return png;
}

std::string Picture::PremultipliedPng() const {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = Width();
  image.height = Height();
  // The byte order of Cairo's ARGB32 on a little-endian machine. libpng takes the colours as they
  // are, so they stay premultiplied.
  image.format = PNG_FORMAT_BGRA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  // An upper bound; the call below puts the real length in `size`, and the string is cut to it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, Pixels(), 0, nullptr)) {
    throw std::runtime_error(fmt::format("cannot encode an atlas page: {}", image.message));
  }
  png.resize(size);
  return png;
}

Picture Rasterize(const Drawing& drawing) {
  const std::string svg = WithEmojiAsImages(drawing);
  Picture picture(drawing.PixelWidth(), drawing.PixelHeight());
  const RsvgRectangle viewport{0, 0, static_cast<double>(picture.Width()), static_cast<double>(picture.Height())};
  GError* error = nullptr;
  const GlibPtr<RsvgHandle> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error), g_object_unref);
  // Either call may fail, and both report through `error`.
  if (!handle || !rsvg_handle_render_document(handle.get(), picture.Context(), &viewport, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw SourceError(drawing.where, message);
  }
  return picture;
}

}  // namespace zembrel::bake
