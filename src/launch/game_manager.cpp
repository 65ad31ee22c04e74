#include "launch/game_manager.h"

#include <array>
#include <bitset>
#include <memory>
#include <optional>

#include "boot/game_manager.h"
#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/host/application.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"
#include "launch/backend_manager.h"
#include "launch/loading_panel.h"
#include "launch/service_data_locator_helper.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_start.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/shape_catalogue.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "screens/games/cross_promote_config.h"
#include "screens/games/cross_promote_page.h"
#include "services/analytics_manager.h"
#include "services/assets/asset_bundle_manager.h"
#include "services/minigames/mini_game_manager.h"
#include "services/roads/boot_startup.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/cloud/cloud_sync.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "shell/localization/localization_manager.h"
#include "shell/panel_factories.h"
#include "shell/random_name.h"
#include "shell/remote_config_so.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/game/boards/leaderboard_preload_manager.h"
#include "social/game/chat/player_db_cache.h"
#include "social/game/stats_bridge.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::launch {
namespace {

using shell::GameConfigDao;

constexpr int kTargetFrameRate = 60;
constexpr int kSocialLevel = 10;
constexpr float kFullBarSeconds = 0.5f;
constexpr float kHomeSettleSeconds = 1;
constexpr float kSaveFailedSeconds = 4;

std::string FailureMessage() {
  const bool hasTexts = static_cast<bool>(services::Localization::Instance().Dictionary());
  return hasTexts ? services::Tr("startupFailed") : "The game could not start. Please close it and try again.";
}

// Under the boot the loading screen offers to try again.
std::string FailureMessageWithRetry() {
  const bool hasTexts = static_cast<bool>(services::Localization::Instance().Dictionary());
  return hasTexts ? services::Tr("gamesStartFailed") : "The game could not start. Please try again.";
}

// Where a toast is seen now: on the host's main stack (an empty parent), or, while a mini-game has the screen, on its
// front stack (`UIStack::Front`), as the host's are hidden meanwhile. Nowhere while there are no texts or screens yet,
// while the loading cover hides the screen as it passes between the host and a game, or while a game has the screen
// and no panel yet.
std::optional<Ref<Object>> WhereToastsAreSeen() {
  const bool hasTexts = static_cast<bool>(services::Localization::Instance().Dictionary());
  if (!hasTexts || !social::Container::Instance()) return std::nullopt;
  const auto* games = FindShared<services::MiniGameManager>();
  if (!games) return Ref<Object>();
  if (games->miniGameLoadingCanvas && games->miniGameLoadingCanvas->IsActive()) return std::nullopt;
  if (!games->mainCanvas || games->mainCanvas->IsActive()) return Ref<Object>();
  const Ref<ui::UIStack> front = ui::UIStack::Front();
  if (!front) return std::nullopt;
  return Ref<Object>(&front->GetObject());
}

// The player's files that keep progress: the record, the stored settings (which hold the mini-games' own records) and
// the older build's state. One toast says that saving fails, as the first of them is refused while the others are
// written, so a full disk, which refuses them one after another, is told once; it is shown as soon as it can be seen
// (see `WhereToastsAreSeen`), unless all of them have been written by then. The game goes on, and saves all of each
// file once the disk takes it.
struct Refusals {
  std::bitset<3> files;
  bool told = false;
  // Counts the times that all of them were written again, which ends a refusal's wait to be told.
  int ended = 0;
};

// Whether a toast shown on `parent` is still where toasts are seen: on the host's screen, or on the game's front stack,
// which a game's own loading screen holds before its home opens on a stack in front of it.
bool StillSeen(const Ref<Object>& parent, const std::optional<Ref<Object>>& front) {
  return front && front->WasSet() == parent.WasSet() && front->Get() == parent.Get();
}

// A toast shown as the screen passes to a game or back would be hidden with the screen that it was on: it is shown
// again, for its whole time, once the other screen can be seen.
Task<> TellOnceSeen(std::shared_ptr<Refusals> refused, CancellationToken token) {
  const int episode = refused->ended;
  std::optional<Ref<Object>> parent;
  const auto seen = [&] { return refused->ended != episode || (parent = WhereToastsAreSeen()).has_value(); };
  double shownAt = 0;
  do {
    if (!seen()) co_await WaitUntil(seen, token);
    if (refused->ended != episode) co_return;
    social::Prompt().ShowMsg(services::Tr("saveFailed"), kSaveFailedSeconds, *parent);
    shownAt = Time::UnscaledSeconds();
    const Ref<Object> shownOn = *parent;
    co_await WaitUntil(
        [&] {
          const std::optional<Ref<Object>> front = WhereToastsAreSeen();
          return Time::UnscaledSeconds() - shownAt > kSaveFailedSeconds || !StillSeen(shownOn, front);
        },
        token);
  } while (Time::UnscaledSeconds() - shownAt <= kSaveFailedSeconds);
}

void TellOfRefusedSaves(GameManager* owner) {
  const auto refused = std::make_shared<Refusals>();
  const auto follow = [&](const Property<bool>& failing, std::size_t file) {
    failing.Subscribe(owner, [refused, file, token = owner->DestroyToken()](bool now) {
      refused->files.set(file, now);
      if (refused->files.none() && std::exchange(refused->told, false)) ++refused->ended;
      if (now && !std::exchange(refused->told, true)) TellOnceSeen(refused, token).Forget();
    });
  };
  follow(Provided<GameConfigDao>().IsSaveFailing(), 0);
  follow(Shared<StoredSettings>().IsSaveFailing(), 1);
  follow(older::AttrGameGlobal::IsSaveFailing(), 2);
}

// Fills the older build's native-ad slot with a sister game of the other-games page, counted in the file's order.
void PromoteSisterGame(Object& row, int sisterGame) {
  const Ref<screens::CrossPromoteListItem> item = row.Get<screens::CrossPromoteListItem>();
  const screens::CrossPromoteConfigManager* sisters = FindShared<screens::CrossPromoteConfigManager>();
  if (!item || !sisters) return;
  const screens::CrossPromoteConfig& games = sisters->Config();
  const std::array<const screens::CrossPromoteData*, older::NativeADCrossPromoteSwitcher::kSisterGames> inOrder = {
      &games.Tarnwick, &games.Droviq, &games.Marzipo};
  item->Init(*inOrder.at(static_cast<size_t>(sisterGame)));
}

Task<> MergeAndSave() {
  co_await shell::RaiseCountersFromCache();
  co_await shell::SetCloudDataSync(social::RaiseProgressFieldAsync);
  Provided<GameConfigDao>().Save();
}

// Both builds' counters, each the larger of the two, and each day's wins the larger count.
void RaiseToTheLarger(int& into, int other) { into = std::max(into, other); }
void RaiseDays(std::vector<int>& into, const std::vector<int>& other) {
  if (into.size() < other.size()) into.resize(other.size());
  for (std::size_t day = 0; day < other.size(); ++day) RaiseToTheLarger(into[day], other[day]);
}

// The older build's best, gems and wins, raised to the record's, and its first day taken back to the record's. A player
// whose older file was lost to damage, and whose best comes back so, has played a classic game: the tutorial, which
// ends in one, is done, and the file says so. A tutorial already under way (on the start screen of its own, before the
// service answered) is played to its end.
void RaiseOlderRecords(const shell::SaveRecord& record) {
  older::AttrGameGlobal& state = older::State();
  RaiseToTheLarger(state.classicBestScore, record.classicBestScore);
  RaiseToTheLarger(state.gemCollectCount, record.gemCollectCount);
  RaiseDays(*state.completes, record.completes);
  state.completes->resize(older::kDaysInCompletes);
  // The calendar opens from the earliest first day that either knows: a file begun afresh, on another device of the
  // account or after the first was lost, would keep the days won before it closed.
  if (record.timeStampStartGame > 0 && record.timeStampStartGame < state.timestampStartGame.Val()) {
    state.timestampStartGame = record.timeStampStartGame;
  }
  // The count of classic games that the Home rule asks for, which the record keeps beside the file.
  if (state.savedStateLost) RaiseToTheLarger(state.classicPlayCount, record.classicPlayCount);
  if (state.savedStateLost && state.firstPlay && !state.gameRunning && state.classicBestScore > 0) {
    state.firstPlay = false;
    state.Save();
  }
}

// The other way, the record takes the older build's first day where it is earlier: a record made again from the
// account's days of login begins after the days that the older build was played before they counted.
void TakeOlderFirstDay(shell::SaveRecord& record) {
  const std::int64_t olderDay = older::State().timestampStartGame.Val();
  if (olderDay > 0 && record.timeStampStartGame > 0 && olderDay < record.timeStampStartGame) {
    record.timeStampStartGame = olderDay;
  }
}

// From the start's merge on, each save of the older build's state takes its best and its count of classic games into
// the record, and the best to the cloud, at once rather than at the next start's merge: damage to the older file
// before then loses neither.
void KeepOlderRecordsBeside() {
  older::AttrGameGlobal::OnSave() = [](const older::AttrGameGlobal& state) {
    auto* record = FindShared<GameConfigDao>();
    if (!record) return;
    const int best = state.classicBestScore.Val();
    const int played = state.classicPlayCount.Val();
    if (best <= record->classicBestScore && played <= record->classicPlayCount) return;
    const bool newBest = best > record->classicBestScore;
    RaiseToTheLarger(record->classicBestScore, best);
    RaiseToTheLarger(record->classicPlayCount, played);
    record->Save();
    if (newBest && !social::User::Id().empty()) Provided<social::IProgress>().Raise(social::Peak::BestScore, best);
  };
}

// The boot road plays the older build's screens on its own records. The one merge of a start takes those records in
// and gives the merged values back, so that neither build's best, gems or wins fall behind the cloud's or each
// other's; a game played meanwhile keeps what it has gained. The two builds meet before the cloud answers, which may
// be much later.
Task<> MergeAndSaveWithOlderRecords() {
  older::LoadLaunchRecords();
  auto& record = Provided<GameConfigDao>();
  record.TurnYearIfDue();
  // The record counts this year's wins; the older calendar may still show another year's, as in a run past New Year.
  older::State().TurnCompletesTo(DateTime::Utc(Time::Now()).ToLocalTime().Year());
  RaiseToTheLarger(record.classicBestScore, older::State().classicBestScore);
  RaiseToTheLarger(record.classicPlayCount, older::State().classicPlayCount);
  RaiseToTheLarger(record.gemCollectCount, older::State().gemCollectCount);
  RaiseDays(record.completes, *older::State().completes);
  TakeOlderFirstDay(record);
  RaiseOlderRecords(record);
  KeepOlderRecordsBeside();
  co_await MergeAndSave();
  TakeOlderFirstDay(record);
  RaiseOlderRecords(record);
}

// A cloud value that rises later raises the older build's counter too.
void RaiseOlderRecordsWithTheCloud(Subscriptions& watches) {
  watches.Add(social::OnIntValueChangedAsObservable(shell::PlayerDB::BestScore()).Subscribe([](int best) {
    RaiseToTheLarger(older::State().classicBestScore, shell::LimitCount(best));
  }));
  watches.Add(social::OnIntValueChangedAsObservable(shell::PlayerDB::Gem()).Subscribe([](int gems) {
    RaiseToTheLarger(older::State().gemCollectCount, shell::LimitCount(gems));
  }));
}

// Every level change scores a point in the week and month of its time stamp. The zero date keeps a start's point off
// the boards that players see.
Task<> SetSocialLevel() { return social::User::SetLevelAsync(kSocialLevel, DateTime::MinValue()); }

}  // namespace

