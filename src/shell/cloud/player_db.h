#pragma once

#include "social/backend/user.h"

// The game's values in the signed-in player's cloud record; 32-bit integers unless noted. Read them with
// social/backend/readers.h. Each throws InvalidOperation when nobody is signed in.
namespace zembrel::shell::PlayerDB {

using realtime::DbRef;

inline DbRef BestScore() { return social::User::GetReference("bestScore"); }
inline DbRef Gem() { return social::User::GetReference("gem"); }
// Text: see cloud_formats.h.
inline DbRef Complete() { return social::User::GetReference("complete"); }
// Text: the effect theme.
inline DbRef UsedMatchVFX() { return social::User::GetReference("usedMatchVFX"); }
// Stored under this spelling.
inline DbRef LogindDays() { return social::User::GetReference("logindDays"); }
// 64 bits: see cloud_formats.h.
inline DbRef LastLoginDate() { return social::User::GetReference("lastLoginDate"); }
// The host game's coins.
inline DbRef FocusADCoin() { return social::User::GetReference("focusADCoin"); }
// The mini-games' coins: a purse of its own.
inline DbRef Coins() { return social::User::GetReference("coins"); }
// The sum over all finished classic games.
inline DbRef ClassicScore() { return social::User::GetReference("classicScore"); }
// This device's note of the last classic game whose score `classicScore` holds: `classicGameCounted/<device>`.
DbRef ClassicGameCountedHere();
// 64 bits.
inline DbRef TotalScore() { return social::User::GetReference("totalScore"); }
inline DbRef AdventureLevel() { return social::User::GetReference("adventureLevel"); }
inline DbRef AdventureTotalClickCount() { return social::User::GetReference("adventureTotalClickCount"); }
inline DbRef ClassicTotalClickCount() { return social::User::GetReference("classicTotalClickCount"); }
inline DbRef FirstTryWin() { return social::User::GetReference("firstTryWin"); }
inline DbRef HighestCombo() { return social::User::GetReference("highestCombo"); }
inline DbRef WinningStreak() { return social::User::GetReference("winningStreak"); }
// `<page>/<tile>` = the day (yyyy-MM-dd) of the daily level won from that place in the pictures, for the page of the
// last win and the one before it.
inline DbRef DailyWins() { return social::User::GetReference("dailyWins"); }
// How many tiles of the picture `pageIndex` are uncovered.
inline DbRef TileIndex() { return social::User::GetReference("tileIndex"); }

}  // namespace zembrel::shell::PlayerDB
