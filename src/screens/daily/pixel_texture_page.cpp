/*
 * Builds one picture as a grid of cells, then fades it, pops in its tiles and lets it be dragged.
 * `CreatePage` comes first: it fills `images`, whose tail `PlayPixelAnimation` then hides and
 * reveals. Fades change the alpha of the page's `CanvasGroup`, while drags move its object.
 */
#include "screens/daily/pixel_texture_page.h"

#include "engine/async/wait.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/particle_system.h"
#include "puzzle/play/play_services.h"
#include "screens/daily/picture_grid.h"
#include "shell/art/pixel_texture_manager.h"

namespace zembrel::screens {
namespace {

using shell::PixelTextureManager;

constexpr int kRevealMs = 1000;
constexpr float kTilePopSeconds = 0.5f;
constexpr float kCompleteFadeSeconds = 1.5f;
constexpr float kCompleteHoldSeconds = 1;
constexpr float kReturnSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(PixelTexturePage);

void PixelTexturePage::Describe(Fields<PixelTexturePage>& f) {
  f.Add(FIELD(pixels))
      .Add(FIELD(pixel))
      .Add(FIELD(adventureHighlightTile))
      .Add(FIELD(adventureConeModelAni))
      .Add(FIELD(completeParticle))
      .Add(FIELD(enableDrag))
      .Add(FIELD(dragSmoothness))
      .Add(FIELD(returnToOriginalPosition));
}

// With 10 tiles and `tileIndex` 3, all 10 cells are laid out, tiles 0 to 2 get their colours, tile
// 3 gets the highlight and the marker, and `images` holds 4 entries. `kAllTiles` makes `next` 10,
// which no index reaches, so nothing is highlighted.
bool PixelTexturePage::CreatePage(int page, int tileIndex) {
  const auto [tiles, size] = Provided<PixelTextureManager>().AnalyzePixelColors(page);
  const int count = static_cast<int>(tiles.size());
  const int next = tileIndex == kAllTiles ? count : tileIndex;
  for (int index = 0; index < count; ++index) {
    const Ref<Object> cell = AddGridCell(pixel, pixels, tiles[index].position, size);
    if (index > next) continue;

    const Ref<Object> tile = images.emplace_back(cell->Child(0));
    tile->SetActive(true);
    tile->Get<Image>()->SetSprite(index < next ? PixelTextureManager::GetColorSprite(tiles[index].colorKey)
                                               : adventureHighlightTile);
    if (index == next) {
      adventureConeModelAni->SetWorldPosition(cell->WorldPosition());
      adventureConeModelAni->SetActive(true);
    }
  }
  return count > 0;
}

Task<> PixelTexturePage::PlayPixelAnimation(int startIndex, CancellationToken token) {
  // `std::ssize` is signed, so an empty list compares with -1 and fades too. Past this check at
  // least two tiles remain, so the division below never meets zero.
  if (startIndex < 0 || startIndex >= std::ssize(images) - 1) co_return co_await PlayFadeInAnimation(token);

  const std::vector fresh(images.begin() + startIndex, images.end());
  for (const Ref<Object>& tile : fresh) tile->SetActive(false);
  // A page with every tile shown (the last that a record can name) has no next tile for the marker.
  const bool marked = adventureConeModelAni->IsActive();
  adventureConeModelAni->SetActive(false);
  for (const Ref<Object>& tile : fresh) {
    // Four tiles come 250 ms apart; the pops are not awaited and so overlap.
    co_await DelayMs(kRevealMs / static_cast<int>(fresh.size()), token);
    tile->SetLocalScale(0);
    tile->SetActive(true);
    TweenScale(tile, 1.0f, kTilePopSeconds);
    puzzle::PlaySfx("BubblePopup");
  }
  adventureConeModelAni->SetActive(marked);
}

Task<> PixelTexturePage::PlayCompleteAnimation(CancellationToken token) {
  puzzle::PlaySfx("WellDoneScore");
  co_await Fade(0, 1, kCompleteFadeSeconds, token);
  completeParticle->Play();
  co_await Delay(kCompleteHoldSeconds, token);
  co_await PlayFadeOutAnimation(token);
}

Task<> PixelTexturePage::Fade(float from, float to, float seconds, CancellationToken token) {
  const Ref<CanvasGroup> group = Get<CanvasGroup>();
  group->SetAlpha(from);
  co_await TweenAlpha(group, to, seconds).KillOn(token);
  // Raises after a killed tween, so that a caller such as `PlayCompleteAnimation` does not go on
  // to its next step.
  token.ThrowIfCancelled();
}

void PixelTexturePage::OnBeginDrag(const PointerEvent&) {
  // Ends a return still under way, so that `dragOrigin` is not taken midway.
  CompleteTweens(GetObject());
  dragOrigin = GetObject().AnchoredPosition();
}

void PixelTexturePage::OnDrag(const PointerEvent& event) {
  // At a smoothness of 0.1, a pointer delta of 50 moves the page by 5.
  GetObject().SetAnchoredPosition(GetObject().AnchoredPosition() + event.delta * Clamp01(dragSmoothness));
}

void PixelTexturePage::OnEndDrag(const PointerEvent&) {
  if (returnToOriginalPosition) TweenAnchoredPosition(GetObject(), dragOrigin, kReturnSeconds).SetEase(Ease::OutBack);
}

}  // namespace zembrel::screens
