// The two pop-ups that sell boosters: a pack for the game's money, or one booster for an ad.

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/offers.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/kit/remote_writes.h"
#include "shell/ads/ad_manager.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr int kAdBreakMs = 2000;

DbRef StockOf(BoosterType type) {
  return type == BoosterType::Lightning ? PlayerDB_Droviq::lightningInv() : PlayerDB_Droviq::extraTimeInv();
}

DbRef StockOf(InGameItemType type) {
  switch (type) {
    case InGameItemType::Magnet: return PlayerDB_Droviq::magnetInv();
    case InGameItemType::Undo: return PlayerDB_Droviq::undoInv();
    case InGameItemType::Shuffle: return PlayerDB_Droviq::shuffleInv();
    case InGameItemType::Freeze: break;
  }
  return PlayerDB_Droviq::freezeTimeInv();
}

}  // namespace

// What the two pop-ups share: a pack of `Offer` for sale, paid from `Balance`, and one booster for an ad.
template <class Offer, class Kind>
class PurchasePanel : public PopupPanel, public ui::IParameterReceiver<Offer> {
 public:
  template <class Panel>
  static void DescribeOffer(Fields<Panel>& f) {
    f.template Base<UIPanel>()
        .Add(FIELD(closeBtn))
        .Add(FIELD(buyButton))
        .Add(FIELD(rewardAdButton))
        .Add(FIELD(greyRewardButton))
        .Add(FIELD(titleText))
        .Add(FIELD(costText))
        .Add(FIELD(countText))
        .Add(FIELD(adRewardIcon));
  }

  void InputParameter(Offer offer) override {
    type = offer.Type;
    _cost = offer.Cost;
    _itemCount = offer.ItemCount;
    costText->SetText(std::to_string(_cost));
    titleText->SetText(Title(offer.ItemName));
    countText->SetText("X" + std::to_string(_itemCount));
    PackIcon()->SetSprite(Screens::UiIcon(offer.IconName));
    adRewardIcon->SetSprite(Screens::UiIcon(offer.IconName));
  }

 protected:
  virtual std::string Title(const std::string& key) const = 0;
  virtual Ref<Image> PackIcon() const = 0;
  virtual social::Counter Balance() const = 0;

  void Init() override {
    closed = false;
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return CloseOnce(); }));
    clicks.Add(Screens::OnClickOnce(buyButton, [this] { return OnBuyButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(rewardAdButton, [this] { return OnRewardAdButtonClicked(); }));
  }

  void ShowAdButton(bool offered) {
    rewardAdButton->GetObject().SetActive(offered);
    greyRewardButton->GetObject().SetActive(!offered);
  }

  Task<> CloseOnce() {
    Screens::CloseOnce(*this, closed);
    return {};
  }

  // Nothing changes, and the pop-up stays, when the balance is short.
  Task<> OnBuyButtonClicked() {
    if (closed) co_return;
    const DbRef stock = StockOf(type);
    co_await SettleAsNumber(stock);
    // The pop-up may have gone during the read.
    if (closed) co_return;
    // The pack is queued with the spend, so that it is never paid for and lost.
    if (!co_await Progress().TrySpend(Balance(), _cost, {{stock, StockAddition(_itemCount)}})) co_return;
    co_await CloseOnce();
  }

  virtual Task<> OnRewardAdButtonClicked() = 0;

  Ref<Button> closeBtn, buyButton, rewardAdButton, greyRewardButton;
  Ref<Text> titleText, costText, countText;
  Ref<Image> adRewardIcon;
  int _cost = 0;
  int _itemCount = 0;
  Kind type{};
  bool closed = false;
};

// Sells a pack of a booster that is chosen before a level, for the social currency.
class BoosterPurchasePanel : public PurchasePanel<BoosterInputParameter, BoosterType> {
 public:
  static void Describe(Fields<BoosterPurchasePanel>& f) { DescribeOffer(f.Add(FIELD(itemIcon))); }

 protected:
  std::string Title(const std::string& key) const override { return Screens::HostText(key); }
  Ref<Image> PackIcon() const override { return itemIcon; }
  social::Counter Balance() const override { return social::Counter::Currency; }

  void Init() override {
    PurchasePanel::Init();
    ShowAdButton(Screens::CanShowInterstitial());
  }

