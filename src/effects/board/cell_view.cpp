/*
 * Turns a cell's record into the look of three images: background, block and inlay. A redraw ends
 * any fade, then sets the block with its inlay, then the background. A fade changes the block
 * image alone and finishes with such a redraw of the emptied record.
 */
#include "effects/board/cell_view.h"

#include "engine/canvas/graphic_tweens.h"
#include "engine/core/shared.h"
#include "puzzle/rules/block_type.h"
#include "shell/art/map_reader_manager.h"

namespace zembrel::effects {
namespace {

using puzzle::IsGem;
using puzzle::MatrixBlock;

constexpr float kPreviewScale = 1.2f;
constexpr float kGhostScale = 0.76f;
constexpr Color kGhostColor = {1, 1, 1, 0.55f};
constexpr float kGemScale = 0.7f;
constexpr Vec2 kAboveShadow = {-10, 10};
constexpr Color kShadowColor = {0, 0, 0, 0.2f};

const shell::MapReaderManager& Sprites() { return Provided<shell::MapReaderManager>(); }

// Whatever is neither a gem nor a named colour is a colour of a pixel picture.
Sprite TileOf(const std::string& blockType) {
  const bool isNamed = IsGem(blockType) || std::ranges::count(puzzle::kPlainColors, blockType) > 0;
  return isNamed ? Sprites().GetIcon(blockType) : Sprites().GetNewTile("#" + blockType);
}

void Show(Image& image, Sprite sprite, Color color = Color::White()) {
  // Setting the colour each time also undoes the alpha that a fade left behind. It comes before
  // the sprite, which is moved away on the next line and could not be tested after that.
  image.SetColor(sprite ? color : Color::Clear());
  image.SetSprite(std::move(sprite));
}

}  // namespace

ZEMBREL_COMPONENT(CellView);

void CellView::Describe(Fields<CellView>& f) {
  f.Add(FIELD(blockBgImg)).Add(FIELD(blockImg));
  f.Add(FIELD(inlay)).Add(FIELD(shadowSprite));
}

void CellView::RefreshBlockShow(const MatrixBlock& block) {
  // A fade left running would go on thinning the new block, and its end would paint the emptied
  // record over it.
  fade.Kill();
  ShowBlock(block);
  ShowBackground(block);
}

void CellView::FadeTo(const MatrixBlock& emptied, float seconds) {
  fade.Kill();
  // The callback holds its own copy of the record. Until it runs, the background keeps its former
  // look.
  fade = TweenAlpha(blockImg, 0, seconds).SetOwner(this).OnComplete([this, emptied] { RefreshBlockShow(emptied); });
}

void CellView::ShowBlock(const MatrixBlock& block) {
  const bool isPainted = !block.blockType.empty();
  // Only an occupied gem is drawn as one; a gem in a preview becomes a ghost like other blocks.
  const bool isGem = block.occupied && IsGem(block.blockType);
  // In the tray the background is the shadow, so the block has to carry the gem's setting.
  const bool isTrayGem = isGem && block.hasShadow;
  const bool isPreview = isPainted && !block.occupied;

  float scale = 1;
  if (!isPainted) {
    Show(*blockImg, {});
  } else if (isPreview) {
    Show(*blockImg, Sprites().GetUIIcon("tip_bg"));
    Show(*inlay, TileOf(block.blockType), kGhostColor);
    scale = kPreviewScale;
  } else if (isTrayGem) {
    Show(*blockImg, Sprites().GetIcon("gem_block_bg"));
    Show(*inlay, TileOf(block.blockType));
  } else {
    Show(*blockImg, TileOf(block.blockType));
    // A gem on the board is drawn smaller, so that the setting on the background shows around it.
    scale = isGem ? kGemScale : 1;
  }
  inlay->GetObject().SetActive(isTrayGem || isPreview);
  inlay->GetObject().SetLocalScale(isPreview ? kGhostScale : kGemScale);
  blockImg->GetObject().SetLocalScale(scale);
  blockImg->GetObject().SetAnchoredPosition(isPainted && block.hasShadow ? kAboveShadow : Vec2(0));
}

void CellView::ShowBackground(const MatrixBlock& block) {
  // The shadow is tested before the gem: a tray gem gets its shadow here and its setting from
  // `ShowBlock`.
  if (block.hasShadow && !block.blockType.empty()) {
    Show(*blockBgImg, shadowSprite, kShadowColor);
  } else if (IsGem(block.blockType)) {
    Show(*blockBgImg, Sprites().GetIcon(block.hasBlockBg && block.highlight ? "gem_block_bg_light" : "gem_block_bg"));
  } else {
    Show(*blockBgImg, block.hasBlockBg ? Sprites().GetIcon("block_bg") : Sprite());
  }
}

}  // namespace zembrel::effects
