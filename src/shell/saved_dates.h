#pragma once

#include <cstdint>

#include "engine/core/date_time.h"

// The save record's time stamps, in UTC.
namespace zembrel::shell {

inline DateTime ConvertLongToDateTimeUtc(std::int64_t milliseconds) { return DateTime::FromUnixMillis(milliseconds); }

// Midnight at the start of that day.
inline DateTime GetDateFromMilliseconds(std::int64_t milliseconds) {
  return ConvertLongToDateTimeUtc(milliseconds).Date();
}

}  // namespace zembrel::shell
