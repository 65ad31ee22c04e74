#pragma once

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"

namespace zembrel {

// The JSON library reads a number such as 1e30 as an integer without a check, which is undefined. A reader of a saved
// file calls this first: it throws `InvalidArgument` if the value holds, at any depth, a float too large for an int.
template <class Json>
void RejectHugeFloats(const Json& value) {
  if (value.is_structured()) {
    for (const Json& member : value) RejectHugeFloats(member);
  } else if (value.is_number_float() && std::abs(value.template get<double>()) > std::numeric_limits<int>::max()) {
    throw InvalidArgument(value.dump() + " is out of range");
  }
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
