/*
 * Founds, edits, joins, changes, leaves and kicks from clans. A filler reads what it needs and
 * gathers the changes to all the records concerned in one update, to which the caller's filler may
 * add, so that they are committed together. Joining, changing and leaving share one path, with
 * either clan left out as needed. These and kicking read the clan again by its id instead of
 * relying on the `ClanInfo` they are given. Leaderboard rows and the name index are brought up to
 * date only after the commit.
 */
#include "social/backend/clan_membership.h"

#include <algorithm>
#include <limits>

#include "engine/async/wait.h"
#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"

namespace zembrel::social::User {
namespace {

struct Standing {
  UserBriefInfo player;
  int threshold = 0;
};

// What the update builders need to know of the player, read anew for each filling so that level
// and region are current.
Task<Standing> ReadStanding() {
  const auto player = GetUserBriefInfoAsync();
  const auto threshold = GetIntValueAsync(DBCache::UsersLeaderboardThresholdLevel());
  co_await WhenAll(player, threshold);
  co_return Standing{player.Result(), threshold.Result()};
}

// The clan as it is now, if it still has that member.
Task<std::optional<ClanInfo>> FindClanWith(std::string clanId, std::string memberId) {
  // An empty id finds nothing, which is how a player who only joins comes to have no clan to
  // leave.
  const auto clan = co_await Clan::FindAsync(clanId);
  if (!clan || !clan->HasMember(memberId)) co_return std::nullopt;
  co_return clan;
}

// The price that the operator sets. One past every purse is never paid: the founding is refused as one that the player
// cannot afford, where it read as 0 and founded the clan for nothing. One below nothing takes nothing, and pays
// nothing.
Task<int> ReadPrice() {
  const Value cost = (co_await GetValueAsync(DBCache::ClanCreateCost())).GetValue();
  // The sign test refuses only a price too far above zero; one far below goes on to the clamp at
  // 0.
  if ((PastAnInt(cost) && cost.AsDouble() > 0) || ToLong(cost) > std::numeric_limits<int>::max()) {
    throw platform::ServiceError(realtime::ErrorCode::NotEnough, "No purse holds the price of a clan");
  }
  co_return std::max(ToInt(cost), 0);
}

Task<> FillCreation(UpdateDictionary update, ClanInfo clan, NewClanFiller extra) {
  const auto standing = ReadStanding();
  const auto cost = ReadPrice();
  co_await WhenAll(standing, cost);
  CreateClan(update, standing.Result().player, cost.Result(), standing.Result().threshold, clan);
  // Last, when the clan's own changes are already in the update.
  if (extra) co_await extra(clan, update);
}

// Out of one clan, into another, or both.
Task<> FillMove(UpdateDictionary update, std::optional<ClanInfo> from, std::optional<ClanInfo> to, UpdateFiller extra) {
  const auto [player, threshold] = co_await ReadStanding();
  if (from) {
    KickClanMember(update, Id(), player.level, player.region, *from);
    // The successor is named in the same commit as the leaving, so the clan is not left with an
    // admin who has gone.
    co_await TryChangeClanAdminAsync(update, *from);
  } else {
    // A player without a clan may still bear the mark that `FillKick` sets; joining clears it.
    update.Remove(JoinKeys({"users", Id(), "isKickedOutOfClan"}));
  }
  // After the leaving, whose removal of the clan's id, name and icon it replaces.
  if (to) AddClanMember(update, player, threshold, *to);
  if (extra) co_await extra(update);
}

Task<> Move(std::optional<ClanInfo> from, std::optional<ClanInfo> to, UpdateFiller extra) {
  co_await CommitAsync(DBCache::Root(), [=](UpdateDictionary update) { return FillMove(update, from, to, extra); });
  // Reached only if the commit did not throw. Neither follow-up is awaited, so the caller does not
  // wait for the rows or the name index.
  if (to) SendUnawaited(CopyRecordOntoRowsAsync());
  if (from) SendUnawaited(Clan::UnindexIfDeletedAsync(*from));
}

// For a player whose record names a clan that does not have them.
Task<> ForgetClan(std::string clanId) {
  const std::string ownClanId = co_await GetStringValueAsync(ClanId());
  // The record may name another clan by now, and that one must stay.
  if (ownClanId.empty() || ownClanId != clanId) co_return;
  const UserBriefInfo player = co_await GetUserBriefInfoAsync();
  const UpdateDictionary update;
  update.Remove(JoinKeys({"users", Id(), "clanId"}));
  RemoveClanInfoFromUserLeaderboard(update, Id(), player.region);
  co_await CommitAsync(DBCache::Root(), update);
}

Task<> Change(std::string fromId, std::string toId, UpdateFiller extra) {
  const auto from = FindClanWith(fromId, Id());
  const auto to = Clan::GetInfoAsync(toId);
  const auto own = GetOwnClanAsync();
  co_await WhenAll(from, to, own);
  // Already in: nothing is written and `extra` is not run, so a repeated call does no harm.
  if (to.Result().HasMember(Id())) co_return;
  // With an empty `fromId`, as in a plain join, being in any clan at all is refused here.
  if (own.Result() && own.Result()->Id() != fromId) throw InvalidOperation("The player is in another clan");
  co_await Move(from.Result(), to.Result(), extra);
}

Task<> Leave(std::string clanId, UpdateFiller extra) {
  const auto clan = co_await FindClanWith(clanId, Id());
  // Where the clan is gone or no longer has the player, only the player's own traces of it are
  // cleared, and `extra` is not run.
  co_await (clan ? Move(clan, std::nullopt, extra) : ForgetClan(clanId));
}

Task<> FillKick(UpdateDictionary update, ClanMemberInfo member, ClanInfo clan, UpdateFiller extra) {
  // `KickClanMember` also serves a player who leaves by choice, so the mark that tells the two
  // apart is set here.
  update.Set(JoinKeys({"users", member.Id(), "isKickedOutOfClan"}), true);
  KickClanMember(update, member.Id(), member.Level(), member.Region(), clan);
  if (extra) co_await extra(update);
}

}  // namespace

Task<ClanInfo> CreateClanAsync(std::string name, std::string icon, std::string desc, int requiredLevel, bool clanType,
                               NewClanFiller updateFiller) {
  // The key is made before anything is written, as both the clan's record and the name index need
  // it.
  const std::string clanId = DBCache::Clans().Push().Key();
  const std::string region = co_await GetStringValueAsync(Region());
  const ClanInfo clan = ClanInfo::Create(clanId, name, icon, desc, requiredLevel, region, clanType);
  co_await CreateClanAsync(clan, updateFiller);
  // After the commit, so that a refused founding leaves no name in the index.
  co_await Clan::UpdateClanName(name, clanId);
  co_return clan;
}

// Leaves the name index alone: the overload above lists the name once this has ended.
Task<> CreateClanAsync(ClanInfo clanInfo, NewClanFiller updateFiller) {
  co_await CommitAsync(DBCache::Root(),
                       [=](UpdateDictionary update) { return FillCreation(update, clanInfo, updateFiller); });
  SendUnawaited(CopyRecordOntoRowsAsync());
}

Task<> EditClanAsync(ClanInfo clanInfo, std::string icon, std::string desc, int requiredLevel, bool clanType) {
  const UpdateDictionary update;
  EditClan(update, clanInfo, icon, desc, requiredLevel, clanType);
  co_await CommitAsync(DBCache::Root(), update);
}

Task<> JoinClanAsync(ClanInfo clanInfo, UpdateFiller updateFiller) {
  return ChangeClanAsync({}, std::move(clanInfo), std::move(updateFiller));
}

Task<> ChangeClanAsync(ClanInfo fromClan, ClanInfo toClan, UpdateFiller updateFiller) {
  // Only the ids are used, so a second try reads both clans afresh and decides again from what it
  // finds.
  return RetryOnceIfRefused([=] { return Change(fromClan.Id(), toClan.Id(), updateFiller); });
}

Task<> LeaveClanAsync(ClanInfo clanInfo, UpdateFiller updateFiller) {
  return RetryOnceIfRefused([=] { return Leave(clanInfo.Id(), updateFiller); });
}

Task<> KickClanMemberAsync(ClanMemberInfo member, ClanInfo clanInfo, UpdateFiller updateFiller) {
  const auto clan = co_await FindClanWith(clanInfo.Id(), member.Id());
  // The member has left or the clan is gone, so there is nobody to kick, and this is no error.
  if (!clan) co_return;
  // Taken from the clan just read, since the caller's copy may hold an old level or region.
  const ClanMemberInfo current(member.Id(), FieldMap::From(clan->Dic()["members"][member.Id()]));
  co_await CommitAsync(DBCache::Root(),
                       [=](UpdateDictionary update) { return FillKick(update, current, *clan, updateFiller); });
  SendUnawaited(Clan::UnindexIfDeletedAsync(*clan));
}

Task<> TryChangeClanAdminAsync(UpdateDictionary update, ClanInfo clanInfo) {
  // Only an admin who leaves others behind needs a successor.
  if (clanInfo.Id().empty() || clanInfo.Nom() < 2 || clanInfo.AdminId() != Id()) co_return;
  const Snapshot earliest = co_await GetValueAsync(CreateNewAdminQuery(clanInfo.Id()));
  for (const Snapshot& member : earliest.Children()) {
    // The earliest of the others takes over: if the admin joined first and two more followed, the
    // query gives the admin and the second, and the second is chosen.
    if (member.Key() == Id()) continue;
    update.Set(JoinKeys({"clans", clanInfo.Id(), "adminId"}), member.Key());
    break;
  }
}

DbQuery CreateNewAdminQuery(const std::string& cid) {
  // Two are enough, as at most one of them is the player who leaves.
  return ChildByKey(DBCache::Members(), cid).OrderByChild("createdAt").LimitToFirst(2);
}

}  // namespace zembrel::social::User
