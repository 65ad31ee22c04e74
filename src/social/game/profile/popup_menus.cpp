/*
 * Sets a popup menu off its pressed button, and covers the screen while a choice is followed up.
 * The box is hidden, shifted a frame later and shown after one more. The cover is pushed by a menu
 * that exits with a result or by a template's event, and ends by itself.
 */
#include "social/game/profile/popup_menus.h"

#include "social/ui/core/container.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {
namespace {

constexpr float kLowestTopPart = -3;  // in world units
constexpr float kSideways = 41;
constexpr float kBelowPodium = -102;
constexpr float kBelowRow = -110;
constexpr float kAboveRow = 248;
constexpr float kAboveClanRow = 218;

// Climbs the parents until the tag matches; past the root the object is null, which gives false.
bool IsWithin(const Ref<Object>& object, std::string_view tag) {
  return object && (object->Tag() == tag || IsWithin(object->Parent(), tag));
}

bool CheckIsOnTopHalfOfContent(const PopupMenuPanel& menu) { return menu.BtnPosition().y > kLowestTopPart; }

// The podium is tested first, so its menu goes down even from the lower part. A button at y = -3
// exactly counts as lower: 218 for a clan row, else 248.
float VerticalShift(const PopupMenuPanel& menu) {
  if (IsWithin(menu.ViewBtnPos(), "Podium")) return kBelowPodium;
  if (CheckIsOnTopHalfOfContent(menu)) return kBelowRow;
  return IsWithin(menu.ViewBtnPos(), "ClanRow") ? kAboveClanRow : kAboveRow;
}

}  // namespace

ZEMBREL_COMPONENT(Expand_PopupMenuPanel);

Task<> Expand_PopupMenuPanel::SetViewProfilePos_AnchoredPosition() {
  const Ref<PopupMenuPanel> menu = Get<PopupMenuPanel>();
  const Vec2 shift(kSideways, VerticalShift(*menu));
  const Ref<Object> box = menu->Box();
  box->SetActive(false);
  // By then the menu has put the box on the button.
  co_await NextFrame();
  box->SetAnchoredPosition(box->AnchoredPosition() + shift);
  // Comes after the shift, which may itself push the box over an edge.
  menu->KeepOnScreen();
  if (const Ref<Object> tail = box->Find(shift.y < 0 ? "TailUp" : "TailDown")) tail->SetActive(true);
  co_await NextFrame();
  box->SetActive(true);
}

ZEMBREL_COMPONENT(ViewTeamPanel_New);

Task<> ViewTeamPanel_New::OnExit(CancellationToken) {
  if (GetReturnValue() != kNothing) co_await UiStack()->PushAsync(TempLoadingPanel::kName, false);
}

ZEMBREL_COMPONENT(TempLoadingPanel);

void TempLoadingPanel::Describe(Fields<TempLoadingPanel>& f) {
  f.Base<UIPanel>().Add(FIELD(loadingIcon)).Add(FIELD(maxLoadingSeconds));
}

Task<> TempLoadingPanel::CloseWhenDone() {
  loadingIcon->SetActive(IsOnTop());
  // `GiveUp` sets the limit to 0, which any timer value meets, so the wait ends at the next check.
  co_await WaitUntil([this] { return !IsOnTop() || timer >= maxLoadingSeconds; }, ExitToken());
  loadingIcon->SetActive(false);
  co_await ui::CloseWhenOnTop(this);
}

ZEMBREL_COMPONENT(TeamLoadingPanel);

void TeamLoadingPanel::PushLoadingPanel() {
  Container::Instance()->MainUIStack()->PushAsync(TempLoadingPanel::kName, false).Forget();
}

}  // namespace zembrel::social
