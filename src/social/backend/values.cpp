/*
 * Turns loosely typed stored values into the C++ types that callers ask for. A Try function yields
 * nothing for a value that does not fit, and `Convert` turns that into a logged error and the
 * type's zero value, so a caller cannot tell a bad value from a real zero. Times build on the
 * integer conversion, and a `FieldMap` lookup of a missing key gives a null value, which converts
 * quietly.
 */
#include "social/backend/values.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "realtime/model/keys.h"
#include "social/backend/device_time.h"

namespace zembrel::social {
namespace {

// 0001-01-01 00:00, the first millisecond that a calendar shows.
constexpr std::int64_t kEarliestMillis = -62'135'596'800'000;

template <class T>
std::optional<T> ParseLoosely(std::string_view text) {
  // Kept in a named string because the view parsed below points into it.
  const std::string trimmed = Trim(text);
  return ParseNumber<T>(std::string_view(trimmed).substr(trimmed.starts_with('+') ? 1 : 0));
}

std::optional<std::int64_t> TryLong(const Value& value) {
  if (value.IsInt()) return value.AsInt();
  if (value.IsBool()) return value.AsBool() ? 1 : 0;
  if (value.IsString()) return ParseLoosely<std::int64_t>(value.AsString());
  if (!value.IsDouble()) return std::nullopt;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(value.AsDouble());
  // The upper bound is exclusive, as 2^63 is one past the largest 64-bit integer. The negated form
  // also turns away NaN, which fails both comparisons.
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::optional<int> TryInt(const Value& value) {
  const auto number = TryLong(value);
  if (!number || !std::in_range<int>(*number)) return std::nullopt;
  return static_cast<int>(*number);
}

// A text spells a decimal number, not an infinity or a NaN, and a number past a float's range cannot be converted.
std::optional<float> TryFloat(const Value& value) {
  std::optional<float> number;
  if (value.IsNumber()) number = static_cast<float>(value.AsDouble());
  if (value.IsBool()) number = value.AsBool() ? 1.0f : 0.0f;
  if (value.IsString()) number = ParseLoosely<float>(value.AsString());
  if (number && !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::optional<bool> TryBool(const Value& value) {
  if (value.IsBool()) return value.AsBool();
  if (value.IsNumber()) return value.AsDouble() != 0;
  // Text counts only as one of these two words: "1" is refused, although the number 1 is true.
  const std::string text = Trim(value.AsString());
  if (EqualsIgnoreCase(text, "True")) return true;
  if (EqualsIgnoreCase(text, "False")) return false;
  return std::nullopt;
}

std::optional<std::string> TryString(const Value& value) {
  if (value.IsString()) return value.AsString();
  if (value.IsBool()) return value.AsBool() ? "True" : "False";
  if (value.IsInt()) return std::to_string(value.AsInt());
  if (value.IsDouble()) return fmt::format("{}", value.AsDouble());
  return std::nullopt;
}

template <class T>
T Convert(const Value& value, std::optional<T> (*attempt)(const Value&), std::string_view kind) {
  if (value.IsNull()) return {};
  if (auto converted = attempt(value)) return *std::move(converted);
  LogError("The stored value {} is not {}", value.ToJson(), kind);
  return {};
}

}  // namespace

int ToInt(const Value& value) { return Convert(value, TryInt, "a 32-bit integer"); }
std::int64_t ToLong(const Value& value) { return Convert(value, TryLong, "an integer"); }
// True for the number 3000000000, but false for the same digits stored as text.
bool PastAnInt(const Value& value) { return value.IsNumber() && !TryInt(value); }
float ToFloat(const Value& value) { return Convert(value, TryFloat, "a number"); }
bool ToBool(const Value& value) { return Convert(value, TryBool, "true or false"); }
std::string ToStringValue(const Value& value) { return Convert(value, TryString, "a text"); }

DateTime ToDateTime(const Value& value) {
  // The server-time placeholder holds no number yet, so it reads as 0, the Unix epoch, without an
  // error; null does too.
  const std::int64_t millis = value == Value::ServerTime() ? 0 : ToLong(value);
  if (millis < kEarliestMillis || millis > realtime::kLatestMillis) {
    LogError("The stored value {} is not a time", millis);
    return DeviceNow();
  }
  return DateTime::FromUnixMillis(millis).ToLocalTime();
}

DateTime SafeGetDateTime(const FieldMap& dic, std::string_view key) {
  // A missing key gives `MinValue`, while a key that holds null gives the epoch.
  return dic.Contains(key) ? ToDateTime(dic[key]) : DateTime::MinValue();
}

const Value& FieldMap::operator[](std::string_view key) const {
  // Static, because the caller receives a reference that must outlive this call.
  static const Value kNothing;
  const auto entry = Entries().find(key);
  return entry == Entries().end() ? kNothing : entry->second;
}

void FieldMap::Set(std::string key, Value value) {
  if (!fields) fields = std::make_shared<Value::Map>();
  fields->insert_or_assign(std::move(key), std::move(value));
}

const Value::Map& FieldMap::Entries() const {
  static const Value::Map kEmpty;
  return fields ? *fields : kEmpty;
}

}  // namespace zembrel::social
