// The host's lives, as the game shows them: how many, the time to the next, and ways to fill them up to the most.

#include <limits>
#include <memory>

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/droviq/timer.h"
#include "social/backend/lives_bank.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

// The most that the lives fill up to, as the life clock gives them back.
int MostLives() {
  const Timer* timer = ServiceIfAny<Timer>();
  return timer ? timer->LifeLimits().mostLives : LifeClock::kMostLives;
}

// The lives missing to the most, also beside a damaged count far below zero.
int RoomFor(int lives) { return ClampToInt(std::int64_t{MostLives()} - lives); }

}  // namespace

// For a player who has run out of lives at a level: a refill or the clan's lives bank restarts the level, and
// closing goes home.
class OutOfLivesPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<OutOfLivesPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(cost))
        .Add(FIELD(closeBtn))
        .Add(FIELD(refillBtn))
        .Add(FIELD(bankLiveBtn))
        .Add(FIELD(rewardAdButton))
        .Add(FIELD(greyRewardButton))
        .Add(FIELD(refillText))
        .Add(FIELD(bankLifeText))
        .Add(FIELD(countDownText))
        .Add(FIELD(lifeText));
  }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
    co_await Init();
    Screens::PopIn(&GetObject());
  }
  Task<> OnExit(CancellationToken token) override {
    co_await UIPanel::OnExit(token);
    Clear();
  }

  void OnFixedStep() override {
    if (const Timer* timer = Service<Timer>()) {
      // A period that the service sets to an hour or more shows its hours too.
      countDownText->SetText(DroviqExtensions::CountDownText(timer->LifeRecoveryCountDown));
      // Lives come back only when something counts down to the next one.
      countDownText->GetObject().Parent()->SetActive(timer->LifeRecoveryCountDown > 0);
    }
  }

  virtual Task<> Init() {
    closed = false;
    _gameDataManager = HoldService<GameDataManager_Droviq>();
    refillText->SetText(Screens::HostText("LifeBankRefillXCoin", {std::to_string(cost)}));
    co_await RefreshRewardButtonStatus();
    _gameDataManager->PlayerData.rewardAdViewTime.Subscribe(this, [this] { return RefreshRewardButtonStatus(); });
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return OnCloseButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(bankLiveBtn, [this] { return OnBankLifeButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(refillBtn, [this] { return OnRefillButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(rewardAdButton, [this] { return OnRewardAdButtonClicked(); }));
    Progress().Watch(social::Counter::Lives).Subscribe(this, [this](int lives) { return ShowLives(lives); });
  }

  // A new UTC day starts the day's count of ads again.
  virtual Task<> RefreshRewardButtonStatus() {
    PlayerData_Droviq& player = _gameDataManager->PlayerData;
    if (ScreenRules::IsEarlierUtcDay(player.latestRewardVideoDate, Screens::NowMillis())) {
      player.rewardAdViewTime.Set(0);
      _gameDataManager->AsyncSave().Forget();
    }
    ShowAdButton();
    return {};
  }

  // The ad shows while one is ready, today's are not used up and a life is missing, as the refill does.
  void ShowAdButton() {
    const bool offered = Screens::CanShowInterstitial() && livesMissing &&
                         _gameDataManager->PlayerData.rewardAdViewTime.Get() < ScreenRules::kDailyRewardAds;
    rewardAdButton->GetObject().SetActive(offered);
    greyRewardButton->GetObject().SetActive(!offered);
  }

  void Clear() { clicks.Clear(); }

  // An ad that runs to its end gives one life, and counts among the day's three. The pop-up, and the game with it,
  // may be gone by the time the ad ends; the life is given all the same, unless the lives have filled up meanwhile.
  virtual Task<> OnRewardAdButtonClicked() {
    if (closed || !livesMissing) co_return;
    const std::int64_t now = Screens::NowMillis();
    co_await Service<DroviqGameManager>()->TryShowAd([now] { GiveALife(now).Forget(); });
  }
  // The life goes into the service's queue, which the client stores on the disk before this device shows it, in one
  // write with the moment of the ad; the day's count follows it into the record only once it shows. A game killed
  // before the record reaches the disk finds the ad beside its life at the next visit and counts it there, so a kill
  // between the two neither costs the ad's life nor gives a fourth ad that day, as either order of two writes would. A
  // life that does not reach the queue within the network's timeout (the player's level beside it still unread) is
  // counted when it does, at a visit.
  static Task<> GiveALife(std::int64_t watchedAt) {
    // An addition as any other, which lowers no lives that a bank has filled past the most meanwhile.
    if (co_await Progress().Read(social::Counter::Lives) < MostLives()) {
      // The ad is this device's: noted on the disk before its life goes, so that a visit counts this device's ad that
      // it finds beside the lives, and not another device's, which that device counts.
      if (auto* data = ServiceIfAny<GameDataManager_Droviq>()) {
        data->PlayerData.lifeAdWatched = watchedAt;
        data->AsyncSave().Forget();
        co_await Shared<DataFolder>().IdleAsync();
      }
      Progress().AddUpTo(social::Counter::Lives, 1, std::numeric_limits<int>::max(),
                         {{PlayerDB_Droviq::lastLifeAdTime(), watchedAt}});
      if (!co_await LifeAdQueued(watchedAt)) co_return;
      if (auto* data = ServiceIfAny<GameDataManager_Droviq>()) {
        if (Screens::CountLifeAd(data->PlayerData, watchedAt, Screens::NowMillis())) data->AsyncSave().Forget();
      }
      co_return;
    }
    // No life, so no moment beside the lives: the view alone is counted, and a visit finds nothing to count again.
    if (auto* data = ServiceIfAny<GameDataManager_Droviq>()) {
      Screens::CountRewardView(data->PlayerData, watchedAt);
      data->AsyncSave().Forget();
    }
  }
  // Waits, at most the network's timeout, until this device shows this ad's own moment beside the lives; an earlier
  // ad's, shown until then, stands later where the device's clock has been set back since.
  static Task<bool> LifeAdQueued(std::int64_t watchedAt) {
    const Ref<social::Container> root = social::Container::Instance();
    if (!root) co_return false;
    const auto seen = std::make_shared<bool>(false);
    co_await WaitAtMost(
        [watchedAt, seen](CancellationToken token) { return WaitForLifeAd(watchedAt, seen, std::move(token)); },
        root->NetworkTimeout(), root->DestroyToken());
    if (!*seen) LogWarning("The life of an ad has not reached the queue yet; its view counts at a later visit");
    co_return *seen;
  }
  static Task<> WaitForLifeAd(std::int64_t watchedAt, std::shared_ptr<bool> seen, CancellationToken token) {
    co_await Where(social::OnLongValueChangedAsObservable(PlayerDB_Droviq::lastLifeAdTime()), [watchedAt](
                                                                                                  std::int64_t stored) {
      return stored == watchedAt;
    }).Next(std::move(token));
    *seen = true;
  }

  virtual void OnUseLiveBankItemsSuccess() {
    Screens::CloseOnce(*this, closed);
    RestartTheLevel();
  }
  // The visit may have ended while the lives were decided, and taken its level with it.
  static void RestartTheLevel() {
    if (auto* player = ServiceIfAny<Droviq_GamePlayerManager>()) player->RestartGame();
  }

  virtual Task<> OnCloseButtonClicked() {
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::BackToHome);
    return {};
  }

  // A pop-up closed, or a visit ended, while the lives were read takes nothing from the bank.
  Task<> OnBankLifeButtonClicked() {
    if (closed || deciding) co_return;
    const Ref<OutOfLivesPanel> self(this);
    deciding = true;
    const Finally decided([self] {
      if (self) self->deciding = false;
    });
    const int lives = co_await Progress().Read(social::Counter::Lives);
    if (!self || self->closed) co_return;
    social::User::UseLivesBankItemsAsync(RoomFor(lives)).Forget();
    OnUseLiveBankItemsSuccess();
  }

  // The lives are raised to full, which no other device's refill can push past and which lowers none that the service
  // holds past it (given meanwhile on another device), and queued with the price. Full lives are not sold again. A
  // refill paid for is the player's whatever happens meanwhile, but the level starts again only from a pop-up still
  // open: one closed while the spend was decided has gone home, and a visit that ended has no level.
  Task<> OnRefillButtonClicked() {
    if (closed || deciding) co_return;
    const Ref<OutOfLivesPanel> self(this);
    deciding = true;
    const Finally decided([self] {
      if (self) self->deciding = false;
    });
    if (co_await Progress().Read(social::Counter::Lives) >= MostLives()) co_return;
    if (!self || self->closed) co_return;
    if (!co_await Progress().TrySpend(social::Counter::Currency, cost,
                                      {{social::User::Lives(), realtime::Value::Raise(MostLives())}})) {
      co_return;
    }
    if (!self || self->closed) co_return;
    AfterRefill();
    Screens::CloseOnce(*this, closed);
  }
  virtual void AfterRefill() { RestartTheLevel(); }

  bool closed = false;
  // The refill and the bank each fill the lives up: while one of them is being decided the other's taps are ignored,
  // so that the player neither pays for lives the bank has just given nor has the bank's set over by a refill.
  bool deciding = false;
  // As the panel last heard of the lives.
  bool livesMissing = false;

 private:
  Task<> ShowLives(int lives) {
    lifeText->SetText(std::to_string(lives));
    const int room = std::max(RoomFor(lives), 0);
    refillBtn->SetInteractable(room > 0);
    livesMissing = room > 0;
    ShowAdButton();
    const int bank = co_await social::GetIntValueAsync(social::User::LivesBankCnt());
    const bool offered = bank > 0 && room > 0;
    bankLiveBtn->GetObject().SetActive(offered);
    if (offered) bankLifeText->SetText(std::to_string(std::min(room, bank)));
  }

  int cost = 0;
  Ref<Button> closeBtn, refillBtn, bankLiveBtn, rewardAdButton, greyRewardButton;
  Ref<Text> refillText, bankLifeText, countDownText, lifeText;
  // Held for as long as the panel, whose refresh may run on after the visit has let its services go.
  std::shared_ptr<GameDataManager_Droviq> _gameDataManager;
  Subscriptions clicks;
};

ZEMBREL_COMPONENT(OutOfLivesPanel);

// The same lives from the home screen: the bank and close only close it, and nothing restarts.
class GetMoreLivesPanel : public OutOfLivesPanel {
 public:
  static void Describe(Fields<GetMoreLivesPanel>& f) { f.Base<OutOfLivesPanel>(); }

 protected:
  void OnUseLiveBankItemsSuccess() override { Screens::CloseOnce(*this, closed); }
  // Opened from the home screen, where no level runs that could start again.
  void AfterRefill() override {}
  Task<> OnCloseButtonClicked() override {
    Screens::CloseOnce(*this, closed);
    return {};
  }
};

ZEMBREL_COMPONENT(GetMoreLivesPanel);

}  // namespace zembrel::minigames::droviq
