/*
 * Turns text into field values and throws `InvalidArgument` for text that does not fit. Numbers go
 * through `RequireNumber`, vectors are split into words that are each parsed as a number, and
 * named values become their position in a list of names. The two splitters copy no text: the views
 * they return point into the caller's text, which must outlive them.
 */
#include "engine/scene/field_types.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/parse_number.h"

namespace zembrel {
namespace {

// No size, place, speed or count means anything at infinity or as no number at all, and layout would turn either
// into undefined behaviour, so a text, which may come with a downloaded bundle, never gives one.
template <class T>
T RequireNumber(std::string_view text) {
  const std::optional<T> number = ParseNumber<T>(text);
  if constexpr (std::is_floating_point_v<T>) {
    if (number && !std::isfinite(*number)) throw InvalidArgument(fmt::format("'{}' is not a finite number", text));
  }
  if (number) return *number;
  throw InvalidArgument(fmt::format("'{}' is not a {}number", text, std::is_integral_v<T> ? "whole " : ""));
}

// Fewer numbers than the vector has are repeated, if they divide it evenly.
template <class V>
V ParseVector(std::string_view text) {
  const auto words = SplitWords(text);
  // The empty check comes first because a remainder by zero words would be undefined. For a Vec4,
  // two words pass (4 % 2 is 0), so "1 2" becomes 1 2 1 2, while three words (4 % 3 is 1) and five
  // (4 % 5 is 4) throw.
  if (words.empty() || V::length() % words.size() != 0) {
    throw InvalidArgument(fmt::format("'{}' is not {} numbers", text, V::length()));
  }
  V value;
  for (int i = 0; i < V::length(); ++i) value[i] = RequireNumber<typename V::value_type>(words[i % words.size()]);
  return value;
}

}  // namespace

// Position 0 is false and 1 is true; any other word, or one with spaces around it, throws.
void ParseField(std::string_view text, bool& value) { value = IndexOfName(text, "false true") == 1; }
void ParseField(std::string_view text, int& value) { value = RequireNumber<int>(text); }
void ParseField(std::string_view text, std::int64_t& value) { value = RequireNumber<std::int64_t>(text); }
void ParseField(std::string_view text, float& value) { value = RequireNumber<float>(text); }
void ParseField(std::string_view text, double& value) { value = RequireNumber<double>(text); }
void ParseField(std::string_view text, std::string& value) { value = text; }
void ParseField(std::string_view text, Vec2& value) { value = ParseVector<Vec2>(text); }
void ParseField(std::string_view text, Vec2Int& value) { value = ParseVector<Vec2Int>(text); }
void ParseField(std::string_view text, Vec4& value) { value = ParseVector<Vec4>(text); }

void ParseField(std::string_view text, Vec3& value) {
  // Two numbers cannot fill three by repetition, so they set x and y and keep the z already in
  // `value`.
  value = SplitWords(text).size() == 2 ? Vec3(ParseVector<Vec2>(text), value.z) : ParseVector<Vec3>(text);
}

void ParseField(std::string_view text, Color& value) {
  const auto words = SplitWords(text);
  const auto color = words.size() == 1 || words.size() == 2 ? Color::Parse(words[0]) : std::nullopt;
  if (!color) throw InvalidArgument(fmt::format("'{}' is not a colour such as #ff8800", text));
  value = words.size() == 2 ? color->WithAlpha(RequireNumber<float>(words[1])) : *color;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::vector<std::string_view> words;
  for (auto start = text.find_first_not_of(kSpace); start != std::string_view::npos;) {
    const auto end = text.find_first_of(kSpace, start);
    // For the last word `end` may be npos: `substr` then stops at the end of the text, and the
    // next search, starting at npos, finds nothing and ends the loop.
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kSpace, end);
  }
  return words;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> items;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find(',', start), text.size());
    const auto words = SplitWords(text.substr(start, end - start));
    // The view runs from the start of the first word to the end of the last, so inner spaces stay:
    // "1 2 , ,3" gives "1 2" and "3".
    if (!words.empty()) items.emplace_back(words.front().begin(), words.back().end());
    start = end + 1;
  }
  return items;
}

int IndexOfName(std::string_view word, std::string_view names) {
  const auto words = SplitWords(names);
  const auto found = std::ranges::find(words, word);
  if (found == words.end()) throw InvalidArgument(fmt::format("'{}' is not one of: {}", word, names));
  return static_cast<int>(found - words.begin());
}

}  // namespace zembrel
