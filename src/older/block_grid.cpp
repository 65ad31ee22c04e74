#include "older/block_grid.h"

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "frame/ui_tools.h"
#include "older/map_reader.h"
#include "puzzle/rules/block_type.h"

namespace zembrel::older {
namespace {

constexpr float kShadowAlpha = 0.5f;
constexpr float kGhostScale = 1.2f;
constexpr float kGemScale = 0.7f;
constexpr Vec2 kRaisedOffset{-10, 10};
constexpr float kBlockSpaceRatio = 10;  // A cell's edge over the gap beside it.

bool IsNamedColour(std::string_view type) {
  for (std::string_view colour : puzzle::kPlainColors) {
    if (type == colour) return true;
  }
  return IsGem(type);
}

// The gem of a tray's cell over its tile, made on its first use and then kept.
void ShowGemIcon(Object& blockObject, Ref<Object> icon, Sprite sprite) {
  if (!icon) {
    icon = frame::UiTools::CreateFullUiUnder(blockObject, "icon_gem");
    icon->Add<Image>()->SetRaycastTarget(false);
    icon->SetLocalScale(kGemScale);
  }
  ShowSprite(*icon->Get<Image>(), std::move(sprite));
  icon->SetActive(true);
}

}  // namespace

Sprite BlockSprite(const std::string& type) {
  return IsNamedColour(type) ? FindSprite(type) : MapReader::GetTile("#" + type);
}

void ShowSprite(Image& image, Sprite sprite, Color color) {
  image.SetColor(sprite ? color : Color::Clear());
  image.SetSprite(std::move(sprite));
}

Vec2 ScreenPosOf(const Image& image) {
  return frame::UiTools::UIPosToSceenPos(Vec2(image.GetObject().WorldPosition()));
}

void BlockGrid::Init(Ref<Object> parent, const Ref<Image>& cellTemplate, int lenX, int lenY, bool hasBlockBg,
                     bool hasShadow) {
  for (const Ref<Object>& child : parent->Children()) child->DestroyNow();
  this->parent = parent;
  cells = MainMatrix(lenX, lenY, hasBlockBg, hasShadow);
  views.assign(static_cast<size_t>(lenX * lenY), nullptr);
  blocks.assign(static_cast<size_t>(lenX * lenY), nullptr);
  const Vec2 size = parent->Size();
  const Vec2 len(static_cast<float>(lenX), static_cast<float>(lenY));
  const Vec2 unit = size / (len * kBlockSpaceRatio + len + 1.f);
  const Vec2 cellSize = unit * kBlockSpaceRatio;
  for (int y = 0; y < lenY; ++y) {
    for (int x = 0; x < lenX; ++x) {
      const Ref<Image> view = Instantiate(cellTemplate, parent);
      view->GetObject().SetName(fmt::format("{}-{}", x, y));
      const Vec2 at = -size / 2.f + unit + Vec2(x, y) * (cellSize + unit) + cellSize / 2.f;
      view->GetObject().SetAnchoredPosition(at);
      view->GetObject().SetSize(cellSize);
      view->GetObject().SetActive(true);
      views[Index({x, y})] = view;
      if (view->GetObject().ChildCount() > 0) blocks[Index({x, y})] = view->GetObject().Child(0)->Get<Image>();
      RefreshBlockShow({x, y});
    }
  }
  // A raised block reaches over the cells above it and to its left, so those are drawn before it: no cell's shadow
  // then lies over a block.
  if (hasShadow) {
    for (int y = lenY - 1; y >= 0; --y) {
      for (int x = 0; x < lenX; ++x) views[Index({x, y})]->GetObject().SetAsLastSibling();
    }
  }
}

void BlockGrid::RefreshBlockShow(Cell pos) const {
  const MatrixBlock& block = cells[pos];
  Image& background = *View(pos);
  const Ref<Image>& blockImg = BlockImage(pos);
  if (!blockImg) return;
  Object& blockObject = blockImg->GetObject();
  // An intro may have taken the block out of its cell; a repaint puts it back before painting it.
  if (blockObject.Parent().Get() != &background.GetObject()) {
    blockObject.SetParent(Ref<Object>(&background.GetObject()));
    blockObject.SetAsFirstSibling();
    blockObject.SetLocalRotation(Vec3(0));
  }
  const std::string type = block.blockType.value_or("");
  const bool gem = block.blockType && IsGem(type);

  // A tray's gem stands raised on its own gem tile, the gem drawn by the block image's first child.
  const bool gemOnTray = gem && block.occupied && block.hasShadow;
  const Ref<Object> gemIcon = blockObject.ChildCount() > 0 ? blockObject.Child(0) : Ref<Object>();
  if (gemIcon && !gemOnTray) gemIcon->SetActive(false);
  if (!block.blockType) {
    ShowSprite(*blockImg, Sprite(), Color::Clear());
    blockObject.SetAnchoredPosition(Vec2(0));
    blockObject.SetLocalScale(1);
  } else if (!block.occupied) {
    ShowSprite(*blockImg, FindSprite("tip_bg"));
    blockObject.SetLocalScale(kGhostScale);
  } else if (gemOnTray) {
    ShowSprite(*blockImg, FindSprite("gem_block_bg"));
    blockObject.SetLocalScale(1);
    ShowGemIcon(blockObject, gemIcon, BlockSprite(type));
  } else {
    ShowSprite(*blockImg, BlockSprite(type));
    blockObject.SetLocalScale(gem ? kGemScale : 1.f);
  }
  if (block.blockType) blockObject.SetAnchoredPosition(block.hasShadow ? kRaisedOffset : Vec2(0));

  if (block.hasShadow && block.blockType) {
    ShowSprite(background, FindSprite("tile_white"), Color{0, 0, 0, kShadowAlpha});
  } else if (block.hasBlockBg) {
    ShowSprite(background, FindSprite(gem ? (block.highlight ? "gem_block_bg_light" : "gem_block_bg") : "block_bg"));
  } else if (gem) {
    ShowSprite(background, FindSprite("gem_block_bg"));
  } else {
    ShowSprite(background, Sprite(), Color::Clear());
  }
}

void BlockGrid::Refresh() const {
  for (int x = 0; x < cells.LenX(); ++x) {
    for (int y = 0; y < cells.LenY(); ++y) RefreshBlockShow({x, y});
  }
}

}  // namespace zembrel::older
