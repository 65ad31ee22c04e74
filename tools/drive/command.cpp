#include "drive/command.h"

#include "engine/core/errors.h"
#include "engine/scene/field_types.h"

namespace zembrel::drive {

float Call::Number(std::size_t index) const {
  float number = 0;
  ParseField(Text(index), number);
  if (!std::isfinite(number)) {
    throw InvalidArgument(fmt::format("'{}' is not a finite number", Text(index)));
  }
  return number;
}

int Call::Int(std::size_t index) const {
  int number = 0;
  ParseField(Text(index), number);
  return number;
}

DateTime ParseTime(const std::string& text) {
  const std::optional<DateTime> time = DateTime::Parse(text);
  if (!time) {
    throw InvalidArgument(fmt::format("'{}' is not a time like 2026-03-02T09:00:00Z", text));
  }
  return *time;
}

}  // namespace zembrel::drive
