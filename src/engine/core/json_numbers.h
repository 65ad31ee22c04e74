#pragma once

#include <cmath>
#include <limits>

#include "engine/core/errors.h"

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

}  // namespace zembrel
