#include "puzzle/play/piece_drag.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/input.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"

namespace zembrel::puzzle {
namespace {

// The piece travels farther than the finger, so that it comes out from under it and the far rows stay in reach.
constexpr Vec2 kGain = {1.3f, 1.5f};
constexpr float kLiftScale = 0.7f;
constexpr float kLiftSeconds = 0.07f;
// Of a lifted piece's bottom row, above its slot. Much higher, and a shaky tap would drop it on the board's first row.
constexpr float kLiftHeight = 40;
// Less than this, in canvas units, is no move of the screen under the finger.
constexpr float kStill = 0.01f;

}  // namespace

ZEMBREL_COMPONENT(PieceDrag);
ZEMBREL_COMPONENT(MatrixOnDrag);

void PieceDrag::Describe(Fields<PieceDrag>& f) {
  f.Add(FIELD(session)).Add(FIELD(board)).Add(FIELD(tray));
  f.Add(FIELD(hand)).Add(FIELD(grid));
}

void PieceDrag::CreateMatrix() {
  dragData.reset();
  grid->CreateMatrix();
  hand->SetActive(false);
}

void PieceDrag::Press(int slot, const PointerEvent& event) {
  const BottomMatrixData& piece = session->game.tray.at(slot);
  if (dragData || piece.used || !session->CanDrag()) return;

  const Vec2 finger = LocalPoint(event.position);
  dragData = DragData{slot, event.id, finger, LiftOf(slot), std::nullopt, event.position, finger};
  tray->Slot(slot).Lift();
  PaintDraggingMatrix(piece);
  hand->SetActive(true);
  hand->SetLocalPosition(dragData->start.middle);
  hand->SetLocalScale(kLiftScale);
  TweenScale(hand, 1, kLiftSeconds);
  // The piece runs ahead of the mouse, and a player who aimed with the cursor would miss by rows.
  Shared<Input>().HideCursorWhileDown();
  PlaySfx("BeginDrag");
  lifted.Emit();
}

void PieceDrag::Drag(int slot, const PointerEvent& event) {
  if (Holds(slot, event)) Follow(event.position);
}

// A window that changes shape moves the play screen under a finger that stays put. The piece goes along with the
// finger, as far from it as it was, and follows it from there.
void PieceDrag::OnLateUpdate() {
  if (!dragData) return;
  const Vec2 shift = LocalPoint(dragData->fingerOnScreen) - dragData->finger;
  if (glm::length(shift) < kStill) return;
  dragData->touchStartPos += shift;
  dragData->start.middle += shift;
  dragData->start.referenceCell += shift;
  Follow(dragData->fingerOnScreen);
}

void PieceDrag::Follow(Vec2 screenPoint) {
  dragData->fingerOnScreen = screenPoint;
  dragData->finger = LocalPoint(screenPoint);
  const Vec2 travel = (dragData->finger - dragData->touchStartPos) * kGain;
  hand->SetLocalPosition(dragData->start.middle + travel);
  const Vec3 referenceCell = hand->Parent()->LocalToWorld(Vec3(dragData->start.referenceCell + travel, 0));
  PreviewAt(board->CellAt(WorldToScreen(referenceCell)));
}

void PieceDrag::Release(int slot, const PointerEvent& event) {
  if (!Holds(slot, event)) return;
  const std::optional<Cell> target = std::exchange(dragData, std::nullopt)->previewed;
  hand->SetActive(false);
  if (target && session->CanDrag()) return dropped.Emit({slot, *target});

  board->BackPaintTipForMainMatrix();
  tray->Slot(slot).PutBack();
  putBack.Emit();
}

Vec2 PieceDrag::FingerTravel(Move move) const {
  return (LocalPoint(board->CellScreenPos(move.at)) - LiftOf(move.slot).referenceCell) / kGain;
}

void PieceDrag::PaintDraggingMatrix(const BottomMatrixData& piece) {
  grid->Show(piece.matrix);
  grid->GetObject().SetAnchoredPosition(-grid->CellOffset(MiddleOf(piece.shape)));
}

bool PieceDrag::Holds(int slot, const PointerEvent& event) const {
  return dragData && dragData->draggingIdx == slot && dragData->pointerId == event.id;
}

PieceDrag::Lift PieceDrag::LiftOf(int slot) const {
  const CellList& shape = session->game.tray.at(slot).shape;
  const auto fromMiddle = [&](Cell cell) {
    return grid->CellOffset({cell.x, cell.y}) - grid->CellOffset(MiddleOf(shape));
  };
  const float bottomRow = fromMiddle(std::ranges::min(shape, {}, &Cell::y)).y;
  const Vec2 middle = LocalPoint(ScreenPosition(tray->Slot(slot).GetObject())) + Vec2(0, kLiftHeight - bottomRow);
  return {middle, middle + fromMiddle(ReferenceCell(shape))};
}

Vec2 PieceDrag::LocalPoint(Vec2 screenPoint) const { return ScreenToLocal(*hand->Parent(), screenPoint); }

void PieceDrag::PreviewAt(Cell cell) {
  if (dragData->previewed == cell) return;
  const int slot = dragData->draggingIdx;
  if (const std::optional<CellList> cells = LandingCells(session->game, {slot, cell})) {
    dragData->previewed = cell;
    const FullLines lines = GetFullLines(MaskOf(session->game.board) | MaskOf(*cells, {0, 0}));
    board->PaintTipForMainMatrix(session->game.tray[slot].blockType, *cells, lines);
  } else {
    dragData->previewed.reset();
    board->BackPaintTipForMainMatrix();
  }
}

void MatrixOnDrag::OnPointerDown(const PointerEvent& event) {
  if (const int slot = drag->SlotOf(GetObject()); slot >= 0) drag->Press(slot, event);
}

void MatrixOnDrag::OnDrag(const PointerEvent& event) {
  if (const int slot = drag->SlotOf(GetObject()); slot >= 0) drag->Drag(slot, event);
}

void MatrixOnDrag::OnPointerUp(const PointerEvent& event) {
  if (const int slot = drag->SlotOf(GetObject()); slot >= 0) drag->Release(slot, event);
}

}  // namespace zembrel::puzzle
