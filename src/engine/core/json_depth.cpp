/*
 * Measures nesting in one pass without recursion, so deep text cannot exhaust the stack.
 */
#include "engine/core/json_depth.h"

#include <algorithm>

namespace zembrel {

size_t JsonDepth(std::string_view json, size_t most) {
  size_t depth = 0;
  size_t deepest = 0;
  bool inString = false;
  // Ends at `most` + 1, enough to show that the limit is passed.
  for (size_t i = 0; i < json.size() && deepest <= most; ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace zembrel
