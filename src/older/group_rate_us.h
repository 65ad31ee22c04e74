#pragma once

#include <string>

#include "frame/ui_frame.h"

namespace zembrel::older {

// Asks for one to five stars over the classic result. Five stars lead to the store page of the platform, or, while
// the game has none, to a word of thanks.
class GroupRateUs : public frame::UiGroupSingleton<GroupRateUs> {
 public:
  static void Describe(Fields<GroupRateUs>& f);

  static constexpr int kStars = 5;

  // The store page of the platform that the game runs on, from the game's links; empty while it has none.
  std::string storeUrl;

 protected:
  void Init() override;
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
