#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "realtime/client/reference.h"

// The texts that name nodes of the database.
namespace zembrel::social {

// For an id that a player typed or a peer wrote: it must name one child, never a node further down. Both throw
// InvalidArgument for anything but non-empty single keys.
std::string JoinKeys(std::initializer_list<std::string_view> keys);
realtime::DbRef ChildByKey(const realtime::DbRef& parent, std::string_view key);

// Stands for a missing part of a region text, and for a missing region.
inline constexpr std::string_view kDefaultRegion = "default";

struct RegionFields {
  bool ok = false;
  std::string country;
  std::string region;
  std::string city;
};

// Splits "de_by_munich". Unless there are exactly three parts, `ok` is false and each field holds the whole text.
RegionFields TryGetRegionField(std::string_view regionText);

// The key of a region's local boards: the text itself, made fit to be one key.
std::string RegionKey(std::string_view regionText);
// The key of the country boards that hold a region's rows; none if the text has no country part.
std::optional<std::string> CountryKey(std::string_view regionText);

// The key of a clan's name in the index: 40 lowercase hexadecimal digits.
std::string CalculateSHA1(std::string_view text);

// "3-12".
std::string CardKey(int setId, int cardId);

}  // namespace zembrel::social