ZEMBREL_COMPONENT(GameManager);

void GameManager::Describe(Fields<GameManager>& f) {
  f.Add(FIELD(underBoot));
  f.Add(FIELD(nameList));
  f.Add(FIELD(focusAD));
  f.Add(FIELD(loadingPanel));
}

// A component on or below this object.
template <class T>
T& GameManager::Part() const {
  const Ref<T> part = GetObject().GetInChildren<T>();
  if (!part) throw InvalidOperation("The scene has no " + TypeName(typeid(T)));
  return *part;
}

Task<> GameManager::Start() {
  Shared<Application>().targetFrameRate = kTargetFrameRate;
  if (underBoot) co_return co_await StartUnderBoot();
  co_await loadingPanel->GameStartLoading();
  loadingProgress.Subscribe(this, [this](float value) { loadingPanel->SetProgressBar(value); });
  try {
    co_await Init();
  } catch (const std::exception& error) {
    if (loadingPanel) loadingPanel->ShowMessage(FailureMessage(), error.what());
    throw;
  }
}

Task<> GameManager::StartUnderBoot() {
  // The bar follows this manager's steps as the weights that each one adds.
  loadingProgress.Subscribe(this, [reached = 0.0f](float value) mutable {
    if (value <= reached) return;
    boot::GameManager::AddTotalInitProgress(value - reached);
    reached = value;
  });
  co_await boot::GameManager::Init([this] { return Init(); }, FailureMessageWithRetry);
}

