#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"
#include "social/backend/update_dictionary.h"

// Each builder adds the entries of one change, with paths from the root, to an update. None sends anything, and only
// `CreateUsersLeaderboardAsync` reads.
// "The player" is the signed-in one, and `threshold` the level from which a player has rows on the boards.
namespace zembrel::social {

enum class LeaderboardType { Users, Clans };

// Sets one field of a record, also if the update writes that record as a whole.
void SetRecordField(const UpdateDictionary& dic, const std::string& recordPath, const std::string& fieldName,
                    const Value& value);
bool DeletesClan(const UpdateDictionary& dic, const std::string& clanId);

// Sets a field on the world and local rows of a player or clan and, if the region has a country, on the country row.
void UpdateLeaderboardField(const UpdateDictionary& dic, LeaderboardType type, const std::string& id,
                            const std::string& fieldName, const Value& value, const std::string& region);
void UpdateUsersLeaderboardField(const UpdateDictionary& dic, const std::string& fieldName, const Value& value,
                                 const std::string& region);
void UpdateClansLeaderboardField(const UpdateDictionary& dic, const std::string& clanId, const std::string& fieldName,
                                 const Value& value, const std::string& region);
void CreateUsersLeaderboard(const UpdateDictionary& dic, const UserBriefInfo& player);
// The same, for a record that may still be being written: once the player's name, avatar and frame all hold a text,
// it adds the rows with them. It is the one builder that reads, and it waits as long as one of them stays empty, so a
// caller that cannot wait that long passes a token. It adds nothing if another account has signed in meanwhile.
Task<> CreateUsersLeaderboardAsync(UpdateDictionary dic, int level, std::string region, CancellationToken token = {});
void TryAddClanInfoToUserLeaderboard(const UpdateDictionary& dic, std::int64_t userLevel, const std::string& clanName,
                                     const std::string& clanIcon, int threshold, const std::string& region);
// Whatever the player's level: every change of the player's total score puts the clan on the rows.
void RemoveClanInfoFromUserLeaderboard(const UpdateDictionary& dic, const std::string& userId,
                                       const std::string& userRegion);

void CreateClan(const UpdateDictionary& dic, const UserBriefInfo& player, int createCost, int threshold,
                const ClanInfo& clan);
void EditClan(const UpdateDictionary& dic, const ClanInfo& clan, const std::string& icon, const std::string& desc,
              int requiredLevel, bool clanType);
// These two need the clan with its members: its country row is recomputed from them.
void AddClanMember(const UpdateDictionary& dic, const UserBriefInfo& player, int threshold, const ClanInfo& clan);
void UpdateCountryInfo(const UpdateDictionary& dic, const std::string& region, int joiningLevel, const ClanInfo& clan);
// Takes any player out of a clan, and deletes the clan with its last member.
void KickClanMember(const UpdateDictionary& dic, const std::string& userId, int userLevel,
                    const std::string& userRegion, const ClanInfo& clan);
void RemoveClanMember(const UpdateDictionary& dic, const std::string& userId, int userLevel, const ClanInfo& clan);
// The clan's name stays in the index until Clan::UnindexIfDeletedAsync.
void DeleteClan(const UpdateDictionary& dic, const ClanInfo& clan);
// Deletes the player, and the player's share of the clan's sums. `clan` holds its members; null for a player in none.
void DeleteData(const UpdateDictionary& dic, int level, const std::string& region, const ClanInfo* clan);

void SendTextMsg(const UpdateDictionary& dic, const std::string& clanId, const Message& message);
void SendHelpMsg(const UpdateDictionary& dic, const std::string& clanId, const Message& message);
// The help that completes a request removes it.
void OfferHelp(const UpdateDictionary& dic, const std::string& clanId, int helpsPerRequest, const Message& message);

// Puts one life in another player's bank.
void DonateLife(const UpdateDictionary& dic, const std::string& receiverId, const std::string& donorName);
// Removes rows of the bank without taking a life for them.
void RemoveLifeBankItems(const UpdateDictionary& dic, const std::vector<std::string>& itemIds);
// Moves `count` lives out of the player's bank and removes those items. It never removes the bank as a whole, which
// would take along a life that is on its way.
void UseLifeBankItems(const UpdateDictionary& dic, int count, const std::vector<std::string>& itemIds, int level);
// The same for one item.
void UseLifeBankItem(const UpdateDictionary& dic, const std::string& itemId, int level);

// A field of the player's record that the boards and the clan copy. `clanId` may be empty.
void SetPublicUserField(const UpdateDictionary& dic, const std::string& fieldName, const Value& value, int level,
                        int threshold, const std::string& clanId, const std::string& region);
void Rename(const UpdateDictionary& dic, const std::string& newName, int level, int threshold,
            const std::string& clanId, const std::string& region);
void SetAvatar(const UpdateDictionary& dic, const std::string& newAvatar, int level, int threshold,
               const std::string& clanId, const std::string& region);
void SetFrame(const UpdateDictionary& dic, const std::string& newFrame, int level, int threshold,
              const std::string& clanId, const std::string& region);
void LevelUp(const UpdateDictionary& dic, int newLevel, int level, const std::string& clanId,
             const std::string& clanRegion);

}  // namespace zembrel::social
