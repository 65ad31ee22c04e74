#pragma once

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"

namespace zembrel {

namespace json_numbers {

template <class Json>
bool WholeOutsideInt(const Json& value) {
  return value.is_number_unsigned()
             ? !std::in_range<int>(value.template get<std::uint64_t>())
             : value.is_number_integer() && !std::in_range<int>(value.template get<std::int64_t>());
}

// Walks the value's members recursively: the caller has checked its depth first (`NestsTooDeeply`).
template <class Json>
void RejectOutsideInt(const Json& value, bool wholeToo) {
  if (value.is_structured()) {
    for (const Json& member : value) RejectOutsideInt(member, wholeToo);
  } else if ((value.is_number_float() && std::abs(value.template get<double>()) > std::numeric_limits<int>::max()) ||
             (wholeToo && WholeOutsideInt(value))) {
    throw InvalidArgument(value.dump() + " is out of range");
  }
}

}  // namespace json_numbers

// The JSON library reads a number such as 1e30 as an integer without a check, which is undefined. A reader of a saved
// file calls this first: it throws `InvalidArgument` if the value holds, at any depth, a float too large for an int.
// The text must have passed `NestsTooDeeply`, since this recurses.
template <class Json>
void RejectHugeFloats(const Json& value) {
  json_numbers::RejectOutsideInt(value, false);
}

// The same for a table whose every number is read as an int or a small float, such as the rule tables that ship with
// the game: a whole number outside int, which the library would wrap round, is refused as well.
template <class Json>
void RejectNumbersOutsideInt(const Json& value) {
  json_numbers::RejectOutsideInt(value, true);
}

// A table that comes from outside (a download, a cache), read for its numbers as ints: `InvalidArgument`, naming
// `what`, when it nests too deeply, is no JSON, or holds a float too large for an int.
template <class Json>
Json ParseOutsideTable(std::string_view text, std::string_view what) {
  if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("{} nests deeper than {} levels", what, kMaxJsonDepth));
  try {
    Json json = Json::parse(text);
    RejectHugeFloats(json);
    return json;
  } catch (const std::exception& error) {
    throw InvalidArgument(fmt::format("{} is damaged: {}", what, error.what()));
  }
}

}  // namespace zembrel
