#pragma once

#include "minigames/pavlune/screens/booster_choice.h"

namespace zembrel::shell {
class AdManager;
}

namespace zembrel::pavlune {

// One row of what a lost level takes with it: a picture and "x" and a count.
class LoseItem_Pavlune : public Component {
 public:
  static void Describe(Fields<LoseItem_Pavlune>& f) {}
  void Init(Sprite sprite, int count);
};

// The offer of one continue for coins when a level is about to be lost; declining leads to the failed panel. The
// out-of-slots offer sends the bar's items back to the map, the time-up offer adds 60 seconds.
class ContinueOfferPanel : public CityPanel, public ui::IParameterReceiver<E_GamePlayDifficulty> {
 public:
  static void Describe(Fields<ContinueOfferPanel>& f);

  void InputParameter(E_GamePlayDifficulty difficulty) override { _gamePlayDifficulty = difficulty; }
  void OnCloseButtonClicked();

 protected:
  // What the coins buy.
  virtual void Continue(GamePlay_Pavlune& play) = 0;
  virtual void LogInit() {}

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> OnMainButtonClicked();
  void GenerateLoseItem();

  Ref<LoseItem_Pavlune> loseItemTemplate;
  Ref<Object> loseItemContainer;
  Ref<Image> backgroundImage;
  Ref<Image> mainButtonImage;
  Ref<Image> detailImage;
  Ref<Button> closeButton;
  Ref<Button> clearBarButton;
  Ref<Text> clearBarText;
  Ref<Text> descriptionText;
  int reviveCostCoins = 100;
  E_GamePlayDifficulty _gamePlayDifficulty = E_GamePlayDifficulty::Normal;
};

class OutOfSlotsPanel_Pavlune : public ContinueOfferPanel {
 public:
  static void Describe(Fields<OutOfSlotsPanel_Pavlune>& f) { f.Base<ContinueOfferPanel>(); }

 private:
  void Continue(GamePlay_Pavlune& play) override;
};

class TimeUpPanel_Pavlune : public ContinueOfferPanel {
 public:
  static void Describe(Fields<TimeUpPanel_Pavlune>& f) { f.Base<ContinueOfferPanel>(); }

 private:
  void Continue(GamePlay_Pavlune& play) override;
  void LogInit() override;
};

// Resumes the level unless a pop-up that paused it is still open under the one that closes (the pause panel under a
// time-up offer, say): the level then goes on when that one closes.
void ResumeUnlessPaused(const ui::UIPanel& closing);

// Sells a pack of one booster, for the game's coins or for watching an ad.
class InGameItemPurchasePanel_Pavlune : public CityPanel,
                                        public ui::IParameterReceiver<InGameItemInputParameter_Pavlune> {
 public:
  static void Describe(Fields<InGameItemPurchasePanel_Pavlune>& f);

  void InputParameter(InGameItemInputParameter_Pavlune parameter) override;
  void OnCloseButtonClicked() { CloseOnce(); }
  void OnNoThanksButtonClicked() { CloseOnce(); }
  Task<> OnBuyButtonClicked();
  Task<> OnRewardAdButtonClicked();
  void AddData(InGameItemType_Pavlune kind);
  void RefreshRewardButtonStatus();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> SetUI();

  Ref<Image> bannerImage;
  Ref<Image> panelBackgroundImage;
  Ref<Image> icon;
  Ref<Image> playButtonImage;
  Ref<Button> closeBtn;
  Ref<Button> buyButton;
  Ref<Button> rewardAdButton;
  Ref<Button> greyRewardButton;
  Ref<Text> countText;
  Ref<Text> costText;
  // From a tap on Buy until the spend is decided, or on Ad until the ad has ended, so that a second tap on either
  // button gets no second pack.
  bool getting = false;
  Ref<Text> titleText;
  Ref<Text> descriptionText;
  Ref<Image> adRewardIcon_1;
  Ref<Image> adRewardIcon_2;
  int _cost = 0;
  int _itemCount = 0;
  InGameItemType_Pavlune _inGameItemType = InGameItemType_Pavlune::Magnet;
  std::string iconName;
};

}  // namespace zembrel::pavlune
