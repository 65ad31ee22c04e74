/*
 * Signs the player in, sees that the account has a record, and then follows the account and the
 * clock until the container is destroyed. `InitBackendAsync` comes first, because it starts the
 * watchers and the two subscriptions that drive the rest. Another device's claim takes this one
 * offline until `Reload`, a new user id leads to `SwitchAccountAsync`, and a clock check may
 * announce a new week or month. `takenElsewhere` links these paths, since it decides whether
 * waiting writes are dropped.
 */
#include "social/ui/core/container.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "platform/sign_in.h"
#include "services/localization/localization.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/user.h"
#include "social/ui/core/account_watchers.h"
#include "social/ui/core/external_variables.h"
#include "social/ui/core/first_run.h"
#include "social/ui/core/region.h"
#include "ui/ui_stack.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(Container);

namespace {

constexpr float kProgressSignedIn = 0.3f;
constexpr int kTimeCheckSeconds = 300;
constexpr float kRetrySeconds = 0.5f;

struct CurrentContainer {
  Ref<Container> instance;
};

Sprite Or(const Sprite& sprite, const Sprite& fallback) { return sprite ? sprite : fallback; }

// A failure is only logged, as the caller does not wait for the result. If the old time stays
// stored, the next check compares with it again.
Task<> StoreCheckTime(DbRef node, DateTime now) {
  try {
    co_await SuppressWriteCanceledException(SetValueAsync(node, ToTimestamp(now)));
  } catch (const platform::ServiceError&) {
    LogError("时间设置错误");
  }
}

}  // namespace

void Container::Describe(Fields<Container>& f) {
  f.Add(FIELD(mainUIStack));
  f.Add(FIELD(webIpGeolocation));
  f.Add(FIELD(avatarDic)).Add(FIELD(defaultAvatar));
  f.Add(FIELD(frameDic)).Add(FIELD(defaultFrame));
  f.Add(FIELD(clanIconsDic)).Add(FIELD(defaultClanIcon));
  f.Add(FIELD(randomInitAvatar));
  f.Add(FIELD(playerHasProfile));
  f.Add(FIELD(signInTimeout));
  f.Add(FIELD(networkTimeout));
  f.Add(FIELD(msgSentTimeUpdateInterval));
  f.Add(FIELD(defaultLevel));
  f.Add(FIELD(defaultCurrency));
  f.Add(FIELD(defaultLives));
  f.Add(FIELD(kickOutTitleKey), LocalizationKeyAttribute{});
  f.Add(FIELD(kickOutMessageKey), LocalizationKeyAttribute{});
  f.Add(FIELD(otherDeviceConnectedTitleKey), LocalizationKeyAttribute{});
  f.Add(FIELD(otherDeviceConnectedBodyKey), LocalizationKeyAttribute{});
  f.Add(FIELD(otherDeviceConnectedBtnKey), LocalizationKeyAttribute{});
  f.Add(FIELD(globalPrompt));
  f.Add(FIELD(censorWordsDetector));
  f.Add(FIELD(externalVariables));
  f.Add(FIELD(userRecommend));
  f.Add(FIELD(handleCard)).Add(FIELD(receiveCardHandle));
}

// These two hooks get a default because the container dereferences them without a check. The other
// hooks may stay null.
Container::Container()
    : globalPrompt(std::make_shared<GlobalPrompt>()), externalVariables(std::make_shared<FixedExternalVariables>()) {}

// Defined here, where `AccountWatchers` is a complete type, as the `unique_ptr` to it requires.
Container::~Container() = default;

Ref<Container> Container::Instance() { return Shared<CurrentContainer>().instance; }

NetworkTimestampInstanceProxy& Container::NetworkTimestamp() { return Shared<NetworkTimestampInstanceProxy>(); }

void Container::SetMainUIStack(Ref<ui::UIStack> stack) { mainUIStack = std::move(stack); }

Sprite Container::GetAvatar(std::string_view name) const { return Or(avatarDic[name], DefaultAvatar()); }
Sprite Container::GetFrame(std::string_view name) const { return Or(frameDic[name], DefaultFrame()); }
Sprite Container::GetClanIcon(std::string_view name) const { return Or(clanIconsDic[name], DefaultClanIcon()); }
std::string Container::RandomAvatar() const { return Shared<Random>().Pick(avatarDic.Items()).Name(); }
std::string Container::RandomFrame() const { return Shared<Random>().Pick(frameDic.Items()).Name(); }