// Run again after a failure, it goes on from the step that failed.
Task<> GameManager::Init() {
  if (!managerInited) co_await ManagerInit();
  managerInited = true;
  co_await DataInit();
  AudioSetting();
  LogInfo("GameManager init successfully");
  co_await GameStart();
  if (loadingPanel) loadingPanel->Close();
  Provided<social::LeaderboardPreloadManager>().Init();
  social::PlayerDBCache::InitCache().Forget();
  isStarted = true;
  if (Shared<LaunchOptions>().dev) Instantiate("GameTestPanel");
}

Task<> GameManager::ManagerInit() {
  if (!servicesRegistered) {
    Part<ServiceDataLocatorHelper>().RegisterServiceAndData();
    Part<services::AttributionManager>().Init();
    Part<services::AnalyticsManager>().InitSDK();
    TellOfRefusedSaves(this);
    servicesRegistered = true;
  }
  co_await Provided<services::AssetBundleManager>().InitAsync();
  loadingProgress.Set(0.1f);

  co_await Part<shell::LocalizationManagerProxy>().InitAsync();
  co_await Part<shell::ABPanelFactoryProxy>().Init();
  loadingProgress.Set(0.2f);

  shell::RandomName::Init(Shared<Assets>().ReadText(nameList));
  Provided<screens::CrossPromoteConfigManager>().LoadCrossPromoteConfig();
  // While no native ad is loaded, the older build's native-ad slot promotes these sister games.
  older::NativeADCrossPromoteSwitcher::FillRow() = PromoteSisterGame;
  if (!backendStarted) co_await BackendInit();
  backendStarted = true;
  loadingProgress.Set(0.3f);

  co_await cloud.Run(shell::FirstTimeRename);
  SetSocialLevel().Forget();
  // An account that another device took during the start stays offline until the player takes it back.
  if (!Provided<social::Container>().IsTakenElsewhere()) platform::RealtimeClient().GoOnline();
  if (!std::exchange(watchingUser, true)) {
    platform::OnUserIdChangedAsObservable().Subscribe(this, [this](const std::string& id) { OnAuthStateChanged(id); });
  }
  Provided<shell::DataCache>().InitAsync();
  auto& tables = Provided<puzzle::GameJsonDataManager>();
  tables.LoadShapeConfigData(AssetFolder() / "data/puzzle");
  Provided<puzzle::BottleMatrixManager>().CreateShapes(tables);
  Provided<shell::AdManager>().Init();
  LogInfo("User id:  {}", social::User::Id());
  loadingProgress.Set(0.5f);
}

