/*
 * Maps an entry type to the functions that serve it, so that a board template calls
 * `EntryKind<T>::OwnId()` and gets the player or the clan version at compile time. The general
 * template has no body, so using another entry type fails to compile until it has a
 * specialization.
 */
#pragma once

#include "social/backend/db_cache.h"
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"

namespace zembrel::social {

// What differs between a board of players and a board of clans.
template <class T>
struct EntryKind;

template <>
struct EntryKind<UserLeaderboardInfoEx> {
  static constexpr auto OwnId = LeaderboardInfoProvider::GetSelfUserID;
  static constexpr auto MonthlyBoard = LeaderboardInfoProvider::GetMonthlyUserLeaderboardDataReferencePath;
  static constexpr auto QueryLimit = DBCache::UsersLeaderboardQueryLimit;
};

template <>
struct EntryKind<ClanLeaderboardInfoEx> {
  static constexpr auto OwnId = LeaderboardInfoProvider::GetSelfClanID;
  static constexpr auto MonthlyBoard = LeaderboardInfoProvider::GetMonthlyClanLeaderboardDataReferencePath;
  static constexpr auto QueryLimit = DBCache::ClansLeaderboardQueryLimit;
};

}  // namespace zembrel::social
