/*
 * Builds references to the database's nodes, with deeper functions calling the one for their
 * parent, so that the paths grow from Root() like the tree itself. Nothing is kept between calls.
 * The literals are the stored names: changing one points its callers at a different node and
 * leaves the existing data behind.
 */
#pragma once

#include <string>

#include "social/backend/values.h"

// The nodes of the database by name. Taking a reference reads nothing.
namespace zembrel::social::DBCache {

// Defined in the source file, so that this header needs no include of the platform's client.
DbRef Root();

inline DbRef Env() { return Root().Child("env"); }
// Keyed by user id. The level and the day's remaining requests lie directly under a player, and
// are written as raises and takes, so that two devices do not overwrite each other's changes.
inline DbRef Users() { return Root().Child("users"); }
inline DbRef UserStats() { return Root().Child("userStats"); }
inline DbRef Clans() { return Root().Child("clans"); }
inline DbRef Members() { return Root().Child("members"); }
inline DbRef Messages() { return Root().Child("messages"); }
inline DbRef Lives() { return Root().Child("lives"); }
inline DbRef ClanNames() { return Root().Child("clanNames"); }

inline DbRef ClansLeaderboard() { return Root().Child("clansLeaderboard"); }
inline DbRef LocalClansLeaderboard() { return Root().Child("localClansLeaderboard"); }
inline DbRef CountryClansLeaderboard() { return Root().Child("countryClansLeaderboard"); }
inline DbRef UsersLeaderboard() { return Root().Child("usersLeaderboard"); }
inline DbRef LocalUsersLeaderboard() { return Root().Child("localUsersLeaderboard"); }
inline DbRef CountryUsersLeaderboard() { return Root().Child("countryUsersLeaderboard"); }
inline DbRef MonthlyUsersLeaderboard() { return Root().Child("monthlyUsersLeaderboard"); }
inline DbRef MonthlyClansLeaderboard() { return Root().Child("monthlyClansLeaderboard"); }
inline DbRef WeeklyUserLeaderboard() { return Root().Child("weeklyUserLeaderboard"); }
inline DbRef WeeklyActiveUserPool() { return Root().Child("weeklyActiveUserPool"); }
inline DbRef WeeklyActiveTeamPool() { return Root().Child("weeklyActiveTeamPool"); }
inline DbRef FallbackPool() { return Root().Child("fallbackPool"); }
// Lies one step deeper than the weekly pools, at fallbackPool/fallbackUserPool.
inline DbRef FallbackUserPool() { return FallbackPool().Child("fallbackUserPool"); }
inline DbRef FallbackTeamPool() { return FallbackPool().Child("fallbackTeamPool"); }
DbRef WeeklyScore(const std::string& userId, const std::string& weeklyKey);

inline DbRef Friends() { return Root().Child("friends"); }
// Keyed by owner, then by the other player. A friendship thus has two entries, which
// ConfirmFriendRequest writes together.
inline DbRef FriendsList() { return Friends().Child("friendsList"); }
// Keyed by chat key, then message key. Both friends' entries hold the same chat key, which is how
// they reach the same messages.
inline DbRef FriendsChat() { return Friends().Child("friendsChat"); }
inline DbRef UserRecommend() { return Root().Child("userRecommend"); }
// Also the parent of cardTakes, cardTakenList and cardGifts, which friends.cpp names itself. A
// take is sent as one update at this node, as it changes several of these lists at once.
inline DbRef Card() { return Root().Child("card"); }
// Under requester and card key, each chat key holds the key of the message that asked there, so
// one answer can find and remove the messages in all chats.
inline DbRef CardRequestList() { return Card().Child("cardRequestList"); }
// Under receiver and giver lies a single card key. A giver's second card therefore has to wait
// until the first is collected.
inline DbRef CardCollectedList() { return Card().Child("cardCollectedList"); }

// The operator's limits: integers, but for the two in hours and the minutes of a life. A missing one reads as 0.
inline DbRef ClanCapacity() { return Env().Child("clanCapacity"); }
inline DbRef ClanCreateCost() { return Env().Child("clanCreateCost"); }
inline DbRef ClanSuggestedListMaxLength() { return Env().Child("clanSuggestedListMaxLength"); }
inline DbRef ClanSearchStrMinLength() { return Env().Child("clanSearchStrMinLength"); }
inline DbRef HelpsPerRequest() { return Env().Child("helpsPerRequest"); }
inline DbRef LifeBankCapacity() { return Env().Child("lifeBankCapacity"); }
// The lives that come back with time, and the minutes that each takes.
inline DbRef MaxLives() { return Env().Child("maxLives"); }
inline DbRef LifeRecoveryMinutes() { return Env().Child("lifeRecoveryMinutes"); }
inline DbRef UsersLeaderboardThresholdLevel() { return Env().Child("usersLeaderboardThresholdLevel"); }
inline DbRef UsersLeaderboardQueryLimit() { return Env().Child("usersLeaderboardQueryLimit"); }
inline DbRef ClansLeaderboardQueryLimit() { return Env().Child("clansLeaderboardQueryLimit"); }
inline DbRef WeeklyActiveUserPoolSize() { return Env().Child("weeklyActiveUserPoolSize"); }
inline DbRef WeeklyActiveTeamPoolSize() { return Env().Child("weeklyActiveTeamPoolSize"); }
inline DbRef RecommendedFriendsCount() { return Env().Child("recommendedFriendsCount"); }
// Per day.
inline DbRef FriendLifeDonationRequestsTotal() { return Env().Child("friendLifeDonationRequestsTotal"); }
// What a player has left is not here but in friendCardDonationRequestsCount, under the player's
// own node.
inline DbRef FriendCardDonationRequestsTotal() { return Env().Child("friendCardDonationRequestsTotal"); }
// In UTF-16 units.
inline DbRef MinNameLength() { return Env().Child("minNameLength"); }
// A character outside the 16-bit range, as most emoji are, takes two units: a limit of 10 admits
// five of them.
inline DbRef MaxNameLength() { return Env().Child("maxNameLength"); }
inline DbRef MinDescLength() { return Env().Child("minDescLength"); }
inline DbRef MaxDescLength() { return Env().Child("maxDescLength"); }
inline DbRef MaxMsgLength() { return Env().Child("maxMsgLength"); }
// In milliseconds.
inline DbRef MsgCooldown() { return Env().Child("msgCooldown"); }
// In hours.
inline DbRef HelpRequestCooldown() { return Env().Child("helpRequestCooldown"); }
// In hours too, unlike MsgCooldown: one hour here equals 3,600,000 there.
inline DbRef RejoinClanCooldown() { return Env().Child("rejoinClanCooldown"); }

}  // namespace zembrel::social::DBCache
