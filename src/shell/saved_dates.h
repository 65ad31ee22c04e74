#pragma once

#include <cstdint>
#include <string>

#include "engine/core/date_time.h"
#include "engine/core/errors.h"

// The save record's time stamps, in UTC.
namespace zembrel::shell {

// Throws InvalidArgument for a stamp outside the years 1 to 9999, which no clock has written.
inline DateTime ConvertLongToDateTimeUtc(std::int64_t milliseconds) {
  const std::int64_t first = DateTime::MinValue().UnixMillis();
  const std::int64_t last = DateTime::Utc(9999, 12, 31, 23, 59, 59).UnixMillis() + 999;
  if (milliseconds < first || milliseconds > last) {
    throw InvalidArgument(std::to_string(milliseconds) + " ms from 1970 is outside the years 1 to 9999");
  }
  return DateTime::FromUnixMillis(milliseconds);
}

// Midnight at the start of that day.
inline DateTime GetDateFromMilliseconds(std::int64_t milliseconds) {
  return ConvertLongToDateTimeUtc(milliseconds).Date();
}

}  // namespace zembrel::shell
