#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/date_time.h"

// The keys under which the weekly and monthly boards are stored. All of them go by the UTC date.
namespace zembrel::social {

inline std::int64_t ConvertDateTimeToUnixTimestampMillis(const DateTime& date) { return date.UnixMillis(); }
inline DateTime UnixTimestampMillisToDateTime(std::int64_t millis) { return DateTime::FromUnixMillis(millis); }

// "2024-03".
std::string LeaderboardMonthlyKey(const DateTime& date);
// "2024-7". The year is that of the date itself, so a week that spans New Year has two keys. The days of January that
// are still in week 52 of the year before are week 0, as that key is their December's last week.
std::string LeaderboardWeeklyKey(const DateTime& date);
// Weeks start on Monday, and week 1 is the first with four days in the year. Unlike in ISO 8601, the last days of
// December keep counting and are never week 1.
int GetIso8601WeekOfYear(const DateTime& date);
// Whether `key` names a later week than `than`. The days of January before week 1 come before it, also when they keep
// the number 53 of the year before ("2027-53" is 1 to 3 January 2027). A text of another form is never later.
bool IsLaterWeeklyKey(std::string_view key, std::string_view than);
// Whether the week `seen`, the one the player last saw running, has ended by the week `now`. The device's clock, until
// the network has set it, may run behind the week last seen: that week then still runs, and no results of it are due.
// With the network's time a later week was stored by a clock that ran ahead, and has ended.
bool HasWeekEnded(std::string_view seen, std::string_view now, bool isInternetTime);

}  // namespace zembrel::social
