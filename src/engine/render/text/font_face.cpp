/*
 * Reads one face of a font file through two libraries, each set up on first use: HarfBuzz for
 * shaping, coverage and weight, FreeType for outlines and colour pictures. Outlines are loaded in
 * font units and go through Flattener, which scales them, turns y down and cuts them into
 * segments. Colour glyphs are copied out of FreeType's own bitmap. When FreeType cannot open or
 * load something, the caller gets an empty result.
 */
#include "engine/render/text/font_face.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

namespace zembrel {
namespace {

// Turns a glyph's curves into short straight segments.
class Flattener {
 public:
  explicit Flattener(float scale) : scale(scale) {}

  std::vector<OutlineSegment> Flatten(FT_Outline& outline) {
    const FT_Outline_Funcs steps{&MoveTo, &LineTo, &ConicTo, &CubicTo, 0, 0};
    // FreeType ends each contour with a step back to its start, so the segments close without
    // further work here.
    FT_Outline_Decompose(&outline, &steps, this);
    return std::move(segments);
  }

 private:
  static constexpr float kCurveStep = 3;
  static constexpr float kLineStep = 10;

  static int MoveTo(const FT_Vector* to, void* user) {
    auto& self = *static_cast<Flattener*>(user);
    self.pen = self.Scaled(to);
    return 0;
  }

  static int LineTo(const FT_Vector* to, void* user) {
    auto& self = *static_cast<Flattener*>(user);
    const Vec2 end = self.Scaled(to);
    // Control points at the thirds make the cubic a straight line walked at even speed. Cutting it
    // up matters to BuildDistanceField, which decides from a segment's middle alone whether the
    // whole of it is an edge.
    return self.AddCubic(glm::mix(self.pen, end, 1 / 3.0f), glm::mix(self.pen, end, 2 / 3.0f), end, kLineStep);
  }

  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& self = *static_cast<Flattener*>(user);
    const Vec2 middle = self.Scaled(control);
    const Vec2 end = self.Scaled(to);
    // This is the exact cubic form of a quadratic curve: each control point lies two thirds of the
    // way from an end to the middle one.
    return self.AddCubic(glm::mix(self.pen, middle, 2 / 3.0f), glm::mix(end, middle, 2 / 3.0f), end, kCurveStep);
  }

  static int CubicTo(const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* user) {
    auto& self = *static_cast<Flattener*>(user);
    return self.AddCubic(self.Scaled(first), self.Scaled(second), self.Scaled(to), kCurveStep);
  }

  Vec2 Scaled(const FT_Vector* point) const { return Vec2(point->x, -point->y) * scale; }

  int AddCubic(Vec2 b, Vec2 c, Vec2 d, float step) {
    const Vec2 a = pen;
    // The path over the control points is never shorter than the curve, so it bounds the length. A
    // path of 9 at step 3 gives 1 + 3 = 4 pieces, and one of no length still gives 1.
    const int pieces = 1 + CeilToInt((glm::distance(a, b) + glm::distance(b, c) + glm::distance(c, d)) / step);
    for (int i = 1; i <= pieces; ++i) {
      const float t = static_cast<float>(i) / pieces;
      const float u = 1 - t;
      // The last piece takes `d` itself, since a rounded end would leave a gap in the contour.
      const Vec2 next = i == pieces ? d : a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
      segments.push_back({pen, next});
      pen = next;
    }
    return 0;
  }