void Container::OnCreate() { Shared<CurrentContainer>().instance = this; }

void Container::OnDestroy() {
  // A hidden view has no parent, so it would not go away together with any object of the scene.
  globalPrompt->DestroyViews();
  watchers.reset();
  userIdWatch.Dispose();
  dateWatch.Dispose();
}

// The writes that wait while another device has the account are the ones that `Reload` would drop: they are dropped
// before the run can end, so that the next run, which claims the account again, sends none of them.
void Container::OnPause(bool paused) {
  if (!paused) return;
  StoredKickHistory().Save();
  if (takenElsewhere) platform::RealtimeClient().PurgeHeldWrites();
}

Task<> Container::InitBackendAsync(std::function<void(float)> progress, CancellationToken token) {
  const auto region = TryLoadRegionAsync(webIpGeolocation, token);
  // An account that is already signed in is kept, so the timeout applies only to a new anonymous
  // sign-in.
  if (!platform::CurrentUser()) co_await Timeout(platform::SignInAnonymouslyAsync(), signInTimeout);
  // Only waited for: `EnsureRecordAsync` asks for the region itself when a new record needs it.
  co_await region;
  // Set before the subscription below, so that `OnUserIdChanged` takes a report of this same id
  // for no change.
  curUserId = User::Id();
  if (progress) progress(kProgressSignedIn);

  co_await EnsureRecordAsync(token);
  // The container may have been destroyed during the waits. Subscribing now would make watches
  // that `OnDestroy` can no longer dispose of.
  if (IsDestroyed()) throw ObjectDestroyed();
  UpdateLastConnectedDevice();
  userIdWatch =
      platform::OnUserIdChangedAsObservable().Subscribe([this](const std::string& id) { OnUserIdChanged(id); });
  dateWatch = NetworkTimestamp().OnInternetCheck().Subscribe(
      [this](const DateTime& now) { return CheckBackendDateAsync(now); });
  // Comes after the subscription, so that a check raised by starting the clock is already heard.
  NetworkTimestamp().Init(kTimeCheckSeconds);

  onBackendInit.Emit();
  if (progress) progress(1);
}

Task<> Container::EnsureRecordAsync(CancellationToken token) {
  if (User::HasCreatedRecord()) co_return;
  NewPlayer player{defaultLevel, defaultCurrency, defaultLives, co_await TryLoadRegionAsync(webIpGeolocation, token)};
  // Without this setting the avatar stays empty, and `RunFirstRunAsync` then sets neither avatar
  // nor frame.
  if (randomInitAvatar) {
    player.avatar = RandomAvatar();
    player.frame = RandomFrame();
  }
  co_await RunFirstRunAsync(player, networkTimeout, token);
}

void Container::UpdateLastConnectedDevice() {
  // The old watchers must go before the new ones are built, or both sets would run for a moment.
  // With nobody signed in, none are left.
  watchers.reset();
  if (User::Id().empty()) return;
  watchers = std::make_unique<AccountWatchers>(AccountWatchers::Options{
      .countHelps = playerHasProfile,
      .onOtherDevice = [this] { OnOtherDevice().Forget(); },
      .onKickedOut = [this](const std::string& clanId) { OnKickedOut(clanId).Forget(); },
      .onInClan = [this](const std::string& clanId) { ForgetKick(clanId); },
  });
}

// After another account has signed in, the writes that wait are that account's own, and are kept.
void Container::Reload() {
  // Reads the flag and clears it in one step. The purge has to come before the hold is lifted and
  // the client goes online, or the held writes could go out over what the other device has
  // written.
  if (std::exchange(takenElsewhere, false)) platform::RealtimeClient().PurgeHeldWrites();
  platform::RealtimeClient().HoldWrites(false);
  platform::RealtimeClient().GoOnline();
  UpdateLastConnectedDevice();
  onRequireReload.Emit();
}

void Container::OnUserIdChanged(const std::string& userId) {
  if (userId == curUserId) return;
  curUserId = userId;
  // These watch the old account, so they go at once and not only when the new record is ready. An
  // empty id means that nobody is signed in, and then nothing starts until the next id arrives.
  watchers.reset();
  if (!userId.empty()) SwitchAccountAsync(userId).Forget();
}

