/*
 * Turns ids, region texts and card numbers into database keys. An id that is not a valid single
 * key is refused with an exception, while a region text is repaired, so it yields a usable key
 * whatever it holds. CountryKey splits the text first and has RegionKey repair the country part.
 */
#include "social/backend/keys.h"

#include <fmt/ranges.h>

#include "engine/core/errors.h"
#include "engine/core/unicode.h"
#include "realtime/rules/game_keys.h"

namespace zembrel::social {

std::string JoinKeys(std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (!realtime::IsValidKey(key)) throw InvalidArgument(fmt::format("{:?} is not a valid id", key));
  }
  return fmt::format("{}", fmt::join(keys, "/"));
}

realtime::DbRef ChildByKey(const realtime::DbRef& parent, std::string_view key) {
  return parent.Child(JoinKeys({key}));
}

RegionFields TryGetRegionField(std::string_view regionText) {
  const auto parts = Split(regionText, '_');
  if (parts.size() == 3) return {true, parts[0], parts[1], parts[2]};
  const std::string whole(regionText);
  return {false, whole, whole, whole};
}

std::string RegionKey(std::string_view regionText) {
  std::string key;
  for (const char32_t character : ToUtf32(regionText)) {
    // A dot is replaced only while the key is still empty: ".a/b" becomes "-a-b", while "a.b"
    // keeps its dot.
    const bool forbidden = character == '/' || IsControl(character) || (character == '.' && key.empty());
    const std::string bytes = forbidden ? "-" : ToUtf8(character);
    // Stops before a character that does not fit whole, so the cut never splits a UTF-8 sequence.
    if (key.size() + bytes.size() > realtime::kMaxKeyBytes) break;
    key += bytes;
  }
  return key.empty() ? std::string(kDefaultRegion) : key;
}

std::optional<std::string> CountryKey(std::string_view regionText) {
  const RegionFields fields = TryGetRegionField(regionText);
  if (!fields.ok || fields.country.empty()) return std::nullopt;
  return RegionKey(fields.country);
}

std::string CalculateSHA1(std::string_view text) { return realtime::ClanNameKey(text); }

std::string CardKey(int setId, int cardId) { return fmt::format("{}-{}", setId, cardId); }

}  // namespace zembrel::social
