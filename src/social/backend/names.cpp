/*
 * Checks names against the length limits and the permitted characters, and makes up a display name
 * for an account that has none. Length is counted in UTF-16 units, but characters are tested as
 * whole code points.
 */
#include "social/backend/names.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "engine/core/unicode.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"

namespace zembrel::social {
namespace {

// Fillers that count as letters yet show nothing would make a name that no one sees.
bool IsNameCharacter(char32_t character) {
  constexpr std::u32string_view kOthers = U"0123456789 _-.!?";
  constexpr char32_t kLastOfBasicPlane = 0xFFFF;
  // A letter above U+FFFF fails the first test and is not in kOthers, so it is refused.
  return (character <= kLastOfBasicPlane && IsLetter(character) && !IsIgnorable(character)) ||
         kOthers.find(character) != kOthers.npos;
}

}  // namespace

bool MatchesNameRule(std::string_view name, int minLength, int maxLength) {
  const int length = Utf16Length(name);
  // all_of is true for an empty name, so only a `minLength` of at least 1 keeps it out.
  return length >= minLength && length <= maxLength && std::ranges::all_of(ToUtf32(name), IsNameCharacter);
}

Task<bool> IsNameLegal(std::string newName) {
  const auto minLength = GetIntValueAsync(DBCache::MinNameLength());
  const auto maxLength = GetIntValueAsync(DBCache::MaxNameLength());
  co_await WhenAll(minLength, maxLength);
  co_return MatchesNameRule(newName, minLength.Result(), maxLength.Result());
}

std::string GetDisplayName(const realtime::Account& user, std::string_view prefix, size_t idLen) {
  // A uid shorter than `idLen` is used whole.
  return user.displayName.empty() ? std::string(prefix) + "_" + user.uid.substr(0, idLen) : user.displayName;
}

}  // namespace zembrel::social
