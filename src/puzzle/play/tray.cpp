#include "puzzle/play/tray.h"

#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"

namespace zembrel::puzzle {
namespace {

constexpr float kPopSeconds = 0.2f;
constexpr float kAppearScale = 0.2f;
constexpr float kPutBackScale = 1.5f;
constexpr int kBannerDelayMs = 700;

Task<> ShowBannerSoon(CancellationToken token) {
  co_await DelayMs(kBannerDelayMs, token);
  ShowBanner();
}

}  // namespace

ZEMBREL_COMPONENT(TraySlot);
ZEMBREL_COMPONENT(Tray);

void TraySlot::Describe(Fields<TraySlot>& f) { f.Add(FIELD(piece)).Add(FIELD(grid)).Add(FIELD(blockAppear)); }

void TraySlot::SetBottomMatrix(const BottomMatrixData& slot) {
  piece->SetActive(!slot.used);
  if (slot.used) return;
  grid->Show(slot.matrix);
  Object& cells = grid->GetObject();
  cells.SetAnchoredPosition(-grid->CellOffset(MiddleOf(slot.shape)) * Vec2(cells.LocalScale()));
}

void TraySlot::Appear() {
  Pop(kAppearScale);
  blockAppear->Play();
}

void TraySlot::PutBack() {
  piece->SetActive(true);
  Pop(kPutBackScale);
}

void TraySlot::Pop(float fromScale) {
  piece->SetLocalScale(fromScale);
  TweenScale(piece, 1, kPopSeconds).SetEase(Ease::OutBack);
}

void Tray::CreateMatrix() {
  for (const Ref<TraySlot>& slot : slots) slot->CreateMatrix();
}

void Tray::Offer(const Game& game, CancellationToken token) {
  for (int i = 0; i < kTraySlots; ++i) {
    Slot(i).SetBottomMatrix(game.tray[i]);
    if (!game.tray[i].used && !game.InGuidedStep()) Slot(i).Appear();
  }
  if (!game.InTutorial()) ShowBannerSoon(token).Forget();
}

int Tray::IndexOf(const Object& slotObject) const {
  const auto found =
      std::ranges::find_if(slots, [&](const Ref<TraySlot>& slot) { return &slot->GetObject() == &slotObject; });
  return found == slots.end() ? -1 : static_cast<int>(found - slots.begin());
}

Vec2 MiddleOf(const CellList& piece) {
  const auto [left, right] = std::ranges::minmax(piece, {}, &Cell::x);
  const auto [bottom, top] = std::ranges::minmax(piece, {}, &Cell::y);
  return Vec2(left.x + right.x, bottom.y + top.y) / 2.f;
}

}  // namespace zembrel::puzzle
