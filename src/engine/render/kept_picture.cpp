#include "engine/render/kept_picture.h"

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

// A quad, or a mesh whose box's corners, move less than this, in pixels, is left where it is shown until it moves
// further: a slow drift then costs a little drawing every few frames rather than a lot in every one.
constexpr float kUnseenPixels = 0.25f;

}  // namespace

bool KeptPicture::Draw(Renderer& renderer, const DrawList& frame, Vec2Int size, bool inPlace) {
  ScreenChanges changes{{Rect({0, 0}, frame.Screen())}, {}};
  if (shown && size == shownSize) {
    const Viewport viewport(size.x, size.y, frame.Screen());
    const float pixel = frame.Screen().y / static_cast<float>(viewport.Area().height);
    changes = CompareFrames(*shown, frame, kUnseenPixels * pixel, pixel);
  }
  if (changes.areas.empty()) return false;
  DrawList next = frame;
  for (const auto& [quad, was] : changes.kept) next.KeepQuad(quad, *shown, was);
  if (!changes.keptMeshes.empty()) next.KeepMeshes(changes.keptMeshes, *shown);
  renderer.DrawChanged(next, size.x, size.y, changes.areas, inPlace);
  shown = std::move(next);
  shownSize = size;
  return true;
}

}  // namespace zembrel
