#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"

namespace zembrel {
class Image;
class ParticleSystem;
}  // namespace zembrel

namespace zembrel::screens {

// One daily picture: the outline of all its tiles, those revealed so far, and a marker on the next. Its animations
// raise `Cancelled` when their token is.
//
// Fields: pixels (the area that the picture fills), pixel (a cell's template; its first child is the tile),
// adventureHighlightTile, adventureConeModelAni, completeParticle, enableDrag, dragSmoothness,
// returnToOriginalPosition.
class PixelTexturePage : public Component, public IDragHandler {
 public:
  static constexpr int kAllTiles = -1;

  static void Describe(Fields<PixelTexturePage>& f);

  // False for a page without a picture.
  bool CreatePage(int page, int tileIndex);

  // Pops in the tiles from that one on; with none revealed since, the page just fades in.
  Task<> PlayPixelAnimation(int startIndex, CancellationToken token);
  Task<> PlayCompleteAnimation(CancellationToken token);
  Task<> PlayFadeInAnimation(CancellationToken token) { return Fade(0, 1, kFadeSeconds, std::move(token)); }
  Task<> PlayFadeOutAnimation(CancellationToken token) { return Fade(1, 0, kFadeSeconds, std::move(token)); }

  bool WantsDrag(const PointerEvent&) const override { return enableDrag; }
  void OnBeginDrag(const PointerEvent&) override;
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent&) override;

 private:
  static constexpr float kFadeSeconds = 0.5f;

  Task<> Fade(float from, float to, float seconds, CancellationToken token);

  Ref<Object> pixels;
  Ref<Object> pixel;
  Sprite adventureHighlightTile;
  Ref<Object> adventureConeModelAni;
  Ref<ParticleSystem> completeParticle;
  bool enableDrag = true;
  float dragSmoothness = 0.1f;
  bool returnToOriginalPosition = false;

  std::vector<Ref<Object>> images;  // In tile order; the highlighted one is last.
  Vec2 dragOrigin{0};
};

}  // namespace zembrel::screens
