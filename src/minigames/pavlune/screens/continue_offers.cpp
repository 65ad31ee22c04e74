#include "minigames/pavlune/screens/continue_offers.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/quote_helper.h"

#include <fmt/format.h>

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/field_types.h"
#include "minigames/kit/offer_payment.h"
#include "minigames/pavlune/player_data.h"
#include "services/localization/localization.h"
#include "shell/ads/ad_manager.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/ui/core/call_wrappers.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(LoseItem_Pavlune);
ZEMBREL_COMPONENT(OutOfSlotsPanel_Pavlune);
ZEMBREL_COMPONENT(TimeUpPanel_Pavlune);
ZEMBREL_COMPONENT(InGameItemPurchasePanel_Pavlune);

namespace {

// Pop-ups that stop the level while they are open.
constexpr std::string_view kPausingPanels[] = {"PausePanel_Pavlune", "OutOfSlotsPanel_Pavlune", "TimeUpPanel_Pavlune"};

Sprite UIIcon(const std::string& name) {
  const auto* sprites = Service<SpriteCenter_Pavlune>();
  return sprites ? sprites->UIIcon(name) : Sprite();
}

// "Compass" for Compass, as the pack's log names it.
std::string_view KindName(InGameItemType_Pavlune kind) {
  const std::vector<std::string_view> names = SplitWords(EnumNames(kind));
  const auto index = static_cast<std::size_t>(kind);
  return index < names.size() ? names[index] : std::string_view("?");
}

// For a log after the service has answered, when the visit may have ended.
int CachedCoins() {
  const auto* cache = Service<PlayerDBCache_Pavlune>();
  return cache ? cache->coin : 0;
}

}  // namespace

void LoseItem_Pavlune::Init(Sprite sprite, int count) {
  if (const Ref<Image> icon = Get<Image>()) icon->SetSprite(sprite);
  if (const Ref<Text> countText = GetObject().GetInChildren<Text>(Inactive::Include)) {
    countText->SetText("x" + std::to_string(count));
  }
}

void ResumeUnlessPaused(const ui::UIPanel& closing) {
  for (const std::string_view name : kPausingPanels) {
    if (CityStackHolds(name, &closing)) return;
  }
  CityPlay().Resume();
}

void ContinueOfferPanel::Describe(Fields<ContinueOfferPanel>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(loseItemTemplate))
      .Add(FIELD(loseItemContainer))
      .Add(FIELD(backgroundImage))
      .Add(FIELD(mainButtonImage))
      .Add(FIELD(detailImage))
      .Add(FIELD(closeButton))
      .Add(FIELD(clearBarButton))
      .Add(FIELD(clearBarText))
      .Add(FIELD(descriptionText))
      .Add(FIELD(reviveCostCoins));
}

Task<> ContinueOfferPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  LogInit();
  MoveUnderCityCanvas(GetObject());
  const PopupTheme theme = ThemeFor(_gamePlayDifficulty);
  if (descriptionText && theme.description) descriptionText->SetColor(*theme.description);
  SetThemedSprite(backgroundImage, "Qzv_OutOfSlotsPanel_Background_", theme.name);
  SetThemedSprite(mainButtonImage, "Qzv_OutOfSlotsPanel_AddButton_", theme.name);
  SetThemedSprite(detailImage, "Qzv_OutOfSlotsPanel_Detail_", theme.name);
  OnClick(closeButton, bindings, [this] { OnCloseButtonClicked(); });
  // Guarded, so that a second tap while the first is under way does not pay twice.
  social::AddOnClickAsyncListener(clearBarButton, [this] { return OnMainButtonClicked(); });
  if (clearBarText) clearBarText->SetText(CityText("collectorFullPopupClearXCoin", {std::to_string(reviveCostCoins)}));
  GenerateLoseItem();
  PlayCitySound("ui_levelfailed");
  PopIn(GetObject());
  co_return;
}

void ContinueOfferPanel::GenerateLoseItem() {
  if (!loseItemTemplate || !loseItemContainer) return;
  const GamePlay_Pavlune& play = CityPlay();
  const auto add = [&](const std::string& icon, int count) {
    const Ref<Object> row = loseItemTemplate->GetObject().Clone(loseItemContainer);
    row->Get<LoseItem_Pavlune>()->Init(UIIcon(icon), count);
    row->SetActive(true);
  };
  add("Qzv_Star", LoseRowStars(play.remainTime.Get(), play.levelTime));
  if (play.eventItemCount > 0) add("Qzv_EventItem", play.eventItemCount);
}

