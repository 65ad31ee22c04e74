/*
 * Gathers what a profile panel needs and then pushes the panel, for the signed-in player or for
 * someone else. One's own profile goes through ReadOwnProfile, which may come back with nothing;
 * another player's goes through CompleteProfile and Open. Both ways meet in Push. The input is
 * complete before the push, so a read that fails leaves the stack as it was.
 */
#include "social/ui/profile/open_profile.h"

#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {
namespace {

// The panel under this name has to be a ProfilePanel, since Push calls it as one.
constexpr const char* kPanelName = "ProfilePanel";

// None once another account than the one that the statistics are of has signed in.
Task<std::optional<ProfileInput>> ReadOwnProfile(FieldMap stats, std::string account) {
  if (User::Id() != account) co_return std::nullopt;
  // All three reads are started before the wait, so it lasts about as long as the slowest and not
  // as long as their sum.
  const auto level = GetIntValueAsync(User::Level());
  const auto createdAt = GetDateTimeValueAsync(User::CreatedAt());
  const auto ownClan = User::GetOwnClanAsync();
  co_await WhenAll(level, createdAt, ownClan);
  // The account may change during the wait. Without this second test, one player's statistics
  // could be shown with another's level and clan.
  if (User::Id() != account) co_return std::nullopt;

  ProfileInput input{
      .id = account, .level = LevelNumber(level.Result()), .createdAt = createdAt.Result(), .stats = stats};
  if (const std::optional<ClanInfo> clan = ownClan.Result()) {
    input.clanId = clan->Id();
    input.clanIcon = clan->Icon();
    input.clanName = clan->Name();
  }
  co_return input;
}

// Adds what no row knows of its player.
Task<ProfileInput> CompleteProfile(ProfileInput input, StatsSource getState) {
  const DbRef record = ChildByKey(DBCache::Users(), input.id);
  const auto createdAt = GetDateTimeValueAsync(record.Child("createdAt"));
  const auto clanId = GetStringValueAsync(record.Child("clanId"));
  const auto stats = GetValueAsync(ChildByKey(DBCache::UserStats(), input.id));
  // The statistics are not waited for yet: the clan lookup needs just clanId, and can run while
  // they are still on their way.
  co_await WhenAll(createdAt, clanId);
  input.createdAt = createdAt.Result();
  input.clanId = clanId.Result();
  // The row that knew the player may have known him in the clan he was in before.
  if (input.clanId.empty()) {
    input.clanIcon.clear();
    input.clanName.clear();
  } else if (const Snapshot clan = co_await Clan::GetBasicInfoAsync(input.clanId); clan.Exists()) {
    // A clan without a node never gets here, and the icon and name from the row stay.
    const ClanInfo now(clan);
    input.clanIcon = now.Icon();
    input.clanName = now.Name();
  }
  co_await WhenAll(stats);
  input.stats = ToDictionary(stats.Result());
  // The source is asked after the node has given nothing. Without a source the statistics stay
  // unset.
  if (!input.stats && getState) input.stats = co_await getState(input.id);
  co_return input;
}

Task<> Push(Ref<ui::UIStack> uiStack, ProfileInput input, bool disableClanBtn, bool disableUnderPanel) {
  const Ref<ui::UIPanel> panel = co_await uiStack->PushAsync<ProfileInput>(kPanelName, input, disableUnderPanel);
  // The switch is no part of ProfileInput, so it is set once the push has handed over the panel.
  panel.As<ProfilePanel>()->SetDisableClanBtn(disableClanBtn);
}

Task<> Open(Ref<ui::UIStack> uiStack, Task<ProfileInput> reading, bool disableClanBtn, bool disableUnderPanel) {
  // One timeout spans the whole of `reading`, including a call to the statistics source.
  const ProfileInput input = co_await DefaultTimeout(reading);
  co_await Push(std::move(uiStack), input, disableClanBtn, disableUnderPanel);
}

Task<> OpenOwnProfile(std::shared_ptr<IUserStatsProvider> provider) {
  // Noted before the statistics are awaited, so that ReadOwnProfile can tell whether they still
  // belong to the player signed in.
  const std::string account = User::Id();
  const FieldMap stats = co_await DefaultTimeout(provider->GetStatsAsync());
  co_await ToSelfProfilePanelAsync(Container::Instance()->MainUIStack(), stats, account);
}

}  // namespace

Task<> ToSelfProfilePanelAsync(Ref<ui::UIStack> uiStack, FieldMap stats, std::string account, bool disableUnderPanel) {
  const std::optional<ProfileInput> input =
      co_await DefaultTimeout(ReadOwnProfile(std::move(stats), std::move(account)));
  if (input) co_await Push(std::move(uiStack), *input, false, disableUnderPanel);
}

Task<> ShowOwnProfileAsync(std::shared_ptr<IUserStatsProvider> stats) {
  if (stats) co_await TryWithToast(OpenOwnProfile(stats));
}

Task<> ToOthersProfilePanelAsync(Ref<ui::UIStack> uiStack, const IUserInfo& userInfo, std::string clanIcon,
                                 std::string clanName, bool disableClanBtn, bool disableUnderPanel,
                                 StatsSource getState) {
  // This function is no coroutine: it copies what it needs from `userInfo` before it returns, so
  // the caller's object need not outlive the call.
  const ProfileInput known{.id = userInfo.Id(),
                           .name = userInfo.Name(),
                           .avatar = userInfo.Avatar(),
                           .frame = userInfo.Frame(),
                           .level = LevelNumber(userInfo.Level()),
                           .clanIcon = std::move(clanIcon),
                           .clanName = std::move(clanName)};
  return Open(std::move(uiStack), CompleteProfile(known, std::move(getState)), disableClanBtn, disableUnderPanel);
}

}  // namespace zembrel::social