Task<> GameManager::BackendInit() {
  auto& backend = Part<BackendManager>();
  const Subscription failures = backend.OnSignInFailed().Subscribe([this](const std::string& why) {
    if (loadingPanel) loadingPanel->ShowMessage(services::Tr("startupRetrying"), why);
  });
  co_await backend.InitAsync();
  if (loadingPanel) loadingPanel->ShowMessage("");
  backend.OnRequireReload().Subscribe(this, [this] { return OnRequireReload(); });
}

Task<> GameManager::DataInit() {
  hasRecord = true;
  const std::string userId = social::User::Id();
  AskTheCloudIfAnotherAccount(userId);
  Provided<GameConfigDao>().mergedUserId = userId;
  puzzle::SendDailyWinLeftUnsent();
  cloudWatches.Clear();
  co_await cloud.Run(underBoot ? MergeAndSaveWithOlderRecords : MergeAndSave);
  loadingProgress.Set(0.7f);
  RemoteConfigSet();
  loadingProgress.Set(0.8f);
  cloudWatches = shell::SubscribeData();
  if (underBoot) RaiseOlderRecordsWithTheCloud(cloudWatches);
  Provided<GameConfigDao>().Save();
  loadingProgress.Set(0.9f);
}

Task<> GameManager::InitCoinsAndStreak() {
  co_await WhenAll(cloud.Run(shell::GrantStartingCoins), cloud.Run(shell::LoadCurrentWinningStreak));
}

