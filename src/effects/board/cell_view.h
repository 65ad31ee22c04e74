#pragma once

#include "engine/async/tween.h"
#include "engine/canvas/image.h"
#include "engine/scene/scene.h"
#include "puzzle/rules/block_grid.h"

namespace zembrel::effects {

// Draws one cell of a grid. Its own image is the background, and its first child is the block.
class CellView : public Component {
 public:
  static void Describe(Fields<CellView>& f);

  // The look follows from the record alone. Ends a fade.
  void RefreshBlockShow(const puzzle::MatrixBlock& block);

  // Fades the block away, then shows `emptied`.
  void FadeTo(const puzzle::MatrixBlock& emptied, float seconds);

  // It has a sprite exactly when the cell is painted. An intro may borrow it from the cell for a flight.
  const Ref<Image>& BlockImage() const { return blockImg; }

 private:
  void ShowBlock(const puzzle::MatrixBlock& block);
  void ShowBackground(const puzzle::MatrixBlock& block);

  Ref<Image> blockBgImg;
  Ref<Image> blockImg;
  Ref<Image> inlay;  // On the block: a tray piece's gem, or the ghost of a previewed piece.
  Sprite shadowSprite;
  Tween fade;
};

}  // namespace zembrel::effects
