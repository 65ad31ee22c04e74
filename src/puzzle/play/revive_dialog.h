#pragma once

#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene.h"
#include "ui/ui_panel.h"

namespace zembrel::puzzle {

inline constexpr int kReviveCoinCost = 100;

enum class ReviveChoice { None, Ad, Coins };

// Offers a lost game a revive for five seconds. It charges nothing itself.
class ReviveDialog : public Component {
 public:
  static void Describe(Fields<ReviveDialog>& f);

  // Takes no taps in its first second, when they would be left over from play. Its clock stands still while anything
  // covers `screen`.
  Task<ReviveChoice> RevivePanel(Ref<ui::UIPanel> screen, CancellationToken token);

 private:
  void OnCreate() override;
  void OnReviveButtonClicked() { Choose(ReviveChoice::Ad); }
  void CoinReviveADOnClick() { Choose(ReviveChoice::Coins); }
  void Choose(ReviveChoice value) { choice.SetResult(value); }

  void Appear(CancellationToken token);
  Task<> UnlockSoon(CancellationToken token);
  Task<> CountDown(Ref<ui::UIPanel> screen, CancellationToken token);
  Task<> StandAsideWhileCovered(Ref<ui::UIPanel> screen, CancellationToken token);
  void ShowSecond(int second);

  Ref<Object> panelRevive;
  Ref<CanvasGroup> windowGroup;
  Ref<CanvasGroup> buttons;
  Ref<Object> reviveBtn;
  Ref<Button> coinReviveADBtn;  // Dimmed while the player cannot pay.
  Ref<Object> ownedCoin;
  Ref<Text> coinAmountText;
  Ref<Object> countDownGroup;
  Ref<Image> imgCover;
  Ref<Text> textSecond;
  CompletionSource<ReviveChoice> choice;
};

}  // namespace zembrel::puzzle
