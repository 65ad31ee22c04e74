#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace zembrel {

// The number that the whole text spells, in any locale; none for blanks, a "+", anything after it, or one out of T's
// range. An integer may be given a base: `ParseNumber<unsigned>("FE70", 16)`.
template <class T, class... Base>
std::optional<T> ParseNumber(std::string_view text, Base... base) {
  T number{};
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, number, base...);
  if (error != std::errc() || end != last) return std::nullopt;
  return number;
}

}  // namespace zembrel
