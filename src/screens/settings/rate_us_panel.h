#pragma once

#include <vector>

#include "ui/ui_panel.h"

namespace zembrel::screens {

// Asks for one to five stars, and sends a five-star player to the store page.
//
// Fields: windowRateUs, stars (buttons whose first child is the filled mark), greenBtn (shown once a star is chosen).
class RateUsPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<RateUsPanel>& f);

 private:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;

  void ClickStart(int starIndex) { ShowStars(starIndex + 1); }
  void ShowStars(int count);
  void OnOkBtnClick();
  Task<> OnCloseBtnClick();

  Ref<Object> windowRateUs;
  std::vector<Ref<Button>> stars;
  Ref<Object> greenBtn;

  int activeStarCount = 0;
  CancellationSource popIn;
};

}  // namespace zembrel::screens
