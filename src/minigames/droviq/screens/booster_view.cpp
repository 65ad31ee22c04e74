/*
 * Keeps a booster's tick, badge and offer mark in step with two stored values, the stock and the
 * end of an unlimited period. Reports from the countdown and changes of the stock both end in
 * `ShowLook`, each after fetching the value it was not given. A tap goes through `Toggle` instead,
 * which takes the tick into account as well. The tick has no field of its own: the active state of
 * `_checkedMark` is the state. The subclasses supply only the database references and the pack on
 * offer.
 */
#include "minigames/droviq/screens/booster_view.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kPulseScale = 0.85f;
constexpr float kPulseSeconds = 0.05f;

// Whether the end time in milliseconds has passed; 0 means there never was a period.
bool HasPassed(std::int64_t endMillis) { return endMillis < Screens::NowMillis(); }

}  // namespace

ZEMBREL_COMPONENT(LightningBoosterView);
ZEMBREL_COMPONENT(ExtraTimeBoosterView);

void BoosterView::Describe(Fields<BoosterView>& f) {
  f.Add(FIELD(unselectedSprite))
      .Add(FIELD(selectedSprite))
      .Add(FIELD(buttonImage))
      .Add(FIELD(_countGo))
      .Add(FIELD(_countText))
      .Add(FIELD(_addMark))
      .Add(FIELD(_checkedMark))
      .Add(FIELD(_countDownText))
      .Add(FIELD(_countDownBack))
      .Add(FIELD(_checkedWhenUnlimited));
}

void LightningBoosterView::Describe(Fields<LightningBoosterView>& f) { f.Base<BoosterView>(); }
void ExtraTimeBoosterView::Describe(Fields<ExtraTimeBoosterView>& f) { f.Base<BoosterView>(); }

void BoosterView::OnCreate() {
  // Subscribed here and not in a constructor: `_count` and `_unlimitedEndingTime` are pure
  // virtual, and a base constructor cannot reach the overrides.
  Keep(DroviqExtensions::SubscribeToCountDownText(_unlimitedEndingTime(), _countDownText,
                                                  [this](bool over) { OnPeriodReported(over).Forget(); }));
  social::OnIntValueChangedAsObservable(_count()).Subscribe(this, [this](int stock) { return OnStock(stock); });
}

bool BoosterView::isChecked() const { return _checkedMark->IsActive(); }

// Badge and offer mark exclude each other, and a running period hides both. Once it is over, a
// stock of 3 shows the badge and a stock of 0 the mark. The number is written only when the badge
// shows, so a hidden text may be out of date.
void BoosterView::ShowLook(int stock, bool periodOver) {
  _countGo->SetActive(stock > 0 && periodOver);
  _addMark->SetActive(stock < 1 && periodOver);
  if (stock > 0 && periodOver) _countText->SetText(std::to_string(stock));
}

// The face goes with the tick. A badge that shows as the period ends reads the stock, which nothing wrote into it while
// the period ran.
Task<> BoosterView::OnPeriodReported(bool over) {
  if (_countDownBack) _countDownBack->SetActive(!over);
  const bool ticked = _checkedWhenUnlimited && !over;
  // Each report sets the tick afresh, so one the player made does not outlast the period.
  _checkedMark->SetActive(ticked);
  buttonImage->SetSprite(ticked ? selectedSprite : unselectedSprite);
  const int stock = co_await social::GetIntValueAsync(_count());
  ShowLook(stock, over);
}

Task<> BoosterView::OnStock(int stock) {
  const std::int64_t end = co_await social::GetLongValueAsync(_unlimitedEndingTime());
  const bool periodOver = HasPassed(end);
  ShowLook(stock, periodOver);
  // A tick is one of the stock to take in: with none left, as when another device spent the last, the level would
  // get a booster that nothing pays for.
  if (stock < 1 && periodOver && isChecked()) {
    buttonImage->SetSprite(unselectedSprite);
    _checkedMark->SetActive(false);
  }
}

void BoosterView::OnPointerClick(const PointerEvent&) {
  Screens::PlaySfx("IntoGame");
  DroviqExtensions::Shake(&GetObject(), kPulseScale, 1, kPulseSeconds, kPulseSeconds).Forget();
  // `ShowLook` turns the mark on only with no stock and no period, so there is nothing to tick.
  if (_addMark->IsActive()) {
    Screens::Stack()
        ->PushAsync<BoosterInputParameter>("BoosterPurchasePanel", CreateBoosterInputParameter(), true)
        .Forget();
    return;
  }
  Toggle().Forget();
}

// The tick flips before the first await, so the tap shows at once and a second tap meanwhile
// starts from the new state.
Task<> BoosterView::Toggle() {
  const bool wasChecked = isChecked();
  buttonImage->SetSprite(wasChecked ? unselectedSprite : selectedSprite);
  _checkedMark->SetActive(!wasChecked);
  const int stock = co_await social::GetIntValueAsync(_count());
  const std::int64_t end = co_await social::GetLongValueAsync(_unlimitedEndingTime());
  // Asks `isChecked` again instead of using `wasChecked`, as another tap may have landed during
  // the two reads. With 3 in stock and no period, ticking hides the badge and unticking brings it
  // back.
  _countGo->SetActive(!isChecked() && stock >= 1 && HasPassed(end));
}

realtime::DbRef LightningBoosterView::_count() const { return PlayerDB_Droviq::lightningInv(); }
realtime::DbRef LightningBoosterView::_unlimitedEndingTime() const {
  return PlayerDB_Droviq::unlimitedLightningEndingTime();
}
BoosterInputParameter LightningBoosterView::CreateBoosterInputParameter() const {
  return {.Cost = 190,
          .ItemCount = 3,
          .ItemName = "SUPER LIGHTNING",
          .IconName = "SuperLightning",
          .Type = BoosterType::Lightning};
}

realtime::DbRef ExtraTimeBoosterView::_count() const { return PlayerDB_Droviq::extraTimeInv(); }
realtime::DbRef ExtraTimeBoosterView::_unlimitedEndingTime() const {
  return PlayerDB_Droviq::unlimitedExtraTimeEndingTime();
}
BoosterInputParameter ExtraTimeBoosterView::CreateBoosterInputParameter() const {
  return {
      .Cost = 290, .ItemCount = 3, .ItemName = "EXTRA TIME", .IconName = "ExtraTime", .Type = BoosterType::ExtraTime};
}

}  // namespace zembrel::minigames::droviq
