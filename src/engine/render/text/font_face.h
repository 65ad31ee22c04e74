#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/assets/bitmap.h"
#include "engine/render/text/distance_field.h"

struct hb_font_t;
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace zembrel {

// One face of a font file. The file is mapped on first use; a face whose file is missing has no characters.
class FontFace {
 public:
  // Shaping gives positions in this many steps to the em.
  static constexpr int kStepsPerEm = 4096;

  // A colour glyph, premultiplied, and its place in ems from the pen with y up.
  struct Picture {
    Bitmap bitmap;
    Rect bounds;
  };

  FontFace(std::filesystem::path file, int index);
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  hb_font_t* Shaper();
  bool Has(char32_t character);
  bool IsColor();
  // 400 is regular, 900 black.
  float Weight();

  // The glyph's outline in texels from the pen, with y down.
  std::vector<OutlineSegment> Outline(unsigned glyph, float texelsPerEm);
  Picture ColorPicture(unsigned glyph);

 private:
  FT_FaceRec_* Rasterizer();

  std::filesystem::path file;
  int index;
  hb_font_t* shaper = nullptr;
  FT_LibraryRec_* library = nullptr;
  FT_FaceRec_* rasterizer = nullptr;
};

}  // namespace zembrel
