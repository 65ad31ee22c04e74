/*
 * Collects a star rating and acts on it. Each tap redraws the row through ShowStars, which also
 * keeps the count that the OK button reads. A full row opens the store and closes the panel; a
 * lower count takes the same animated way out as the close button.
 */
#include "screens/settings/rate_us_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "puzzle/play/play_services.h"
#include "screens/links.h"
#include "social/ui/core/open_link.h"
#include "ui/close_when_on_top.h"
#include "ui/stepped_animations.h"

namespace zembrel::screens {
namespace {

constexpr float kShrinkSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(RateUsPanel);

void RateUsPanel::Describe(Fields<RateUsPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(windowRateUs))
      .Add(FIELD(stars))
      .Add(FIELD(greenBtn))
      .Method("OnOkBtnClick", &RateUsPanel::OnOkBtnClick)
      .Method("OnCloseBtnClick", &RateUsPanel::OnCloseBtnClick);
}

void RateUsPanel::OnCreate() {
  UIPanel::OnCreate();
  // The index is captured by value and counts from 0, so a tap on the third star passes 2 and
  // fills three.
  for (int i = 0; i < std::ssize(stars); ++i) stars[i]->onClick.Subscribe(this, [this, i] { ClickStart(i); });
}

Task<> RateUsPanel::OnEnter(CancellationToken) {
  ShowStars(0);
  ui::ExpandTwice(windowRateUs, 0.2f, 1.2f, 0.3f, 1, 0.1f, popIn);
  // Recorded on entry, whatever the player then answers.
  puzzle::Dao().timeStampLastAppearRateUs = DateTime::Utc(Time::Now()).UnixMillis();
  return {};
}

void RateUsPanel::ShowStars(int count) {
  activeStarCount = count;
  for (int i = 0; i < std::ssize(stars); ++i) stars[i]->GetObject().Child(0)->SetActive(i < count);
  greenBtn->SetActive(count > 0);
}

void RateUsPanel::OnOkBtnClick() {
  if (activeStarCount < std::ssize(stars)) return OnCloseBtnClick().Forget();
  social::OpenLink(Shared<Links>().Store());
  Close();
}

Task<> RateUsPanel::OnCloseBtnClick() {
  // A second tap would close the screen below as well.
  windowRateUs->GetOrAdd<CanvasGroup>()->SetBlocksRaycasts(false);
  // Stops the opening pop, which would otherwise drive the window's scale against the shrink.
  popIn.Cancel();
  ui::ExpandOnce(windowRateUs, 1, 0, kShrinkSeconds);
  co_await Delay(kShrinkSeconds, ExitToken());
  co_await ui::CloseWhenOnTop(this);
}

}  // namespace zembrel::screens
