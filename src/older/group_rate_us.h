#pragma once

#include <string>
#include <vector>

#include "engine/host/settings_file.h"
#include "frame/ui_frame.h"

namespace zembrel::older {

// Where the game sends players on the web: assets/settings/links.ini, unless the run has been given other links.
struct GameLinks {
  SettingsFile file = SettingsFile::Load("links");
};

// Asks for one to five stars over the classic result. Five stars lead to the store page of the platform; while the
// game has none, or the page does not open, a notice says so.
class GroupRateUs : public frame::UiGroupSingleton<GroupRateUs> {
 public:
  static void Describe(Fields<GroupRateUs>& f);

  static constexpr int kStars = 5;

 protected:
  void Init() override;
  void Refresh() override;

 private:
  void StarClicked(int index);
  void OkClicked();
  // Shrinks the window away and pops it, once: a tap while it goes would pop the screen below it too.
  void Leave();
  Task<> ShrinkAway();

  Ref<Object> windowRateUs;
  Ref<Object> parentStars;
  // In the order they were made, which is the order they fill in: the row may stand turned round.
  std::vector<Ref<Object>> stars;
  Ref<Object> btnOK;
  Ref<Object> btnCloseWindow;
  Ref<Object> textNoStore;
  int _activeStarCount = 0;
  bool leaving = false;
  // The store page of the platform that the game runs on; empty while it has none.
  std::string storeUrl;
};

}  // namespace zembrel::older
