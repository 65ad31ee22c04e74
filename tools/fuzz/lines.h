#pragma once

#include <algorithm>
#include <string_view>

namespace zembrel::fuzz {

// The input up to its first newline, which is taken off the input with the newline; all of it when there is none.
inline std::string_view NextLine(std::string_view& input) {
  const size_t end = std::min(input.find('\n'), input.size());
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(std::min(end + 1, input.size()));
  return line;
}

}  // namespace zembrel::fuzz
