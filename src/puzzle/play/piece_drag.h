#pragma once

#include <optional>

#include "effects/board/board_view.h"
#include "engine/canvas/pointer.h"
#include "puzzle/play/game_session.h"
#include "puzzle/play/tray.h"
#include "puzzle/rules/drop.h"

namespace zembrel::puzzle {

// The piece in the player's hand: lifts it from the tray, moves it, and previews where it would land. Only the
// gesture that lifted a piece moves or releases it.
class PieceDrag : public Component {
 public:
  static void Describe(Fields<PieceDrag>& f);

  // Also lets go of a piece, without a drop.
  void CreateMatrix();

  void Press(int slot, const PointerEvent& event);
  void Drag(int slot, const PointerEvent& event);
  void Release(int slot, const PointerEvent& event);
  // Which slot of the game's tray that object shows; -1 for none.
  int SlotOf(const Object& slotObject) const { return tray->IndexOf(slotObject); }

  // How far a finger that presses the slot must travel to make that move. The slot must hold a piece.
  Vec2 FingerTravel(Move move) const;

  Observable<> OnLifted() const { return lifted; }
  Observable<> OnPutBack() const { return putBack; }
  // Only moves that the rules allow.
  Observable<Move> OnDropped() const { return dropped; }

 private:
  // Where a piece is when it has just been lifted, in the space of the hand's parent.
  struct Lift {
    Vec2 middle;
    Vec2 referenceCell;
  };

  struct DragData {
    int draggingIdx = 0;
    int pointerId = 0;
    Vec2 touchStartPos;
    Lift start;
    std::optional<Cell> previewed;
    // Where the finger was last heard, and that point in the space of the hand's parent at the time.
    Vec2 fingerOnScreen;
    Vec2 finger;
  };

  void OnLateUpdate() override;
  // Puts the piece where the finger, at that screen point, holds it.
  void Follow(Vec2 screenPoint);

  void PaintDraggingMatrix(const BottomMatrixData& piece);
  bool Holds(int slot, const PointerEvent& event) const;
  Lift LiftOf(int slot) const;
  Vec2 LocalPoint(Vec2 screenPoint) const;
  void PreviewAt(Cell cell);

  Ref<GameSession> session;
  Ref<effects::BoardView> board;
  Ref<Tray> tray;
  Ref<Object> hand;  // At the middle of the piece.
  Ref<effects::GridView> grid;
  std::optional<DragData> dragData;
  Subject<> lifted;
  Subject<> putBack;
  Subject<Move> dropped;
};

// Hands the pointer events of a tray slot to the drag. The slot's index is its place among its siblings.
class MatrixOnDrag : public Component, public IPressHandler, public IDragHandler {
 public:
  static void Describe(Fields<MatrixOnDrag>& f) { f.Add(FIELD(drag)); }

  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;

 private:
  Ref<PieceDrag> drag;
};

}  // namespace zembrel::puzzle
