#pragma once

#include <optional>

#include "engine/render/draw_list.h"

namespace zembrel {

class Renderer;

// The picture of a window that keeps it from one frame to the next: each frame draws again only what changed visibly
// since the frame that is shown.
class KeptPicture {
 public:
  // False when nothing visible changed, and nothing was drawn. `inPlace` as in `Renderer::DrawChanged`.
  bool Draw(Renderer& renderer, const DrawList& frame, Vec2Int size, bool inPlace);
  // The next frame is drawn whole.
  void Forget() { shown.reset(); }
  // The list that the picture shows: the last frame drawn, with the quads that moved unseen where they were.
  const DrawList* Shown() const { return shown ? &*shown : nullptr; }

 private:
  std::optional<DrawList> shown;
  Vec2Int shownSize{0};
};

}  // namespace zembrel
