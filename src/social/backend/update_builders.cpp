/*
 * Turns one social action, such as joining a clan or giving a life, into entries of an update that
 * the caller sends. The larger builders call smaller ones, and all of them end in Set or Remove on
 * the shared dictionary, so the copies in user records, member entries and board rows change
 * together. Counts and sums go in as increments where other devices may write too; the country row
 * of a joined clan is recomputed instead. Order matters where two entries have the same path, as
 * the later one replaces the earlier.
 */
#include "social/backend/update_builders.h"

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

// The world row, the local row and, where there is one, the country row.
std::vector<std::string> RowPaths(LeaderboardType type, const std::string& id, const std::string& region) {
  const bool users = type == LeaderboardType::Users;
  // The world row has to stay first: CreateClan puts the region on rows.front().
  std::vector<std::string> rows = {
      JoinKeys({users ? "usersLeaderboard" : "clansLeaderboard", id}),
      JoinKeys({users ? "localUsersLeaderboard" : "localClansLeaderboard", RegionKey(region), id})};
  if (const auto country = CountryKey(region)) {
    rows.push_back(JoinKeys({users ? "countryUsersLeaderboard" : "countryClansLeaderboard", *country, id}));
  }
  return rows;
}

// The region must be the one that the rows were written with, since the local and country paths
// are built from it; with another one those two rows would stay behind.
void RemoveRows(const UpdateDictionary& dic, LeaderboardType type, const std::string& id, const std::string& region) {
  for (const std::string& row : RowPaths(type, id, region)) {
    dic.Remove(row);
  }
}

// The account is looked up at each call, so a builder must run while the player it is meant for is
// still signed in.
std::string OwnField(const std::string& field) { return JoinKeys({"users", User::Id(), field}); }

std::string OwnMemberField(const std::string& clanId, const std::string& field) {
  return JoinKeys({"members", clanId, User::Id(), field});
}

// The player's side of entering a clan.
void EnterClan(const UpdateDictionary& dic, const UserBriefInfo& player, int threshold, const ClanInfo& clan) {
  // The path takes the signed-in id, as `player` carries none: its fields must be those of the
  // same account.
  dic.Set(OwnField("clanId"), clan.Id());
  dic.Set(JoinKeys({"members", clan.Id(), User::Id()}), ClanMemberInfo::Create(player).Dic().ToValue());
  // The test is needed here because CreateUsersLeaderboard has none of its own, while
  // TryAddClanInfoToUserLeaderboard below compares with the threshold itself.
  if (player.level >= threshold) CreateUsersLeaderboard(dic, player);
  TryAddClanInfoToUserLeaderboard(dic, player.level, clan.Name(), clan.Icon(), threshold, player.region);
}

// Both amounts are signed differences, not totals: a member of level 30 who leaves is passed as -1
// and -30. The count is kept in the clan's record and on its rows, the score here on the rows
// alone.
void ChangeMemberCount(const UpdateDictionary& dic, const ClanInfo& clan, int members, std::int64_t levels) {
  dic.Set(JoinKeys({"clans", clan.Id(), "nom"}), CreateServerValueIncrement(members));
  UpdateClansLeaderboardField(dic, clan.Id(), "score", CreateServerValueIncrement(levels), clan.Region());
  UpdateClansLeaderboardField(dic, clan.Id(), "nom", CreateServerValueIncrement(members), clan.Region());
}

void RemoveMemberOrClan(const UpdateDictionary& dic, const std::string& userId, int userLevel, const ClanInfo& clan) {
  // The choice rests on the count that `clan` carries, so it is as fresh as the read that filled
  // it.
  if (clan.Nom() == 1) {
    DeleteClan(dic, clan);
  } else {
    RemoveClanMember(dic, userId, userLevel, clan);
  }
}

void SubtractProgress(const UpdateDictionary& dic, const FieldMap& member, const ClanInfo& clan) {
  for (const char* field : kProgressFields) {
    // The lowest 64-bit number has no opposite: a share of it stays.
    std::int64_t taken = 0;
    // Negates the member's share: 120 goes in as an increment of -120. A field that the member
    // lacks adds no entry.
    if (!member.Contains(field) || __builtin_sub_overflow(0, SafeGetLong(member, field), &taken)) continue;
    UpdateClansLeaderboardField(dic, clan.Id(), field, CreateServerValueIncrement(taken), clan.Region());
  }
}

}  // namespace

