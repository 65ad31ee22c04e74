/*
 * Moves a player's share of a clan's sums when the membership changes. Each hook reads the
 * player's record and then adds its writes to the update it was given, without committing them.
 * Joining adds the share and writes the member record, leaving or being kicked adds the opposite
 * amounts, and a change of clan does both. A separate class picks a new clan's default emblem.
 */
#include "social/game/clans/clan_actions.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

Task<FieldMap> ReadPlayer(std::string userId) {
  co_return ToDictionary(co_await GetValueAsync(ChildByKey(DBCache::Users(), userId)));
}

// The server adds the amount to what the field then holds, so the sum need not be read first.
void AddToSum(const UpdateDictionary& update, const ClanInfo& clan, const char* field, std::int64_t amount) {
  UpdateClansLeaderboardField(update, clan.Id(), field, CreateServerValueIncrement(amount), clan.Region());
}

void BringShare(const UpdateDictionary& update, const ClanInfo& clan, const FieldMap& player) {
  const std::string memberRecord = JoinKeys({"members", clan.Id(), User::Id()});
  for (const char* field : kProgressFields) {
    AddToSum(update, clan, field, SafeGetLong(player, field));
    // The member record is set to the same number that the sum is raised by, so the two agree.
    SetRecordField(update, memberRecord, field, SafeGetLong(player, field));
  }
}

void TakeShare(const UpdateDictionary& update, const ClanInfo& clan, const FieldMap& player) {
  // Sums written for a clan that this same update deletes would leave rows behind.
  if (DeletesClan(update, clan.Id())) return;
  for (const char* field : kProgressFields) {
    // A damaged record may hold a number below zero, which the member brought in all the same. The lowest 64-bit
    // number has no opposite, and stays.
    std::int64_t taken = 0;
    // A share of 1200 gives -1200, and one of -5 gives 5; zero writes nothing.
    if (!__builtin_sub_overflow(0, SafeGetLong(player, field), &taken) && taken != 0) {
      AddToSum(update, clan, field, taken);
    }
  }
}

}  // namespace

ZEMBREL_CLASS(IOnJoinClan, OnJoinClanAction);
ZEMBREL_CLASS(IOnJoinClan, OnClanCreateSuccessAction);

Task<> OnJoinClanAction::ExecuteAsync(ClanInfo clan, UpdateDictionary update) {
  BringShare(update, clan, co_await ReadPlayer(User::Id()));
}

ZEMBREL_CLASS(IOnLeaveClan, OnLeaveClanAction);

Task<> OnLeaveClanAction::ExecuteAsync(ClanInfo clan, UpdateDictionary update) {
  LogInfo("On Leave Clan!");
  TakeShare(update, clan, co_await ReadPlayer(User::Id()));
}

ZEMBREL_CLASS(IOnChangeClan, OnChangeClanAction);

Task<> OnChangeClanAction::ExecuteAsync(ClanInfo fromClan, ClanInfo toClan, UpdateDictionary update) {
  // One read serves both clans, so what the first loses is what the second gains.
  const FieldMap player = co_await ReadPlayer(User::Id());
  TakeShare(update, fromClan, player);
  BringShare(update, toClan, player);
}

ZEMBREL_CLASS(IOnKickClanMember, OnKickClanMemberAction);

Task<> OnKickClanMemberAction::ExecuteAsync(ClanMemberInfo member, ClanInfo clan, UpdateDictionary update) {
  // The share is that of the member who is kicked, not of the player who kicks.
  TakeShare(update, clan, co_await ReadPlayer(member.Id()));
}

ZEMBREL_CLASS(ClanFormView::IDefaultIconSelector, RandClanIconSelector);

Sprite RandClanIconSelector::GetDefaultIcon(const ClanIconsDic& icons) {
  std::vector<Sprite> emblems = icons.Items();
  // Works on a copy of the list, and drops a name with "Country" anywhere in it, in exactly this
  // case.
  std::erase_if(emblems, [](const Sprite& emblem) { return emblem.Name().find("Country") != std::string::npos; });
  return Shared<Random>().Pick(emblems);
}

}  // namespace zembrel::social
