#pragma once

#include <optional>

#include "files.h"

namespace zembrel::bake {

// One colour of the look, as three "#rrggbb" values.
struct Trio {
  std::string light;
  std::string body;
  std::string lip;
};

// The named colours of art/palette.json, and its named sets of them.
class Palette {
 public:
  explicit Palette(const fs::path& file);

  // A colour by name, or one made from a "#rrggbb" body.
  std::optional<Trio> Find(const std::string& colour) const;

  // The colours of a set; any other word stands for itself.
  std::vector<std::string> Expand(const std::string& word) const;

  const std::map<std::string, Trio>& Colours() const { return colours; }

 private:
  std::map<std::string, Trio> colours;
  std::map<std::string, std::vector<std::string>> sets;
};

}  // namespace zembrel::bake
