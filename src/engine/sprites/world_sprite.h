#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/view/pass.h"

namespace zembrel {

// The base of what world cameras draw outside canvases: sprites, skeletons and their effects. A subclass builds quads
// in its object's space in canvas units, and `pixelsPerUnit` makes world units of them (78, the default, draws a
// sprite as large in the world as the canvas does). Among each other and among canvases they sort by sorting layer,
// then by order, then by depth before the camera (the farther first). `WorldSprites` gives them to the passes.
//
// Fields: color (white), sortingLayer (Background Default UI Cover Overlay), sortingOrder, pixelsPerUnit.
class WorldSprite : public Component {
 public:
  // A sorting layer as templates name it.
  struct LayerName {
    SortingLayer value = SortingLayer::Default;
    bool operator==(const LayerName&) const = default;
  };

 public:
  static void Describe(Fields<WorldSprite>& f);

  Color GetColor() const { return color; }
  void SetColor(Color value);
  SortingLayer GetSortingLayer() const { return sortingLayer.value; }
  void SetSortingLayer(SortingLayer value);
  int SortingOrder() const { return sortingOrder; }
  void SetSortingOrder(int value);
  // As a canvas graphic's.
  const ImageEffect& Effect() const { return effect; }
  void SetEffect(const ImageEffect& value);
  float PixelsPerUnit() const { return pixelsPerUnit; }

  // The quads, built again only after `SetMeshDirty`.
  const Mesh& GetMesh();
  // From the quads' space to the world.
  Mat4 ItemTransform() const;
  // A point of the quads' space in the world.
  Vec3 ToWorld(Vec2 point) const { return Vec3(ItemTransform() * Vec4(point, 0, 1)); }

 protected:
  virtual void BuildMesh(Mesh& mesh) = 0;
  void SetMeshDirty();
  void OnEnable() override;
  void OnDisable() override;

 private:
  Color color;
  LayerName sortingLayer;
  int sortingOrder = 0;
  float pixelsPerUnit = kUnitsPerWorldUnit;
  ImageEffect effect;
  bool meshDirty = true;
  Mesh mesh;
};

void ParseField(std::string_view text, WorldSprite::LayerName& layer);

// One sprite, centred on its object.
//
// Fields, with those of WorldSprite: sprite, size (the sprite's own when 0 0), flipX, flipY.
class SpriteRenderer : public WorldSprite {
 public:
  static void Describe(Fields<SpriteRenderer>& f);

  const Sprite& GetSprite() const { return sprite; }
  void SetSprite(Sprite value);
  void SetFlip(bool x, bool y);

 private:
  void BuildMesh(Mesh& mesh) override;

  Sprite sprite;
  Vec2 size{0};
  bool flipX = false;
  bool flipY = false;
};

// The producer of every running world sprite, for every camera (`Shared<WorldSprites>()`). It gives them in the order
// in which they were enabled; the pass sorts them.
class WorldSprites : public IProducer {
 public:
  WorldSprites();

  uint64_t Revision(const Camera* camera) const override;
  void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) override;

  int Count() const { return static_cast<int>(running.size()); }

 private:
  friend class WorldSprite;

  void Add(WorldSprite& sprite);
  void Remove(WorldSprite& sprite);
  void Changed() { ++revision; }

  std::vector<WorldSprite*> running;
  uint64_t revision = 1;
  Subscription registration;
};

}  // namespace zembrel
