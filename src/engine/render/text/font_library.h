#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text/font_face.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/text/installed_fonts.h"

namespace zembrel {

// The game's fonts, as Shared<FontLibrary>(). A font is a named chain of faces, tried in order for each character. No
// file is opened before a character needs it.
class FontLibrary {
 public:
  struct Link {
    FontFace* face;
    std::vector<std::pair<char32_t, char32_t>> skipped;  // ranges that this face must not supply
  };
  using Chain = std::vector<Link>;

  // Takes the chains from the baked fonts.json.
  FontLibrary();
  // `json` maps each font's name to its list of {"file", "index", "skip"}.
  explicit FontLibrary(const nlohmann::ordered_json& json);

  bool HasFont(std::string_view font) const { return chains.contains(font); }
  // The chain "<font>-<language>" when there is one, else the font's own. Throws KeyNotFound for an unknown font.
  const Chain& ChainOf(std::string_view font) const;
  // The face that draws a character: from the chain, the fallbacks or, failing those, any installed font. `emoji`
  // prefers a colour face.
  FontFace& FaceFor(const Chain& chain, char32_t character, bool emoji);

  // "ZH", for example, draws Han characters in their Chinese forms.
  void SetLanguage(std::string code) { language = std::move(code); }
  // Appends a font file to every font.
  void AddFallback(const std::filesystem::path& file);

  InstalledFonts& Installed() { return installed; }
  GlyphAtlas& Atlas() { return atlas; }

 private:
  FontFace* Open(const std::filesystem::path& file, int index);
  FontFace* InstalledFaceFor(char32_t character);

  std::map<std::pair<std::filesystem::path, int>, FontFace> faces;
  std::map<std::string, Chain, std::less<>> chains;
  Chain fallbacks;
  InstalledFonts installed;
  std::map<char32_t, FontFace*> searched;
  std::string language;
  GlyphAtlas atlas;
};

}  // namespace zembrel
