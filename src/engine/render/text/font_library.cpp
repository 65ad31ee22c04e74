/*
 * Builds chains of faces from JSON and picks the face that draws a character. The search goes
 * through the font's chain, the added fallbacks and then the machine's installed fonts, and
 * settles for the chain's first face if none has the character. All faces live in one map and are
 * shared by pointer, so a file and index named twice are held once.
 */
#include "engine/render/text/font_library.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

FontFace* FirstWith(const FontLibrary::Chain& chain, char32_t character, bool colorOnly) {
  for (const FontLibrary::Link& link : chain) {
    // Both ends of a skipped range belong to it.
    const auto covers = [&](auto range) { return range.first <= character && character <= range.second; };
    if (std::ranges::any_of(link.skipped, covers)) continue;
    if (link.face->Has(character) && (!colorOnly || link.face->IsColor())) return link.face;
  }
  return nullptr;
}

}  // namespace

FontLibrary::FontLibrary() : FontLibrary(Shared<Assets>().ReadJson("fonts.json")) {}

FontLibrary::FontLibrary(const nlohmann::ordered_json& json) {
  for (const auto& [name, entries] : json.items()) {
    for (const auto& entry : entries) {
      chains[name].push_back({Open(entry.at("file").get<std::string>(), entry.value("index", 0)),
                              entry.value("skip", decltype(Link::skipped){})});
    }
  }
}

const FontLibrary::Chain& FontLibrary::ChainOf(std::string_view font) const {
  // With the language "ZH", "title" is looked up as "title-ZH" first and then as "title".
  auto found = chains.find(std::string(font) + "-" + language);
  if (found == chains.end()) found = chains.find(font);
  if (found == chains.end()) throw KeyNotFound("there is no font named '" + std::string(font) + "'");
  return found->second;
}

FontFace& FontLibrary::FaceFor(const Chain& chain, char32_t character, bool emoji) {
  // A colour face may stand late in the chain, so emoji search all of it for one before any plain
  // face gets a chance.
  FontFace* face = emoji ? FirstWith(chain, character, true) : nullptr;
  if (!face) face = FirstWith(chain, character, false);
  if (!face) face = FirstWith(fallbacks, character, false);
  if (!face) face = InstalledFaceFor(character);
  // The last resort needs a chain with at least one link.
  return face ? *face : *chain.front().face;
}

void FontLibrary::AddFallback(const std::filesystem::path& file) { fallbacks.push_back({Open(file, 0), {}}); }

FontFace* FontLibrary::Open(const std::filesystem::path& file, int index) {
  // A map's entries stay where they are as others are added, so the pointers in chains hold for
  // the library's life.
  return &faces.try_emplace({file, index}, file, index).first->second;
}

FontFace* FontLibrary::InstalledFaceFor(char32_t character) {
  // Letters come in runs of one script, so a face found earlier usually saves the search.
  for (const auto& [earlier, face] : searched) {
    // A search that found nothing is remembered as null and spares only the same character.
    if (earlier == character || (face && face->Has(character))) return face;
  }
  const auto found = installed.Find(character);
  return searched[character] = found ? Open(found->file, found->index) : nullptr;
}

}  // namespace zembrel
