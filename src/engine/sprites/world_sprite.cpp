/*
 * Holds the components that world cameras draw and the shared producer that hands them to the
 * passes. Enabling a component adds its pointer to the producer's list and disabling takes it out,
 * so a subclass that overrides either must call the base. Setters raise the producer's revision,
 * which tells that the items are out of date. `Produce` then fetches each mesh, rebuilt only if
 * dirty, and adds the transform, sort key and tint.
 */
#include "engine/sprites/world_sprite.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/shared.h"
#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(SpriteRenderer);

void ParseField(std::string_view text, WorldSprite::LayerName& layer) {
  // The index in this list becomes the enum's value, so the names must keep the order of
  // `SortingLayer`.
  layer.value = static_cast<SortingLayer>(IndexOfName(text, "Background Default UI Cover Overlay"));
}

void WorldSprite::Describe(Fields<WorldSprite>& f) {
  f.Add(FIELD(color)).Add(FIELD(sortingLayer)).Add(FIELD(sortingOrder)).Add(FIELD(pixelsPerUnit));
}

void WorldSprite::SetColor(Color value) {
  // An equal value leaves the revision alone. A new one needs no mesh rebuild, since the colour
  // travels as the item's tint.
  if (color == value) return;
  color = value;
  Shared<WorldSprites>().Changed();
}

void WorldSprite::SetEffect(const ImageEffect& value) {
  if (effect == value) return;
  effect = value;
  Shared<WorldSprites>().Changed();
}

void WorldSprite::SetSortingLayer(SortingLayer value) {
  sortingLayer.value = value;
  Shared<WorldSprites>().Changed();
}

void WorldSprite::SetSortingOrder(int value) {
  sortingOrder = value;
  Shared<WorldSprites>().Changed();
}

const Mesh& WorldSprite::GetMesh() {
  if (meshDirty) {
    mesh.clear();
    BuildMesh(mesh);
    meshDirty = false;
  }
  return mesh;
}

Mat4 WorldSprite::ItemTransform() const {
  // The scale applies before the object's matrix: at 78 pixels per unit, a quad 156 wide becomes 2
  // wide in the object's space. The lower bound keeps zero or a negative value from dividing by
  // zero or mirroring the quads.
  return glm::scale(GetObject().WorldMatrix(), Vec3(1 / std::max(pixelsPerUnit, 1e-6f)));
}

void WorldSprite::SetMeshDirty() {
  meshDirty = true;
  Shared<WorldSprites>().Changed();
}

void WorldSprite::OnEnable() { Shared<WorldSprites>().Add(*this); }

void WorldSprite::OnDisable() { Shared<WorldSprites>().Remove(*this); }

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
  f.Base<WorldSprite>().Add(FIELD(sprite)).Add(FIELD(size)).Add(FIELD(flipX)).Add(FIELD(flipY));
}

void SpriteRenderer::SetSprite(Sprite value) {
  sprite = std::move(value);
  SetMeshDirty();
}

void SpriteRenderer::SetFlip(bool x, bool y) {
  flipX = x;
  flipY = y;
  SetMeshDirty();
}

void SpriteRenderer::BuildMesh(Mesh& mesh) {
  if (!sprite) return;
  const Vec2 shown = size == Vec2(0) ? sprite.Size() : size;
  // A flip swaps the texture corners and leaves the rectangle alone: with `flipX`, the left edge
  // samples u from the sprite's right end.
  const Vec2 uvMin = sprite.Uv({flipX ? 1 : 0, flipY ? 1 : 0});
  const Vec2 uvMax = sprite.Uv({flipX ? 0 : 1, flipY ? 0 : 1});
  mesh.push_back(Quad::FromRect({-shown * 0.5f, shown}, sprite.GetTexture(), uvMin, uvMax));
}

WorldSprites::WorldSprites() : registration(Shared<Frame>().Add(*this)) {}

uint64_t WorldSprites::Revision(const Camera*) const {
  // Both only grow, so their sum changes whenever either does: a move anywhere, or a sprite of its own.
  return revision + World::Revision();
}

void WorldSprites::Produce(const Camera*, const View& view, std::vector<PassItem>& items) {
  for (WorldSprite* sprite : running) {
    const Mesh& mesh = sprite->GetMesh();
    // A sprite with nothing to show, such as a renderer without a sprite, adds no item.
    if (mesh.empty()) continue;
    PassItem& item = items.emplace_back();
    item.transform = sprite->ItemTransform();
    // Column 3 is the translation, so depth is measured at the object's origin, not at the nearest
    // corner.
    item.key = {sprite->GetSortingLayer(), sprite->SortingOrder(), view.DepthOf(Vec3(item.transform[3]))};
    item.layer = sprite->GetObject().Layer();
    item.owner = sprite;
    item.quads = mesh;
    item.tint = sprite->GetColor();
    item.effect = sprite->Effect();
  }
}

void WorldSprites::Add(WorldSprite& sprite) {
  running.push_back(&sprite);
  Changed();
}

void WorldSprites::Remove(WorldSprite& sprite) {
  // Erases by address; a sprite that is not listed changes nothing but the revision.
  std::erase(running, &sprite);
  Changed();
}

}  // namespace zembrel
