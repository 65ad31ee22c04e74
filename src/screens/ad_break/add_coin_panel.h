#pragma once

#include "ui/ui_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::screens {

inline constexpr int kAdBreakCoins = 25;

// Shows an ad break's coins flying into the revive pot, then closes itself. Its argument is the pot before the reward;
// it changes no balance.
class AddCoinPanel : public ui::UIPanel, public ui::IParameterReceiver<int> {
 public:
  static void Describe(Fields<AddCoinPanel>& f);

  void InputParameter(int pot) override { originalCoinAmount = pot; }

 private:
  Task<> OnEnter(CancellationToken token) override;

  Task<> ShowCoinLevelItemAnimation(CancellationToken token);
  Task<> RollAmount(CancellationToken token);
  Task<> FlyCoin(CancellationToken token);

  Ref<Text> coinAmountText;
  Ref<Text> addedCoinAmountText;
  Ref<Object> coin;
  Ref<Object> coinGained;
  Ref<Object> startPos;
  Ref<Object> endPos;

  int originalCoinAmount = 0;
};

}  // namespace zembrel::screens