Task<> GameManager::GameStart() {
  co_await InitCoinsAndStreak();
  loadingProgress.Set(1);
  if (underBoot) {
    // The boot's loading screen opens the home once its bar is full, and asks this first.
    Shared<roads::BootStartup>().beforeFirstScreen = [self = Ref<GameManager>(this)] {
      return self ? self->AnswerTheAccountTakenElsewhere() : Task<>();
    };
    co_return;
  }
  co_await Delay(kFullBarSeconds);
  co_await AnswerTheAccountTakenElsewhere();
  co_await Provided<ui::UIStack>().PushAsync("HomePanel");
  co_await Delay(kHomeSettleSeconds);
}

// The question of a device that has taken the account is shown, and answered before the home screen would cover it.
Task<> GameManager::AnswerTheAccountTakenElsewhere() {
  if (!Provided<social::Container>().IsTakenElsewhere()) co_return;
  if (loadingPanel) loadingPanel->Close();
  co_await WaitUntil([] { return !Provided<social::Container>().IsTakenElsewhere(); }, DestroyToken());
}

void GameManager::RemoteConfigSet() {
  auto& record = Provided<GameConfigDao>();
  const auto& config = Provided<shell::RemoteConfigSO>();
  config.CopyTo(record);
  if (config.IsReady()) focusAD->SetActive(record.showBgInter == 1);
}

void GameManager::AudioSetting() {
  const auto& record = Provided<GameConfigDao>();
  auto& audio = Provided<shell::IAudioManager>();
  audio.SetSfxVolume(record.sfx ? 1 : 0);
  audio.SetBgmVolume(record.bgm ? 1 : 0);
}

Task<> GameManager::OnRequireReload() {
  Shared<puzzle::TempRuntimeDate>().pictureProgressStale = true;
  Provided<shell::DataCache>().InitAsync();
  co_await DataInit();
  co_await InitCoinsAndStreak();
}

// Another account that has signed in may have played for longer than the record knows, as after a lost save: its
// cloud gives the counts and the first day. Saved at once, as the account is remembered from now on: a run that ends
// before the account's record is ready, or before its merge, leaves the question to the next start. One that dies
// before even this save is asked again at its next start, by the account that the record names as merged.
void GameManager::AskTheCloudIfAnotherAccount(const std::string& userId) {
  auto& record = Provided<GameConfigDao>();
  if (record.mergedUserId.empty() || userId == record.mergedUserId) return;
  record.needsCloudDefaults = true;
  record.Save();
}

void GameManager::OnAuthStateChanged(const std::string& userId) {
  keptSynced.Clear();
  if (userId.empty()) return LogInfo("Signed out !!!");
  AskTheCloudIfAnotherAccount(userId);
  namespace PlayerDB = shell::PlayerDB;
  for (const auto& node : {PlayerDB::BestScore(), PlayerDB::Gem(), PlayerDB::Complete()}) {
    node.KeepSynced(true);
    keptSynced.Add(Subscription([node] { node.KeepSynced(false); }));
  }
}

void GameManager::OnPause(bool paused) {
  if (paused && hasRecord) Provided<GameConfigDao>().Save();
}

}  // namespace zembrel::launch