void SetRecordField(const UpdateDictionary& dic, const std::string& recordPath, const std::string& fieldName,
                    const Value& value) {
  const auto whole = dic.Entries().find(recordPath);
  // If the record is already in the update as a map, the field is put into that map, so the update
  // does not hold both a record and a path beneath it. Otherwise the field gets its own path. The
  // lookup sees just what was added before, so a whole record must be set ahead of its single
  // fields.
  if (whole == dic.Entries().end() || !whole->second.IsMap()) return dic.Set(recordPath + "/" + fieldName, value);
  FieldMap record = FieldMap::From(whole->second);
  record.Set(fieldName, value);
  dic.Set(recordPath, record.ToValue());
}

// Looks for the null that DeleteClan leaves at the clan's own path. Removing a single field of the
// clan has a longer path and does not count.
bool DeletesClan(const UpdateDictionary& dic, const std::string& clanId) {
  const auto record = dic.Entries().find(JoinKeys({"clans", clanId}));
  return record != dic.Entries().end() && record->second.IsNull();
}

void UpdateLeaderboardField(const UpdateDictionary& dic, LeaderboardType type, const std::string& id,
                            const std::string& fieldName, const Value& value, const std::string& region) {
  for (const std::string& row : RowPaths(type, id, region)) {
    // The same value goes to each row, so an increment is applied to each stored number
    // separately.
    SetRecordField(dic, row, fieldName, value);
  }
}

void UpdateUsersLeaderboardField(const UpdateDictionary& dic, const std::string& fieldName, const Value& value,
                                 const std::string& region) {
  UpdateLeaderboardField(dic, LeaderboardType::Users, User::Id(), fieldName, value, region);
}

void UpdateClansLeaderboardField(const UpdateDictionary& dic, const std::string& clanId, const std::string& fieldName,
                                 const Value& value, const std::string& region) {
  UpdateLeaderboardField(dic, LeaderboardType::Clans, clanId, fieldName, value, region);
}

void CreateUsersLeaderboard(const UpdateDictionary& dic, const UserBriefInfo& player) {
  // The region is set on the world row alone, as the path of the local row already contains it.
  dic.Set(JoinKeys({"usersLeaderboard", User::Id(), "region"}), player.region);
  // Written field by field and not as a whole record, so that what the rows hold besides, such as
  // clanName, stays.
  UpdateUsersLeaderboardField(dic, "name", player.name, player.region);
  UpdateUsersLeaderboardField(dic, "level", player.level, player.region);
  // An empty avatar or frame adds no entry, which leaves the one on the rows as it is.
  if (!player.avatar.empty()) UpdateUsersLeaderboardField(dic, "avatar", player.avatar, player.region);
  if (!player.frame.empty()) UpdateUsersLeaderboardField(dic, "frame", player.frame, player.region);
}

// The parameters are taken by value because they must outlast the suspension. The copy of `dic`
// shares its entries with the caller's, so the caller has to await this task before sending the
// update.
Task<> CreateUsersLeaderboardAsync(UpdateDictionary dic, int level, std::string region, CancellationToken token) {
  const std::string account = User::Id();
  const auto firstText = [&token](DbRef field) {
    return Where(OnStrValueChangedAsObservable(std::move(field)), [](const std::string& text) { return !text.empty(); })
        .Next(token);
  };
  const auto name = firstText(User::Name());
  const auto avatar = firstText(User::Avatar());
  const auto frame = firstText(User::Frame());
  co_await WhenAll(name, avatar, frame);
  // The rows are written for whoever is signed in, and these are the fields of the account that was.
  if (User::Id() != account) co_return;
  // The fields are given by position: name, level, avatar, frame, region. Four of them are texts,
  // so a swap would still compile.
  CreateUsersLeaderboard(dic, {name.Result(), level, avatar.Result(), frame.Result(), std::move(region)});
}