// Unlike `Reload` it purges nothing: the client keeps each account's unsent writes apart, so those that wait now are
// the new account's own. No other device has taken the new account.
Task<> Container::SwitchAccountAsync(std::string userId) {
  // The question about the old account may still be open. With the flag cleared, the `Reload` that
  // follows its answer does not purge the new account's writes.
  takenElsewhere = false;
  platform::RealtimeClient().GoOnline();
  // Ends when the record exists or when yet another account has signed in, which gets its own
  // call. A failed attempt is repeated after half a second, with no limit on the number of
  // attempts.
  while (User::Id() == userId && !User::HasCreatedRecord()) {
    try {
      co_await EnsureRecordAsync(DestroyToken());
      continue;
    } catch (const Error& error) {
      LogWarning("The account's record is not ready, trying again: {}", error.what());
    }
    // Stands outside the handler because `co_await` is not allowed inside one. That is why a
    // success leaves through `continue`.
    co_await DelayUnscaled(kRetrySeconds, DestroyToken());
  }
  // Going on for an account that is no longer signed in would claim the next one before its record
  // is ready.
  if (User::Id() != userId) co_return;
  UpdateLastConnectedDevice();
  onRequireReload.Emit();
}

Task<> Container::OnOtherDevice() {
  // Set before anything else, so that a pause while the question is open already drops the held
  // writes.
  takenElsewhere = true;
  platform::RealtimeClient().GoOffline();
  platform::RealtimeClient().HoldWrites(true);
  onTakenElsewhere.Emit();
  co_await globalPrompt->ShowOkPanelAsync(services::Tr(otherDeviceConnectedTitleKey),
                                          services::Tr(otherDeviceConnectedBodyKey), otherDeviceConnectedBtnKey);
  // The panel offers only OK, so its result is not looked at. The container may be gone by the
  // time the player answers.
  if (!IsDestroyed()) Reload();
}

Task<> Container::OnKickedOut(std::string clanId) {
  if (!clanId.empty()) {
    // Kept by clan and then by user, so that accounts which share a device do not share a kick. It
    // is stored before the first wait, during which `curUserId` could change.
    StoredKickHistory().Get()[clanId][curUserId] = DeviceNow();
    StoredKickHistory().Save();
  }
  const float cooldown = co_await GetFloatValueAsync(DBCache::RejoinClanCooldown());
  co_await globalPrompt->ShowOkPanelAsync(services::Tr(kickOutTitleKey), services::Tr(kickOutMessageKey, cooldown));
}

// A player whom the admin has taken back waits no more to rejoin after leaving again, as the service lets him.
void Container::ForgetKick(const std::string& clanId) {
  KickHistory& history = StoredKickHistory().Get();
  const auto kicks = history.find(clanId);
  // With no kick of this user in this clan, nothing has changed and nothing is saved.
  if (kicks == history.end() || kicks->second.erase(curUserId) == 0) return;
  // A clan whose last kick is gone is removed whole, so that no empty entries pile up.
  if (kicks->second.empty()) history.erase(kicks);
  StoredKickHistory().Save();
}

Task<> Container::CheckBackendDateAsync(DateTime internetDate) {
  if (User::Id().empty()) co_return;
  // Fixed before waiting for the turn, so that the check reads and writes the same account's node
  // even if another one signs in meanwhile.
  const DbRef node = User::Timestamp();
  // In turn, or two checks that overlap would both announce the same new week.
  co_await RunInTurn(GetPath(node), [this, node, internetDate](Turn) { return AnnouncePeriods(node, internetDate); });
}

Task<> Container::AnnouncePeriods(DbRef lastCheck, DateTime now) {
  const Snapshot stored = co_await GetValueAsync(lastCheck);
  // The first check of an account has nothing to compare with: it announces nothing and only
  // stores the time.
  if (stored.Exists()) {
    const DateTime last = UnixTimestampMillisToDateTime(ToLong(stored));
    // The two periods are compared apart. From Wednesday 31 January 2024 to the next day only the
    // month is announced, as both days lie in ISO week 5. A gap of several weeks still raises each
    // event just once.
    if (LeaderboardMonthlyKey(last) != LeaderboardMonthlyKey(now)) onNewMonthStart.Emit(now);
    if (GetIso8601WeekOfYear(last) != GetIso8601WeekOfYear(now)) onNewWeekStart.Emit(now);
  }
  // Nothing is written while the account is being deleted, as a late write could bring back a part
  // of it.
  if (!User::IsDeleting()) StoreCheckTime(lastCheck, now).Forget();
}

}  // namespace zembrel::social
