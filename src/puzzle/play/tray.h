#pragma once

#include "effects/board/grid_view.h"
#include "engine/canvas/particle_system.h"
#include "puzzle/rules/game.h"

namespace zembrel::puzzle {

// Shows the piece on offer in one slot of the tray, centred.
class TraySlot : public Component {
 public:
  static void Describe(Fields<TraySlot>& f);

  void CreateMatrix() { grid->CreateMatrix(); }
  void SetBottomMatrix(const BottomMatrixData& slot);
  // Pops the piece in, with a sparkle.
  void Appear();
  // Hides the piece while the player holds it.
  void Lift() { piece->SetActive(false); }
  void PutBack();

  // Scales about the piece's middle.
  const Ref<Object>& Piece() const { return piece; }

 private:
  void Pop(float fromScale);

  Ref<Object> piece;
  Ref<effects::GridView> grid;
  Ref<ParticleSystem> blockAppear;
};

// The three slots under the board.
class Tray : public Component {
 public:
  static void Describe(Fields<Tray>& f) { f.Add(FIELD(slots)); }

  void CreateMatrix();
  // Shows the pieces that the game offers. Outside the tutorial, the banner ad follows them.
  void Offer(const Game& game, CancellationToken token);

  TraySlot& Slot(int index) const { return *slots.at(index); }
  // The index in the game's tray of the slot on that object, whatever the order of the objects; -1 for none.
  int IndexOf(const Object& slotObject) const;

 private:
  std::vector<Ref<TraySlot>> slots;
};

// The middle of the box around a piece, in cells.
Vec2 MiddleOf(const CellList& piece);

}  // namespace zembrel::puzzle
