#pragma once

#include <array>

#include "files.h"
#include "palette.h"

namespace zembrel::bake {

// One sprite as a self-contained piece of SVG: one variant of one <symbol>.
struct Drawing {
  std::string name;
  std::string where;  // "file:line"
  fs::path file;
  std::string viewBox;
  std::string content;
  double width = 0;  // in canvas units
  double height = 0;
  double pixelsPerUnit = 1;
  std::array<double, 4> border{};  // left, top, right, bottom
  bool standalone = false;         // a file of its own, not a part of an atlas

  int PixelWidth() const;
  int PixelHeight() const;
  std::string Document() const;
};

// Reads the SVG sheets under a folder; docs/art.md describes them. Names are unique among the result.
std::vector<Drawing> ReadDrawings(const fs::path& folder, const Palette& palette);

}  // namespace zembrel::bake
