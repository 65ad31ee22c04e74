/*
 * Turns a year's wins into the JSON text the cloud holds and back, and a time into milliseconds
 * that follow the local clock and back. Unreadable text yields a list of zeros, not an error.
 */
#include "shell/cloud/cloud_formats.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "shell/save/save_record.h"

namespace zembrel::shell {
namespace {

TimeSpan LocalEpochOffset() { return DateTime().ToLocalTime().UtcOffset(); }

// The whole name must be a number from 0 to 365: "12a", "-1" and "366" give nothing.
std::optional<int> ParseDayIndex(std::string_view name) {
  int day = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), day);
  const bool isDay = error == std::errc() && end == name.data() + name.size() && day >= 0 && day < kDaysInCompletes;
  return isDay ? std::optional(day) : std::nullopt;
}

}  // namespace

std::map<int, int> ConvertCompleteListToDic(const std::vector<int>& completes) {
  std::map<int, int> days;
  for (int day = 0; day < std::ssize(completes); ++day) {
    if (completes[day] > 0) days[day] = completes[day];
  }
  return days;
}

std::string ConvertCompleteToJson(const std::vector<int>& completes) {
  auto json = nlohmann::ordered_json::object();
  // The days come in numeric order and the ordered object keeps it, so equal wins give equal text,
  // which the merge relies on when it compares.
  for (const auto& [day, wins] : ConvertCompleteListToDic(completes)) json[std::to_string(day)] = wins;
  return json.dump();
}

std::vector<int> ConvertStrToList(std::string_view text) {
  std::vector<int> completes(kDaysInCompletes);
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!json.is_object()) return completes;
  for (const auto& [name, wins] : json.items()) {
    const auto day = ParseDayIndex(name);
    if (day && wins.is_number_unsigned() && std::in_range<int>(wins.get<std::uint64_t>())) completes[*day] = wins;
  }
  return completes;
}

std::int64_t ConvertDateTimeToLong(DateTime time) {
  // Where the zone had +1 h at the epoch and `time` has +2 h, the stamp is one hour above its UTC
  // milliseconds.
  return (time + time.UtcOffset() - LocalEpochOffset()).UnixMillis();
}

DateTime ConvertLongToDateTime(std::int64_t stamp) { return DateTime::FromUnixMillis(stamp) + LocalEpochOffset(); }

}  // namespace zembrel::shell