Task<> ContinueOfferPanel::OnMainButtonClicked() {
  if (IsClosing()) co_return;
  const Ref<ContinueOfferPanel> self(this);
  // Each visit has a registry of its own, which goes when the visit ends.
  const Ref<Pavlune_QuoteHelper> visit(Pavlune_QuoteHelper::Existing());
  const int price = reviveCostCoins;
  // Closed while the spend was decided, covered by another offer (time ran out meanwhile), or the visit ended and takes
  // the offer with it: nothing is taken. A covered offer stays whole, to be taken or declined once it is on top again.
  const minigames::OfferPayment payment = co_await minigames::PayForOffer(price, [self, visit] {
    return self && !self->IsClosing() && self->UiStack() && self->UiStack()->TopPanel().Get() == self.Get() && visit &&
           Pavlune_QuoteHelper::Existing() == visit.Get();
  });
  if (payment == minigames::OfferPayment::TooFew) {
    Log(LogLevel::Error, fmt::format("{} coins are too few for a continue of {}", CachedCoins(), price));
  }
  if (payment != minigames::OfferPayment::Paid) co_return;
  GamePlay_Pavlune& play = CityPlay();
  Continue(play);
  CloseOnce();
  ResumeUnlessPaused(*this);
}

void ContinueOfferPanel::OnCloseButtonClicked() {
  if (IsClosing()) return;
  CloseOnce();
  if (const Ref<ui::UIStack> stack = CityStack()) stack->PushAsync("FailedPanel_Pavlune", false).Forget();
}

Task<> ContinueOfferPanel::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  bindings.Clear();
  co_return;
}

void OutOfSlotsPanel_Pavlune::Continue(GamePlay_Pavlune& play) { play.UndoAllItems(); }

void TimeUpPanel_Pavlune::Continue(GamePlay_Pavlune& play) { play.ExtraTime(GamePlay_Pavlune::kExtraTimeSeconds); }

void TimeUpPanel_Pavlune::LogInit() { Log(LogLevel::Error, "TimeUpPanel_Pavlune Init"); }

void InGameItemPurchasePanel_Pavlune::Describe(Fields<InGameItemPurchasePanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(bannerImage))
      .Add(FIELD(panelBackgroundImage))
      .Add(FIELD(icon))
      .Add(FIELD(playButtonImage))
      .Add(FIELD(closeBtn))
      .Add(FIELD(buyButton))
      .Add(FIELD(rewardAdButton))
      .Add(FIELD(greyRewardButton))
      .Add(FIELD(countText))
      .Add(FIELD(costText))
      .Add(FIELD(titleText))
      .Add(FIELD(descriptionText))
      .Add(FIELD(adRewardIcon_1))
      .Add(FIELD(adRewardIcon_2))
      .Method("OnNoThanksButtonClicked", &InGameItemPurchasePanel_Pavlune::OnNoThanksButtonClicked);
}

void InGameItemPurchasePanel_Pavlune::InputParameter(InGameItemInputParameter_Pavlune parameter) {
  Log(LogLevel::Info, fmt::format("Cost: {}", parameter.Cost));
  Log(LogLevel::Info, fmt::format("IconName: {}", parameter.IconName));
  Log(LogLevel::Info, fmt::format("ItemCount: {}", parameter.ItemCount));
  Log(LogLevel::Info, fmt::format("ItemName: {}", parameter.ItemName));
  _inGameItemType = parameter.Type;
  _cost = parameter.Cost;
  _itemCount = parameter.ItemCount;
  iconName = parameter.IconName;
  if (costText) costText->SetText(std::to_string(_cost));
  if (titleText) titleText->SetText(CityText(parameter.ItemName));
  if (countText) countText->SetText("x" + std::to_string(_itemCount));
  for (const Ref<Image>& picture : {icon, adRewardIcon_1, adRewardIcon_2}) {
    if (picture) picture->SetSprite(UIIcon(iconName));
  }
}

