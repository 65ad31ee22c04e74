#pragma once

#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "older/main_matrix.h"

namespace zembrel::older {

// A block type's sprite: a plain colour or a gem by its name, any other type as a colour of that hex value.
Sprite BlockSprite(const std::string& type);
// Shows `sprite` in `color`, or nothing without a sprite.
void ShowSprite(Image& image, Sprite sprite, Color color = Color::White());
// Where an image stands on the screen, in screen points.
Vec2 ScreenPosOf(const Image& image);

// A grid of cells drawn from its records: the board, a tray or the drag grid. Each cell is a background image with
// the block image as its first child, laid out with a gap of a tenth of a cell between cells and one gap's margin.
class BlockGrid {
 public:
  // Makes the cells under `parent` from `cellTemplate`, in place of what was there, and shows the empty records.
  void Init(Ref<Object> parent, const Ref<Image>& cellTemplate, int lenX, int lenY, bool hasBlockBg, bool hasShadow);

  // Shows the record of one cell, or of all.
  void RefreshBlockShow(Cell pos) const;
  void Refresh() const;

  // The cell's background image, and the block image that it holds (kept here, since an intro takes it out of its
  // cell while it moves).
  const Ref<Image>& View(Cell pos) const { return views[Index(pos)]; }
  const Ref<Image>& BlockImage(Cell pos) const { return blocks[Index(pos)]; }

  Ref<Object> parent;
  MainMatrix cells;

 private:
  size_t Index(Cell pos) const { return static_cast<size_t>(pos.x * cells.LenY() + pos.y); }

  std::vector<Ref<Image>> views;  // x-major, like the cells.
  std::vector<Ref<Image>> blocks;
};

}  // namespace zembrel::older
