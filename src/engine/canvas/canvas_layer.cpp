/*
 * Turns the draw order into pass items for one camera at a time, and answers pointer picks. The
 * constructor registers the layer for both. Revision passes on the draw order's number, which
 * changes when its entries must be gathered anew.
 */
#include "engine/canvas/canvas_layer.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/hit_test.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Half a step of an 8-bit channel.
constexpr float kFaintestVisible = 0.5f / 255;

}  // namespace

CanvasLayer::CanvasLayer()
    : drawn(Shared<Frame>().Add(*this)), picked(Shared<Pickers>().Register(PickStage::CanvasGraphics, *this)) {}

uint64_t CanvasLayer::Revision(const Camera*) const {
  // Asked for each camera in every frame, most often when nothing at all has changed.
  if (World::Revision() != seenWorld) {
    seenWorld = World::Revision();
    // This may walk no tree, but it does go through the canvases and cameras, so it runs once for
    // each new world revision.
    seenOrder = Shared<DrawOrder>().Revision();
  }
  return seenOrder;
}

void CanvasLayer::Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) {
  const bool flat = view.FlatWorldToScreen().has_value();
  const bool onScreen = camera && camera == Canvas::ScreenCamera();
  for (const DrawOrder::Entry& entry : Shared<DrawOrder>().Entries()) {
    if (entry.camera != camera) continue;
    Graphic& graphic = *entry.graphic;
    Color color = graphic.GetColor() * entry.tint;
    color.a *= entry.alpha;
    if (color.a < kFaintestVisible) continue;
    const Mesh& mesh = graphic.GetMesh();
    if (mesh.empty()) continue;
    // Only a flat view has an exact affine map. At a slant, toScreen holds only near the object's
    // origin and could reject a visible graphic.
    if (flat && !entry.clip.Overlaps(entry.toScreen.Bounds(graphic.MeshBounds()))) continue;
    const Object& object = graphic.GetObject();
    // Filled in place: an item is large, and there is one for every graphic in every frame that something moves.
    PassItem& item = items.emplace_back();
    item.transform = object.WorldMatrix();
    item.key = entry.key;
    item.layer = onScreen ? kScreenCanvasLayer : object.Layer();
    item.owner = &graphic;
    item.quads = mesh;
    item.tint = color;
    item.blend = graphic.IsAdditive() ? Blend::Additive : Blend::Normal;
    item.clip = entry.clip;
    item.screenOffset = {0, -entry.dip};
    // Points into the draw order's list, so it holds only until the entries are rebuilt.
    item.toScreen = flat ? &entry.toScreen : nullptr;
    item.effect = graphic.Effect();
  }
}

std::optional<Pick> CanvasLayer::PickAt(const Camera* camera, const View& view, Vec2 screenPoint) {
  Object* hit = HitTest(camera, screenPoint);
  if (!hit) return std::nullopt;
  const Vec3 point = hit->WorldPosition();
  // Depth is measured at the object's position, not at the touched point.
  return Pick{.object = hit, .point = point, .distance = view.DepthOf(point)};
}

}  // namespace zembrel
