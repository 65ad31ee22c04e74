/*
 * Gathers the sprites that graphics draw and holds a read for each distinct page behind them. A
 * held entry keeps both the page and its read alive until the list is replaced or cleared.
 */
#include "engine/canvas/pages_ahead.h"

#include <algorithm>

#include "engine/assets/texture.h"
#include "engine/canvas/image.h"
#include "engine/canvas/particle_system.h"

namespace zembrel {

void PagesAhead::Hold(std::span<const Sprite> sprites) {
  std::vector<Held> reading;
  for (const Sprite& sprite : sprites) {
    const Texture* page = sprite.GetTexture();
    // Sprites often share a page, so each page is taken once; a sprite without a texture is
    // skipped.
    if (!page || Find(reading, *page) != reading.end()) continue;
    // A read that is held already is shared rather than started again.
    if (std::shared_ptr<const void> read = page->ReadAhead()) reading.push_back({page->shared_from_this(), read});
  }
  // The old list is dropped only now, after the new reads are taken, so a page in both lists keeps
  // its read throughout.
  held = std::move(reading);
}

std::vector<PagesAhead::Held>::const_iterator PagesAhead::Find(const std::vector<Held>& among, const Texture& page) {
  // Pages are compared by address, not by content.
  return std::ranges::find_if(among, [&](const Held& each) { return each.page.get() == &page; });
}

// Also false for a page passed to `Hold` whose `ReadAhead` returned nothing.
bool PagesAhead::Holds(const Texture& page) const { return Find(held, page) != held.end(); }

std::vector<Sprite> SpritesOf(const Graphic& graphic) {
  if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
    if (image->GetSprite()) return {image->GetSprite()};
  } else if (const auto* particles = dynamic_cast<const ParticleSystem*>(&graphic)) {
    return particles->sprites;
  }
  return {};
}

std::vector<Sprite> SpritesUnder(const Object& root) {
  std::vector<Sprite> sprites;
  for (const Ref<Graphic>& graphic : root.GetAllInChildren<Graphic>(Inactive::Include)) {
    std::ranges::copy(SpritesOf(*graphic), std::back_inserter(sprites));
  }
  return sprites;
}

}  // namespace zembrel
