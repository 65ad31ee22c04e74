/*
 * Turns the entries of the draw order into one draw list, back to front, and keeps that list until
 * the world's revision moves. An entry that is too faint or lies outside its clip is dropped; the
 * rest take on the tint and alpha inherited from their ancestors.
 */
#include "engine/canvas/frame.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/graphic.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Half a step of an 8-bit alpha, about 0.002: less than this would round to zero.
constexpr float kFaintestVisible = 0.5f / 255;

struct LastFrame {
  DrawList list;
  std::optional<uint64_t> revision;
};

void Draw(const DrawOrder::Entry& entry, DrawList& list) {
  Graphic& graphic = *entry.graphic;
  Color color = graphic.GetColor() * entry.tint;
  color.a *= entry.alpha;
  if (color.a < kFaintestVisible) return;
  // Has to come before `MeshBounds`, which is only as fresh as the last `GetMesh`.
  const Mesh& mesh = graphic.GetMesh();
  if (!entry.clip.Overlaps(entry.toScreen.Bounds(graphic.MeshBounds()))) return;
  list.SetClip(entry.clip);
  Affine toScreen = entry.toScreen;
  toScreen.origin.y -= entry.dip;
  list.Add(mesh, toScreen, color, graphic.IsAdditive() ? Blend::Additive : Blend::Normal);
}

}  // namespace

const DrawList& BuildFrame() {
  auto& [list, revision] = Shared<LastFrame>();
  if (revision == World::Revision()) return list;
  revision = World::Revision();
  const Ref<Camera> camera = Camera::Main();
  list.Clear(camera ? camera->Background() : Camera::kDefaultBackground);
  for (const DrawOrder::Entry& entry : Shared<DrawOrder>().Entries()) Draw(entry, list);
  return list;
}

}  // namespace zembrel