void TryAddClanInfoToUserLeaderboard(const UpdateDictionary& dic, std::int64_t userLevel, const std::string& clanName,
                                     const std::string& clanIcon, int threshold, const std::string& region) {
  // The threshold itself counts as reached: with 20, level 20 gets the clan on its rows and level
  // 19 does not.
  if (userLevel < threshold) return;
  UpdateUsersLeaderboardField(dic, "clanName", clanName, region);
  UpdateUsersLeaderboardField(dic, "clanIcon", clanIcon, region);
}

void RemoveClanInfoFromUserLeaderboard(const UpdateDictionary& dic, const std::string& userId,
                                       const std::string& userRegion) {
  // Null deletes the field. The general function is called with `userId`, since the player being
  // removed need not be the signed-in one.
  UpdateLeaderboardField(dic, LeaderboardType::Users, userId, "clanName", nullptr, userRegion);
  UpdateLeaderboardField(dic, LeaderboardType::Users, userId, "clanIcon", nullptr, userRegion);
}

void CreateClan(const UpdateDictionary& dic, const UserBriefInfo& player, int createCost, int threshold,
                const ClanInfo& clan) {
  // Widened before the sign is turned, as the lowest int has no opposite in 32 bits. A cost of 100
  // becomes an increment of -100.
  dic.Set(OwnField("currency"), CreateServerValueIncrement(-std::int64_t{createCost}));
  dic.Remove(OwnField("isKickedOutOfClan"));
  dic.Set(JoinKeys({"clans", clan.Id()}), clan.Dic().ToValue());

  // The score starts as the founder's level and later moves by differences: founded at level 25,
  // it is 35 once a player of level 10 has joined.
  FieldMap row({{"name", clan.Name()}, {"icon", clan.Icon()}, {"score", player.level}, {"nom", 1}});
  // Later changes find these rows through clan.Region(), so the clan must carry the same region as
  // its founder.
  const auto rows = RowPaths(LeaderboardType::Clans, clan.Id(), player.region);
  for (const std::string& path : rows) {
    dic.Set(path, row.ToValue());
  }
  // Added after the loop, so that the local and country rows go without it. The second Set for the
  // world row replaces the one made in the loop.
  row.Set("region", player.region);
  dic.Set(rows.front(), row.ToValue());

  EnterClan(dic, player, threshold, clan);
}

void EditClan(const UpdateDictionary& dic, const ClanInfo& clan, const std::string& icon, const std::string& desc,
              int requiredLevel, bool clanType) {
  // Icon, description and required level are written if they differ from what `clan` holds; the
  // icon is also copied to the clan's rows.
  if (icon != clan.Icon()) {
    dic.Set(JoinKeys({"clans", clan.Id(), "icon"}), icon);
    UpdateClansLeaderboardField(dic, clan.Id(), "icon", icon, clan.Region());
  }
  if (desc != clan.Desc()) dic.Set(JoinKeys({"clans", clan.Id(), "desc"}), desc);
  if (requiredLevel != clan.RequiredLevel()) dic.Set(JoinKeys({"clans", clan.Id(), "requiredLevel"}), requiredLevel);
  // Written even if unchanged, so an edit always adds at least this entry.
  dic.Set(JoinKeys({"clans", clan.Id(), "clanType"}), clanType);
}

void AddClanMember(const UpdateDictionary& dic, const UserBriefInfo& player, int threshold, const ClanInfo& clan) {
  EnterClan(dic, player, threshold, clan);
  ChangeMemberCount(dic, clan, 1, player.level);
  // Last, so that its plain values replace the increments of the country row.
  UpdateCountryInfo(dic, clan.Region(), player.level, clan);
}

