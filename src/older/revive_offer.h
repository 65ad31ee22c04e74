#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "frame/buttons.h"
#include "frame/life_cycle.h"

namespace zembrel::older {

// The offer that a dead board makes: five seconds on a dial, with a revive for an ad and, while the switch offers it,
// a revive for 100 coins beside it. The ad revive tries an interstitial, then a rewarded ad, and with neither ready
// revives for free while the device is online; offline it says that the ad could not be shown. Which game the offer
// belongs to, and what a revive and a refusal do, are the play screen's.
//
// Fields: panelRevive (the offer), textSecond and imgCover (the dial's figure and ring), btnRevive (the ad revive),
// coinReviveAD, ownedCoin and coinAmountText (the coin revive and the balance beside it), parentAdFail (the notice
// of an ad that could not be shown).
class ReviveOffer : public frame::MyMono {
 public:
  static void Describe(Fields<ReviveOffer>& f);

  struct Choices {
    std::function<void()> revive;
    // The countdown ran out, or the ad could not be shown: the result follows.
    std::function<void()> decline;
    // False once the game that the offer was made for has been replaced.
    std::function<bool()> stillOffered;
    // The player's ad coins as they stand.
    std::function<int()> coins;
  };

  // With `coinRevive` the coin revive and the balance stand beside the ad revive; without, the ad revive takes their
  // room.
  void Open(bool coinRevive, Choices choices);
  // Ends an offer that is still counting down, with nothing declined, and puts back the buttons that it holds off;
  // hides the notice of an ad that could not be shown.
  void Hide();

 protected:
  void Init() override;

 private:
  Task<> ReviveCountdown(CancellationSource cts);
  // Stops the dial and what plays with it, with the panel's colours as its fade-in would leave them.
  void StopCountdown();
  Task<> ReviveButtonBreathing(CancellationSource cts);
  Task<> EnableOperateLater(float seconds, CancellationSource cts);
  Task<> OnReviveButtonClicked();
  void CoinRevive();
  Task<> ShowAdFail();

  Ref<Object> panelRevive;
  Ref<Text> textSecond;
  Ref<Image> imgCover;
  Ref<frame::UiBtn> btnRevive;
  Ref<frame::UiBtn> coinReviveAD;
  Ref<Object> ownedCoin;
  Ref<Text> coinAmountText;
  Ref<Object> parentAdFail;

  Choices choices;
  Vec2 reviveButtonSize{0};  // As the scene has it, beside the coin revive.
  Vec2 reviveButtonPos{0};
  bool holdingButtons = false;  // Every button is off for the offer's first second.
  // Ends the ad-fail notice's stay; its fade-in runs on to its colours, so that the next notice fades in to them.
  CancellationSource adFailStop;
  // The panel's colours, which the running offer fades in to.
  std::vector<std::pair<Ref<Graphic>, Color>> shownColours;
};

}  // namespace zembrel::older
