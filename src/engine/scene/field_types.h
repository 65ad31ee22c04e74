#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace zembrel {

// How a template's text becomes a value; each throws `InvalidArgument` on bad text. A new field type needs only an
// overload beside it, in its own namespace.
void ParseField(std::string_view text, bool& value);  // true, false
void ParseField(std::string_view text, int& value);
void ParseField(std::string_view text, std::int64_t& value);
void ParseField(std::string_view text, float& value);
void ParseField(std::string_view text, double& value);
void ParseField(std::string_view text, std::string& value);
void ParseField(std::string_view text, Vec2& value);  // "x y", or one number for both
void ParseField(std::string_view text, Vec2Int& value);
void ParseField(std::string_view text, Vec3& value);   // "x y z", "x y" (z stays), or one number for all
void ParseField(std::string_view text, Vec4& value);   // four numbers, two (repeated) or one
void ParseField(std::string_view text, Color& value);  // "#rrggbb" or "#rrggbbaa", then optionally an alpha: "#fff 0.5"

std::vector<std::string_view> SplitWords(std::string_view text);
// Each item is trimmed; empty ones are left out.
std::vector<std::string_view> SplitAtCommas(std::string_view text);

// The position of `word` among the space-separated `names`; throws `InvalidArgument` if it is none of them.
int IndexOfName(std::string_view word, std::string_view names);

// An enumeration that counts from 0 becomes a field type by listing its names beside it:
//   constexpr std::string_view EnumNames(Align) { return "left center right"; }
template <class E>
  requires std::is_enum_v<E> && requires(E value) { EnumNames(value); }
void ParseField(std::string_view text, E& value) {
  value = static_cast<E>(IndexOfName(text, EnumNames(value)));
}

}  // namespace zembrel
