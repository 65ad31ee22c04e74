#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/date_time.h"

// The stored form of the cloud value "complete", and the stamps of local time that the weekly event's local clock
// counts in. The last login is kept as UTC milliseconds (see cloud_sync.cpp), which every zone reads alike.
namespace zembrel::shell {

// Day index to wins, for the days that have any.
std::map<int, int> ConvertCompleteListToDic(const std::vector<int>& completes);
// {"0":1,"45":2}
std::string ConvertCompleteToJson(const std::vector<int>& completes);
// Always 366 counts. The text comes from the network: whatever is not a day with a positive count is ignored.
std::vector<int> ConvertStrToList(std::string_view text);

// Milliseconds from the local wall-clock time of the Unix epoch to the wall-clock time of `time`.
std::int64_t ConvertDateTimeToLong(DateTime time);
// The inverse for a time in UTC, on a device in the same time zone.
DateTime ConvertLongToDateTime(std::int64_t stamp);

}  // namespace zembrel::shell
