#pragma once

#include <optional>
#include <string>

#include "engine/canvas/image.h"
#include "frame/life_cycle.h"
#include "older/block_grid.h"
#include "older/level_info.h"
#include "older/rule_tables.h"

namespace zembrel::older {

// A new player's three steps: one piece in the middle tray each. The first two take it only where the finger shows,
// while a ghost of the piece glides with a finger to its cell and the tray pulses in a guide light, and score
// nothing; the last one is a classic game's first placement.
//
// Fields: tutorialFinger, the hand that glides with the ghost.
class TutorialGuide : public frame::MyMono {
 public:
  static void Describe(Fields<TutorialGuide>& f);

  static constexpr int kTray = 1;
  static constexpr int kLastStep = 2;

  // A step's board and its one piece, from the tutorial's level folder.
  struct Step {
    LevelInfo level;
    const Shape* piece = nullptr;
  };
  // None when the folder has no level for the step, or its level names no catalogue piece.
  static std::optional<Step> Load(const LevelFolder& steps, int idx);
  // The piece of a guided step is orange, the last step's blue.
  static std::string PieceColour(int idx) { return idx < kLastStep ? "orange" : "blue"; }
  // The board cell that a guided step's hint glides to.
  static Cell HintTarget(int idx) { return idx == 0 ? Cell{4, 3} : Cell{2, 4}; }
  // Whether step `idx` takes a piece on these cells: a guided step only on the cells of its hint, any other anywhere.
  static bool Allows(int idx, const puzzle::CellList& cells);

  // What the hint moves: the drag grid, which shows the ghost, and the middle tray, its grid and the block image at
  // its centre, where the glide starts. Made once the play screen has made its grids.
  void Attach(const BlockGrid& dragGrid, Ref<Object> trayGrid, Ref<Image> trayCentre);
  // Plays the hint of `piece` toward the board image `target` until it is stopped, in place of one that plays.
  void PlayHint(BottomMatrixData piece, Ref<Image> target);
  // The pulse stops where it stands: the tray keeps the scale that it had.
  void StopHint();

 private:
  Task<> Hint(BottomMatrixData piece, Ref<Image> target, CancellationSource cts);
  Task<> TrayPulse(CancellationSource cts);
  void ShowGuideLight();
  Ref<Object> TrayHandle() const;

  Ref<Image> tutorialFinger;
  BlockGrid ghost;  // The drag grid's cells, with a record of their own.
  Ref<Object> trayGrid;
  Ref<Image> trayCentre;
};

}  // namespace zembrel::older