  float scale;
  Vec2 pen{0};
  std::vector<OutlineSegment> segments;
};

// FreeType would map the file whole, and each glyph that it reads would leave the pages around it in the game's memory
// long after the glyph's picture is in the atlas: megabytes of a CJK font. Read through the descriptor, it keeps none.
FT_Face OpenUnmapped(FT_Library library, const std::filesystem::path& file, int index) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status{};
  if (descriptor < 0 || fstat(descriptor, &status) != 0) {
    if (descriptor >= 0) close(descriptor);
    return nullptr;
  }
  // FreeType calls `close` once, when the face is done with or could not be opened.
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(status.st_size);
  stream->descriptor.value = descriptor;
  stream->read = [](FT_Stream self, unsigned long offset, unsigned char* buffer, unsigned long count) {
    // A count of 0 is a seek, which answers 0 when it may go there.
    if (count == 0) return offset > self->size ? 1UL : 0UL;
    // Each read names its own offset, so no file position has to be kept between calls. An error
    // is reported as 0 bytes read.
    const ssize_t got = pread(self->descriptor.value, buffer, count, static_cast<off_t>(offset));
    return got < 0 ? 0UL : static_cast<unsigned long>(got);
  };
  stream->close = [](FT_Stream self) {
    close(self->descriptor.value);
    delete self;
  };
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  return FT_Open_Face(library, &args, index, &face) == 0 ? face : nullptr;
}

}  // namespace

FontFace::FontFace(std::filesystem::path file, int index) : file(std::move(file)), index(index) {}

FontFace::~FontFace() {
  hb_font_destroy(shaper);
  // This also releases the face opened from the library, and with it the stream, so `rasterizer`
  // needs no call of its own.
  if (library) FT_Done_FreeType(library);
}

hb_font_t* FontFace::Shaper() {
  if (!shaper) {
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    hb_face_t* face = hb_face_create(blob, index);
    shaper = hb_font_create(face);
    hb_font_set_scale(shaper, kStepsPerEm, kStepsPerEm);
    // The font holds its own reference to the face, and the face to the blob, so the local ones
    // can go.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  return shaper;
}

bool FontFace::Has(char32_t character) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(Shaper(), character, &glyph);
}

// Counts pictures stored as PNG only. A face that builds its colours from layered outlines answers
// false.
bool FontFace::IsColor() { return hb_ot_color_has_png(hb_font_get_face(Shaper())); }

float FontFace::Weight() { return hb_style_get_value(Shaper(), HB_STYLE_TAG_WEIGHT); }

FT_Face FontFace::Rasterizer() {
  // Testing the library rather than the face means that a file which could not be opened is not
  // tried again for each glyph.
  if (!library && FT_Init_FreeType(&library) == 0) rasterizer = OpenUnmapped(library, file, index);
  return rasterizer;
}

std::vector<OutlineSegment> FontFace::Outline(unsigned glyph, float texelsPerEm) {
  const FT_Face face = Rasterizer();
  // Unscaled loading keeps the font's own units, free of hinting. With 1000 units to the em and 72
  // texels, the scale is 0.072, and 500 units become 36 texels.
  if (!face || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return {};
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  return Flattener(texelsPerEm / face->units_per_EM).Flatten(face->glyph->outline);
}

FontFace::Picture FontFace::ColorPicture(unsigned glyph) {
  const FT_Face face = Rasterizer();
  // Picks the first bitmap size that the face holds. This fails for a face without any, which then
  // has no picture.
  if (!face || FT_Select_Size(face, 0) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return {};
  const FT_Bitmap& source = face->glyph->bitmap;
  if (source.pixel_mode != FT_PIXEL_MODE_BGRA) return {};

  Bitmap bitmap(static_cast<int>(source.width), static_cast<int>(source.rows));
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // `pitch` is the bytes from one row to the next, which may be more than the pixels fill.
      const uint8_t* bgra = source.buffer + y * source.pitch + x * 4;
      bitmap.At(x, y) = {bgra[2], bgra[1], bgra[0], bgra[3]};
    }
  }
  const float pixelsPerEm = face->size->metrics.y_ppem;
  // `bitmap_top` is the height of the top row above the baseline. Taking off the picture's height
  // gives the lower edge: a top of 100 and a height of 128 put it 28 pixels below.
  const Rect bounds{Vec2(face->glyph->bitmap_left, face->glyph->bitmap_top - bitmap.height) / pixelsPerEm,
                    Vec2(bitmap.width, bitmap.height) / pixelsPerEm};
  return {std::move(bitmap), bounds};
}

}  // namespace zembrel