  // The pop-up stays open in every case.
  Task<> OnRewardAdButtonClicked() override {
    co_await NextFrame(ExitToken());
    const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
    // The visit may have ended during the read.
    auto* data = ServiceIfAny<GameDataManager_Droviq>();
    auto* manager = ServiceIfAny<DroviqGameManager>();
    if (!data || !manager || level < data->GameData.ShowRewardLevel) co_return;
    const DbRef stock = StockOf(type);
    co_await manager->TryShowAd([stock] { AddToStock(stock, 1); });
  }

 private:
  Ref<Image> itemIcon;
};

ZEMBREL_COMPONENT(BoosterPurchasePanel);

// Sells a pack of an in-level booster for coins while the level runs on, or gives one for an ad.
class InGameItemPurchasePanel : public PurchasePanel<InGameItemInputParameter, InGameItemType> {
 public:
  static void Describe(Fields<InGameItemPurchasePanel>& f) {
    DescribeOffer(f.Add(FIELD(icon)).Add(FIELD(noThanksBtn)).Add(FIELD(noThanksText)));
  }

  void InputParameter(InGameItemInputParameter offer) override {
    PurchasePanel::InputParameter(offer);
    noThanksText->SetText(Screens::GameText("NoThanks"));
  }

 protected:
  std::string Title(const std::string& key) const override { return Screens::GameText(key); }
  Ref<Image> PackIcon() const override { return icon; }
  social::Counter Balance() const override { return social::Counter::GameCoins; }

  void Init() override {
    PurchasePanel::Init();
    _canvasGroup = Get<CanvasGroup>();
    RefreshRewardButtonStatus();
    Service<GameDataManager_Droviq>()->PlayerData.rewardAdViewTime.Subscribe(this,
                                                                             [this] { RefreshRewardButtonStatus(); });
    clicks.Add(Screens::OnClickOnce(noThanksBtn, [this] { return CloseOnce(); }));
    if (_canvasGroup) _canvasGroup->SetAlpha(1);
    Screens::Bus().Register(this, &InGameItemPurchasePanel::OnGameStateChanged);
  }

  void Clear() override {
    PurchasePanel::Clear();
    StopFollowingTheLevel();
  }
  // The game's exit takes the panel down without its exit.
  void OnDestroy() override { StopFollowingTheLevel(); }
  void StopFollowingTheLevel() {
    if (IEventBus* bus = ServiceIfAny<IEventBus>()) bus->Remove(this, &InGameItemPurchasePanel::OnGameStateChanged);
  }

  // The offer was for the level in play, which runs on under it: once that level has been left for the home, or is
  // played again from its start, the offer goes too, and stands over neither.
  void OnGameStateChanged(const OnGameStateChangedEvemt& event) {
    if (event.state == GameState::BackToHome || event.state == GameState::Restart) CloseOnce().Forget();
  }

  // A new UTC day starts the day's count of ads again. Either way the live button shows only while an ad is ready
  // and today's ads are not used up, as on the other offers of a level.
  void RefreshRewardButtonStatus() {
    auto* data = Service<GameDataManager_Droviq>();
    if (!data) return;
    PlayerData_Droviq& player = data->PlayerData;
    if (ScreenRules::IsEarlierUtcDay(player.latestRewardVideoDate, Screens::NowMillis())) {
      player.rewardAdViewTime.Set(0);
      data->AsyncSave().Forget();
    }
    ShowAdButton(Screens::CanShowInterstitial() && player.rewardAdViewTime.Get() < ScreenRules::kDailyRewardAds);
  }

  // The view is counted when the button is pressed, whether or not an ad is then shown.
  Task<> OnRewardAdButtonClicked() override {
    if (closed) co_return;
    auto* data = Service<GameDataManager_Droviq>();
    Screens::CountRewardView(data->PlayerData, Screens::NowMillis());
    data->AsyncSave().Forget();
    Screens::Stack()->PushAsync<bool>("AdBreakPanel", false, false).Forget();
    const DbRef stock = StockOf(type);
    co_await DelayMs(kAdBreakMs);
    co_await CloseOnce();
    co_await NextFrame();
    shell::AdManager* ads = Screens::Ads();
    if (!ads || !ads->CanShowInterstitialAd()) co_return;
    if (co_await ads->ShowInterstitialAd(true)) AddToStock(stock, 1);
  }

 private:
  Ref<Image> icon;
  Ref<Button> noThanksBtn;
  Ref<Text> noThanksText;
  Ref<CanvasGroup> _canvasGroup;
};

ZEMBREL_COMPONENT(InGameItemPurchasePanel);

}  // namespace zembrel::minigames::droviq