void UpdateCountryInfo(const UpdateDictionary& dic, const std::string& region, int joiningLevel, const ClanInfo& clan) {
  const auto country = CountryKey(region);
  // A region without a country has no such row, so the members are not needed then and their
  // absence is no error.
  if (!country) return;
  // AddClanMember has already added entries by the time this throws, so the caller must drop the
  // update and not send it half filled.
  if (!clan.HasMembers()) throw InvalidArgument("The clan " + clan.Id() + " was read without its members");

  const auto members = clan.Members();
  // Starts with the joining player, who must not be among the clan's members yet or would count
  // twice. Members of levels 10, 20 and 30 joined by one of level 5 give a score of 65 and a count
  // of 4. The sum is kept in 64 bits.
  std::int64_t score = joiningLevel;
  for (const ClanMemberInfo& member : members) {
    score += member.Level();
  }
  const std::string row = JoinKeys({"countryClansLeaderboard", *country, clan.Id()});
  dic.Set(row + "/name", clan.Name());
  dic.Set(row + "/icon", clan.Icon());
  // The same paths that UpdateLeaderboardField builds, which is what lets these totals replace the
  // increments added earlier.
  dic.Set(row + "/nom", members.size() + 1);
  dic.Set(row + "/score", score);
}

void KickClanMember(const UpdateDictionary& dic, const std::string& userId, int userLevel,
                    const std::string& userRegion, const ClanInfo& clan) {
  // The player's region finds the player's rows, while the clan's rows are found through the
  // region in `clan`; the two may differ.
  dic.Remove(JoinKeys({"users", userId, "clanId"}));
  RemoveClanInfoFromUserLeaderboard(dic, userId, userRegion);
  RemoveMemberOrClan(dic, userId, userLevel, clan);
}

// Leaves the player's own record alone; KickClanMember and DeleteData see to that. `userLevel`
// must be the level that the clan's score counts for this member, or the score drifts.
void RemoveClanMember(const UpdateDictionary& dic, const std::string& userId, int userLevel, const ClanInfo& clan) {
  dic.Remove(JoinKeys({"members", clan.Id(), userId}));
  ChangeMemberCount(dic, clan, -1, -std::int64_t{userLevel});
}

void DeleteClan(const UpdateDictionary& dic, const ClanInfo& clan) {
  for (const char* node : {"members", "clans", "messages"}) {
    // The null at the clan's path is also the mark that DeletesClan looks for.
    dic.Remove(JoinKeys({node, clan.Id()}));
  }
  RemoveRows(dic, LeaderboardType::Clans, clan.Id(), clan.Region());
}

void DeleteData(const UpdateDictionary& dic, int level, const std::string& region, const ClanInfo* clan) {
  const std::string id = User::Id();
  dic.Remove(JoinKeys({"users", id}));
  dic.Remove(JoinKeys({"lives", id}));
  RemoveRows(dic, LeaderboardType::Users, id, region);
  if (!clan) return;
  // KickClanMember would not do here: it adds entries beneath the user record and rows that are
  // already removed as a whole above.
  RemoveMemberOrClan(dic, id, level, *clan);
  // With a single member the clan's rows have just been removed, and increments would add paths
  // beneath them. For a larger clan the rows stay and lose this member's share.
  if (clan->Nom() > 1) SubtractProgress(dic, FieldMap::From(clan->Dic()["members"][id]), *clan);
}

void SendTextMsg(const UpdateDictionary& dic, const std::string& clanId, const Message& message) {
  dic.Set(JoinKeys({"messages", clanId, message.Id()}), message.Dic().ToValue());
  // Marked on the sender's member entry with the service's time, so a wrong device clock has no
  // effect.
  dic.Set(OwnMemberField(clanId, "lastMessageTime"), Value::ServerTime());
}

void SendHelpMsg(const UpdateDictionary& dic, const std::string& clanId, const Message& message) {
  dic.Set(JoinKeys({"messages", clanId, message.Id()}), message.Dic().ToValue());
  // The time goes to the user whom the message names, and to the user record instead of the member
  // entry that SendTextMsg marks.
  dic.Set(JoinKeys({"users", message.UserId(), "lastAskForHelpTime"}), Value::ServerTime());
}

void OfferHelp(const UpdateDictionary& dic, const std::string& clanId, int helpsPerRequest, const Message& message) {
  const std::string request = JoinKeys({"messages", clanId, message.Id()});
  // In 64 bits: the operator's number may be the lowest int, which has none below it.
  if (message.Lives() < std::int64_t{helpsPerRequest} - 1) {
    dic.Set(request + "/lives", CreateServerValueIncrement(1));
    dic.Set(request + "/helpers/" + User::Id(), true);
  } else {
    dic.Remove(request);
  }
  // Counted for the helper in both cases, also when the request goes.
  dic.Set(OwnMemberField(clanId, "helps"), CreateServerValueIncrement(1));
}

