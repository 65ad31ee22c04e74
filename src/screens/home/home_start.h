#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace zembrel {
class Text;
}

namespace zembrel::screens {

class WinningStreakIItem;

// The home screen's start page. When it is first built, it sends a player who is new, or who has a classic game to
// finish, straight into play.
//
// Fields: coins, winningStreakIItem, pulsing (the buttons that bounce whenever the page comes back).
class HomeStart : public Component {
 public:
  static void Describe(Fields<HomeStart>& f);

 private:
  void OnEnable() override { Pulse(RunningToken()).Forget(); }
  void OnDisable() override;
  void OnFirstFrame() override;

  Task<> Pulse(CancellationToken token);
  void WatchCoins();

  void OnClassicBtnClick();
  Task<> OnAdventureBtnClick();
  void OnSettingBtnClick();

  Ref<Text> coins;
  Ref<WinningStreakIItem> winningStreakIItem;
  std::vector<Ref<Object>> pulsing;

  Subscription coinsWatch;
};

}  // namespace zembrel::screens
