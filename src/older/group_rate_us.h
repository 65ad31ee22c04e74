#pragma once

#include "frame/ui_frame.h"

namespace zembrel::older {

// Asks for one to five stars over the classic result. Five stars would lead to the store page.
class GroupRateUs : public frame::UiGroupSingleton<GroupRateUs> {
 public:
  static void Describe(Fields<GroupRateUs>& f);

  static constexpr int kStars = 5;

 protected:
  void Refresh() override;

 private:
  void StarClicked(int index);
  void OkClicked();
  Task<> ShrinkAway();

  Ref<Object> windowRateUs;
  Ref<Object> parentStars;
  Ref<Object> btnOK;
  Ref<Object> btnCloseWindow;
  Ref<Object> textNoStore;
  int _activeStarCount = 0;
};

}  // namespace zembrel::older
