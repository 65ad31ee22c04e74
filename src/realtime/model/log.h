#pragma once

#include <fmt/format.h>

#include <cstdio>

namespace zembrel::realtime {

// One line on standard error. Never pass it a frame, a token or a password.
template <class... Arguments>
void Warn(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
  const std::string line = "realtime: " + fmt::format(format, std::forward<Arguments>(arguments)...) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace zembrel::realtime
