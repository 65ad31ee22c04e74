/*
 * Settles equality by name, then by whether both hold values, then by the stored comparison.
 */
#include "frame/records.h"

namespace zembrel::frame {

bool Prop::Equals(const Prop& other) const {
  if (name != other.name) return false;
  if (!value.has_value() || !other.value.has_value()) return value.has_value() == other.value.has_value();
  return equal && equal(value, other.value);
}

}  // namespace zembrel::frame