Task<> InGameItemPurchasePanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  co_await SetUI();
  RefreshRewardButtonStatus();
  OnClick(closeBtn, bindings, [this] { OnCloseButtonClicked(); });
  social::AddOnClickAsyncListener(buyButton, [this] { return OnBuyButtonClicked(); });
  social::AddOnClickAsyncListener(rewardAdButton, [this] { return OnRewardAdButtonClicked(); });
  // Played on the music channel, as the pop-up always has.
  const auto* sounds = Service<AudioCenter_Pavlune>();
  if (auto* audio = FindShared<shell::IAudioManager>(); sounds && audio) {
    const auto& clips = sounds->GetAudioClipDic();
    if (const auto clip = clips.find("IntoGame"); clip != clips.end()) audio->PlayBgm(clip->second);
  }
  MoveUnderCityCanvas(GetObject());
  PopIn(GetObject());
}

Task<> InGameItemPurchasePanel_Pavlune::SetUI() {
  GamePlay_Pavlune& play = CityPlay();
  // The level played, or chosen and about to be, is the one the play holds: the pop-up opens without waiting on the
  // service, which may hold its answer for as long as the link hangs.
  Ref<Object> level = play.PreloadedLevel();
  if (!level) level = co_await play.LoadLevel();
  if (!level) {
    Log(LogLevel::Error, "没有找到 要加载的关卡");
    co_return;
  }
  Log(LogLevel::Info, "l: " + level->Name());
  const Ref<LevelSettings> settings = level->Get<LevelSettings>();
  const E_GamePlayDifficulty difficulty =
      GetGamePlayDifficulty(settings ? settings->GetDifficulty() : Difficulty::Normal);
  ApplyResultTheme(difficulty, descriptionText, titleText, bannerImage, panelBackgroundImage, nullptr, playButtonImage);
}

void InGameItemPurchasePanel_Pavlune::RefreshRewardButtonStatus() {
  const auto* ads = FindShared<shell::AdManager>();
  const bool ready = ads && ads->CanShowInterstitialAd();
  if (rewardAdButton) rewardAdButton->GetObject().SetActive(ready);
  if (greyRewardButton) greyRewardButton->GetObject().SetActive(!ready);
}

Task<> InGameItemPurchasePanel_Pavlune::OnBuyButtonClicked() {
  if (getting || IsClosing()) co_return;
  getting = true;
  const Finally decided([this] { getting = false; });
  const social::DbRef stock = StockOf(_inGameItemType);
  co_await minigames::SettleAsNumber(stock);
  // The pop-up may have gone during the read.
  if (IsClosing()) co_return;
  // The pack is queued with the spend, so that it is never paid for and lost.
  if (!co_await Progress().TrySpend(social::Counter::GameCoins, _cost,
                                    {{stock, minigames::StockAddition(_itemCount)}})) {
    Log(LogLevel::Error, fmt::format("{} coins are too few for a pack of {}", CachedCoins(), _cost));
    co_return;
  }
  Log(LogLevel::Info, fmt::format("_inGameItemType: {} _itemCount: {}", KindName(_inGameItemType), _itemCount));
  // The level runs on under the pop-up, so time up may have opened over it while the purse decided.
  co_await CloseOnceOnTop();
}

Task<> InGameItemPurchasePanel_Pavlune::OnRewardAdButtonClicked() {
  auto* ads = FindShared<shell::AdManager>();
  if (getting || IsClosing() || !ads || !ads->CanShowInterstitialAd()) co_return;
  getting = true;
  const Finally ended([this] { getting = false; });
  if (!co_await ads->ShowInterstitialAd(true) || IsClosing()) co_return;
  AddData(_inGameItemType);
  // As after a purchase: time up may have opened over the pop-up during the ad.
  co_await CloseOnceOnTop();
}

void InGameItemPurchasePanel_Pavlune::AddData(InGameItemType_Pavlune kind) {
  minigames::AddToStock(StockOf(kind), _itemCount);
}

Task<> InGameItemPurchasePanel_Pavlune::OnExit(CancellationToken token) {
  co_await UIPanel::OnExit(std::move(token));
  bindings.Clear();
}

}  // namespace zembrel::pavlune
