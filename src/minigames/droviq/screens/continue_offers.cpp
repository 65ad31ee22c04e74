// The two offers made when a level is about to be lost: more time when the clock has run out, a cleared bar when
// the bar is full. Each offers a continue for coins and one for an ad, and a close that first shows, in one or two
// steps, what giving up costs.

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/lose_list.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/kit/offer_payment.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kSlideSeconds = 0.2f;

}  // namespace

// What the two offers share. A subclass says what its continue gives and how far its groups slide.
class ContinueOfferPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<ContinueOfferPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(rewardAdButton))
        .Add(FIELD(greyRewardButton))
        .Add(FIELD(closeBtn))
        .Add(FIELD(loseItemGroup1))
        .Add(FIELD(loseItemGroup2))
        .Add(FIELD(loseItemGroup3))
        .Add(FIELD(tipsText))
        .Add(FIELD(_loseItemGroup));
  }

 protected:
  // The coin continue's button and price.
  virtual Ref<Button> CoinButton() const = 0;
  virtual int Price() const = 0;
  virtual void FillLabels() = 0;
  // How far, in widths of a group's parent, a refused group slides out past where a line starts.
  virtual float SlideFactor() const = 0;
  // Whether the ad continue may be offered beyond the ad being ready.
  virtual Task<bool> MayShowAd() { co_return true; }
  // What each continue gives, and in which order it closes and resumes.
  virtual void ContinueForCoins() = 0;
  virtual void ContinueForAd() = 0;

  Task<> OnEnter(CancellationToken token) override {
    Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
    co_await Init();
    co_await ShowPanel();
    Screens::PopIn(&GetObject());
    Screens::PlaySfx("ui_levelfailed");
  }
  Task<> OnExit(CancellationToken token) override {
    co_await UIPanel::OnExit(token);
    Clear();
  }

  Task<> Init() {
    _gameDataManager = HoldService<GameDataManager_Droviq>();
    _gamePlayerManager = Service<Droviq_GamePlayerManager>();
    _iconDic = Screens::UiIcons();
    co_await RefreshRewardButtonStatus();
    _gameDataManager->PlayerData.rewardAdViewTime.Subscribe(this, [this] { return RefreshRewardButtonStatus(); });
    watches.Add(Screens::OnClickOnce(CoinButton(), [this] { return OnCoinButtonClicked(); }));
    watches.Add(Screens::OnClickOnce(rewardAdButton, [this] { return OnRewardAdButtonClicked(); }));
    watches.Add(Screens::OnClickOnce(closeBtn, [this] { return OnCloseButtonClicked(); }));
    tipsText->GetObject().SetActive(false);
    restPlace = loseItemGroup1->LocalPosition();
    FillLabels();
    _loseItemGroup.SetAllLoseItem(_iconDic, _gameDataManager.get()).Forget();
  }

  // A frame later, so that the labels and rows are laid out before the panel is first drawn.
  Task<> ShowPanel() {
    co_await NextFrame(ExitToken());
    GetObject().SetActive(true);
  }

  void Clear() { watches.Clear(); }

  // A new UTC day starts the day's count of ads again. The ad is offered while one is ready and fewer than three were
  // watched today.
  Task<> RefreshRewardButtonStatus() {
    PlayerData_Droviq& player = _gameDataManager->PlayerData;
    if (ScreenRules::IsEarlierUtcDay(player.latestRewardVideoDate, Screens::NowMillis())) {
      player.rewardAdViewTime.Set(0);
      _gameDataManager->AsyncSave().Forget();
    }
    const bool offered = Screens::CanShowInterstitial() &&
                         player.rewardAdViewTime.Get() < ScreenRules::kDailyRewardAds && co_await MayShowAd();
    rewardAdButton->GetObject().SetActive(offered);
    greyRewardButton->GetObject().SetActive(!offered);
  }

  Task<> OnCoinButtonClicked() {
    if (busy || closed) co_return;
    busy = true;
    const Ref<ContinueOfferPanel> self(this);
    const std::uint64_t visit = CurrentVisit();
    // Closed while the spend was decided, or the visit ended and takes the offer with it: nothing is taken.
    const OfferPayment payment =
        co_await PayForOffer(Price(), [self, visit] { return self && !self->closed && CurrentVisit() == visit; });
    if (!self) co_return;
    busy = false;
    if (payment == OfferPayment::Paid) ContinueForCoins();
  }

  // The offer stays open until the ad has run to its end, so an ad that gives nothing leaves the choice to the player.
  Task<> OnRewardAdButtonClicked() {
    if (busy || closed) co_return;
    busy = true;
    const Ref<ContinueOfferPanel> self(this);
    co_await NextFrame(ExitToken());
    const bool mayShow = Screens::CanShowInterstitial() && co_await MayShowAd();
    // The offer may have gone during the check, or the visit ended, which takes the ad with it.
    if (!self) co_return;
    auto* manager = ServiceIfAny<DroviqGameManager>();
    if (mayShow && manager) {
      // The offer may be gone by the time the ad ends.
      co_await manager->TryShowAd([self] {
        if (self && !self->closed) self->ContinueForAd();
      });
      if (!self) co_return;
    }
    busy = false;
  }

  Task<> OnCloseButtonClicked() {
    if (busy || closed) co_return;
    // Where a refused group goes, in widths of its parent: out past where a line starts.
    const float out = Screens::TowardsLineStart() * SlideFactor();
    if (step == 0) {
      tipsText->GetObject().SetActive(true);
      TweenLocalPosition(loseItemGroup1, restPlace + Vec3(out * loseItemGroup1->Parent()->Size().x, 0, 0),
                         kSlideSeconds);
      TweenLocalPosition(loseItemGroup2, restPlace, kSlideSeconds);
      step = 1;
      co_return;
    }
    if (step == 1) {
      busy = true;
      int streak = 0;
      {
        // A read that fails leaves the offer as it was, to be tapped again: the buttons wait for it only meanwhile.
        const Ref<ContinueOfferPanel> self(this);
        const Finally done([self] {
          if (self) self->busy = false;
        });
        streak = co_await social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
        if (!self) co_return;
      }
      if (streak > 0) {
        TweenLocalPosition(loseItemGroup2, restPlace + Vec3(out * loseItemGroup3->Parent()->Size().x, 0, 0),
                           kSlideSeconds);
        TweenLocalPosition(loseItemGroup3, restPlace, kSlideSeconds);
        step = 2;
        co_return;
      }
    }
    GiveUp();
  }

  void GiveUp() {
    Screens::CloseOnce(*this, closed);
    for (const Ref<Object>& group : {loseItemGroup1, loseItemGroup2, loseItemGroup3}) KillTweens(group);
    Screens::Publish(GameState::Failure);
  }

  Ref<Button> rewardAdButton, greyRewardButton, closeBtn;
  Ref<Object> loseItemGroup1, loseItemGroup2, loseItemGroup3;
  Ref<Text> tipsText;
  // Where the first group rests as the panel opens. The groups are pages of one size: each one read leaves from there
  // along a line, and the next one comes to rest there.
  Vec3 restPlace{0};
  LoseItemGroup _loseItemGroup;
  std::shared_ptr<GameDataManager_Droviq> _gameDataManager;
  Ref<Droviq_GamePlayerManager> _gamePlayerManager;
  std::map<std::string, Sprite> _iconDic;
  int step = 0;
  bool busy = false;
  bool closed = false;
  Subscriptions watches;
};

