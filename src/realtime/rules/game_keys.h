#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Keys of the tree that the game and the demonstration data must spell alike.
namespace zembrel::realtime {

// The content of a clan message that asks to join, and of one that offers a gift.
inline constexpr std::string_view kJoinRequestText = "JOIN_CLAN_REQUEST";
inline constexpr std::string_view kGiftText = "IAP_REWARD";
// The kinds of a friend's message: a text, and those that ask for a life and for a card.
inline constexpr std::string_view kTextType = "Message";
inline constexpr std::string_view kLifeRequestType = "LifeRequest";
inline constexpr std::string_view kCardRequestType = "CardRequest";

// Weeks start on Monday, and week 1 holds 4 January. The last days of December keep counting and are never week 1.
int WeekOfYear(std::chrono::sys_days day);
// "2024-7". The year is that of the day itself, so a week that spans New Year has two keys. No key names two weeks: the
// days of January before week 1 are week 0 when the number of the year before's last week comes again in December.
std::string WeekKey(std::chrono::sys_days day);
// "2024-03".
std::string MonthKey(std::chrono::year_month_day date);
// "20240302", the day of the shared ad counter.
std::string DayKey(std::chrono::year_month_day date);
// The key of a clan's name in the index: its SHA-1 in 40 lowercase hexadecimal digits.
std::string ClanNameKey(std::string_view name);

}  // namespace zembrel::realtime