void DonateLife(const UpdateDictionary& dic, const std::string& receiverId, const std::string& donorName) {
  dic.Set(JoinKeys({"lives", receiverId, "cnt"}), CreateServerValueIncrement(1));
  // Each donation gets a key of its own, so two from the same donor remain two items.
  dic.Set(JoinKeys({"lives", receiverId, "items", DBCache::Lives().Push().Key()}),
          Value::Of({{"name", donorName}, {"createdAt", Value::ServerTime()}}));
}

void RemoveLifeBankItems(const UpdateDictionary& dic, const std::vector<std::string>& itemIds) {
  // An empty list adds nothing, and the count of the bank is left as it is.
  for (const std::string& itemId : itemIds) {
    dic.Remove(JoinKeys({"lives", User::Id(), "items", itemId}));
  }
}

// `count` is not compared with the number of ids, so the caller must pass matching ones, as
// UseLifeBankItem does with 1 and a single id.
void UseLifeBankItems(const UpdateDictionary& dic, int count, const std::vector<std::string>& itemIds, int level) {
  // A take, not a subtraction: lives that another device of this account has taken meanwhile are not given again.
  dic.Set(JoinKeys({"lives", User::Id(), "cnt"}), Value::Take(count));
  RemoveLifeBankItems(dic, itemIds);
  dic.Set(OwnField("lives"), CreateServerValueIncrement(count));
  // As read, and queued offline maybe: a raise never sets back what another device has raised since.
  dic.Set(OwnField("level"), Value::Raise(level));
}

void UseLifeBankItem(const UpdateDictionary& dic, const std::string& itemId, int level) {
  UseLifeBankItems(dic, 1, {itemId}, level);
}

void SetPublicUserField(const UpdateDictionary& dic, const std::string& fieldName, const Value& value, int level,
                        int threshold, const std::string& clanId, const std::string& region) {
  dic.Set(OwnField(fieldName), value);
  // Below the threshold the rows are left out here; User::CopyRecordOntoRowsAsync later brings a
  // row that exists into line.
  if (level >= threshold) UpdateUsersLeaderboardField(dic, fieldName, value, region);
  // The field has the same name in the user record, on the rows and in the member entry. A wrong
  // clan id here would write into a clan that the player is not in.
  if (!clanId.empty()) dic.Set(OwnMemberField(clanId, fieldName), value);
}

void Rename(const UpdateDictionary& dic, const std::string& newName, int level, int threshold,
            const std::string& clanId, const std::string& region) {
  // The same key that CreateUsersLeaderboard uses, as are "avatar" and "frame" below; they have to
  // change together.
  SetPublicUserField(dic, "name", newName, level, threshold, clanId, region);
}

void SetAvatar(const UpdateDictionary& dic, const std::string& newAvatar, int level, int threshold,
               const std::string& clanId, const std::string& region) {
  SetPublicUserField(dic, "avatar", newAvatar, level, threshold, clanId, region);
}

void SetFrame(const UpdateDictionary& dic, const std::string& newFrame, int level, int threshold,
              const std::string& clanId, const std::string& region) {
  SetPublicUserField(dic, "frame", newFrame, level, threshold, clanId, region);
}

void LevelUp(const UpdateDictionary& dic, int newLevel, int level, const std::string& clanId,
             const std::string& clanRegion) {
  dic.Set(OwnField("level"), newLevel);
  if (clanId.empty()) return;
  dic.Set(OwnMemberField(clanId, "level"), newLevel);
  // The score moves by the difference, so `level` must be what it counts for the player so far:
  // from 12 to 14 it gains 2.
  UpdateClansLeaderboardField(dic, clanId, "score", CreateServerValueIncrement(std::int64_t{newLevel} - level),
                              clanRegion);
}

}  // namespace zembrel::social
