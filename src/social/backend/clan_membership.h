#pragma once

#include <string>

#include "social/backend/commit.h"
#include "social/backend/records.h"

// The life of a clan. Each operation is one commit. Those that change who is in a clan read it again first, so the
// caller's copy may be old and need not hold the members. The caller's filler adds its entries last, and is not
// called when there turns out to be nothing to change. Joining, changing and leaving start over once if the service
// refuses them, as it does when the last other member has just left.
namespace zembrel::social::User {

using NewClanFiller = std::function<Task<>(ClanInfo, UpdateDictionary)>;

// Takes the price from the player's currency, whatever the balance; a price of less than nothing takes nothing. Raises
// `ErrorCode::NotEnough`, founding nothing, for a price past the largest purse.
Task<ClanInfo> CreateClanAsync(std::string name, std::string icon, std::string desc, int requiredLevel, bool clanType,
                               NewClanFiller updateFiller = {});
// Only the commit: the name is not indexed.
Task<> CreateClanAsync(ClanInfo clanInfo, NewClanFiller updateFiller = {});
Task<> EditClanAsync(ClanInfo clanInfo, std::string icon, std::string desc, int requiredLevel, bool clanType);

// These two raise `KeyNotFound` if the clan to join has gone, and `InvalidOperation` if the player would be in two.
Task<> JoinClanAsync(ClanInfo clanInfo, UpdateFiller updateFiller = {});
Task<> ChangeClanAsync(ClanInfo fromClan, ClanInfo toClan, UpdateFiller updateFiller = {});
// The last member to go deletes the clan.
Task<> LeaveClanAsync(ClanInfo clanInfo, UpdateFiller updateFiller = {});
Task<> KickClanMemberAsync(ClanMemberInfo member, ClanInfo clanInfo, UpdateFiller updateFiller = {});

// If the player is the admin, passes the role to the other member who joined first.
Task<> TryChangeClanAdminAsync(UpdateDictionary update, ClanInfo clanInfo);
DbQuery CreateNewAdminQuery(const std::string& cid);

}  // namespace zembrel::social::User
