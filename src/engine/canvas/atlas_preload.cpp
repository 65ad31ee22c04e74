/*
 * Gives the mesh one transparent quad for each page of the named atlas, found by the page's file
 * name, so that drawing it refers to every page.
 */
#include "engine/canvas/atlas_preload.h"

#include "engine/assets/assets.h"
#include "engine/assets/texture.h"
#include "engine/core/shared.h"

namespace zembrel {

ZEMBREL_COMPONENT(AtlasPreload);

void AtlasPreload::BuildMesh(Mesh& mesh) {
  const std::string pagePrefix = atlas + "-";
  onePerPage.clear();
  for (const std::string& name : Shared<Assets>().SpriteNames()) {
    const Sprite sprite = GetSprite(name);
    const Texture* page = sprite.GetTexture();
    if (std::ranges::count(onePerPage, page, &Sprite::GetTexture) > 0) continue;
    if (page->File().filename().string().starts_with(pagePrefix)) onePerPage.push_back(sprite);
  }

  for (const Sprite& sprite : onePerPage) {
    Quad speck = Quad::FromRect({{0, 0}, {1, 1}}, sprite.GetTexture());
    // The quad itself is transparent, not the graphic's colour, since CanvasLayer skips a graphic
    // too faint to see.
    speck.SetColor(ToRgba8(Color::Clear()));
    mesh.push_back(speck);
  }
}

}  // namespace zembrel