// The level's clock has run out: 60 s more for coins, or 15 s for an ad.
class TimeUpPanel : public ContinueOfferPanel {
 public:
  static void Describe(Fields<TimeUpPanel>& f) {
    f.Base<ContinueOfferPanel>()
        .Add(FIELD(cost))
        .Add(FIELD(keepPlayBtn))
        .Add(FIELD(addTimeText))
        .Add(FIELD(keepPlayingText));
  }

  static constexpr float kCoinSeconds = 60;
  static constexpr float kAdSeconds = 15;

 protected:
  Ref<Button> CoinButton() const override { return keepPlayBtn; }
  int Price() const override { return cost; }
  float SlideFactor() const override { return 1; }

  void FillLabels() override {
    addTimeText->SetText(Screens::GameTextBetween("+60", "timeAbbreviatedSeconds"));
    keepPlayingText->SetText(Screens::GameText("timeUpPopupKeepPlayingXCoin", {std::to_string(cost)}));
  }

  Task<bool> MayShowAd() override {
    const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
    co_return level >= _gameDataManager->GameData.ShowRewardLevel;
  }

  void ContinueForCoins() override {
    Screens::CloseOnce(*this, closed);
    _gamePlayerManager->AddExtraTime(kCoinSeconds);
    Screens::Publish(GameState::Resume);
    _gamePlayerManager->_countingDown = true;
  }

  void ContinueForAd() override {
    _gamePlayerManager->AddExtraTime(kAdSeconds);
    _gamePlayerManager->_countingDown = true;
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::Resume);
  }

 private:
  int cost = -1;
  Ref<Button> keepPlayBtn;
  Ref<Text> addTimeText, keepPlayingText;
};

// The bar is full: every item on it back onto the field, for coins or for an ad.
class OutOfSpacePanel : public ContinueOfferPanel {
 public:
  static void Describe(Fields<OutOfSpacePanel>& f) {
    f.Base<ContinueOfferPanel>().Add(FIELD(clearCost)).Add(FIELD(clearBarBtn)).Add(FIELD(clearText));
  }

 protected:
  Ref<Button> CoinButton() const override { return clearBarBtn; }
  int Price() const override { return clearCost; }
  float SlideFactor() const override { return 1.5f; }

  void FillLabels() override {
    clearText->SetText(Screens::GameText("collectorFullPopupClearXCoin", {std::to_string(clearCost)}));
  }

  void ContinueForCoins() override {
    _gamePlayerManager->ReturnAllItem();
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::Resume);
  }

  void ContinueForAd() override {
    _gamePlayerManager->ReturnAllItem();
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::Resume);
  }

 private:
  int clearCost = 0;
  Ref<Button> clearBarBtn;
  Ref<Text> clearText;
};

ZEMBREL_COMPONENT(TimeUpPanel);
ZEMBREL_COMPONENT(OutOfSpacePanel);

}  // namespace zembrel::minigames::droviq
