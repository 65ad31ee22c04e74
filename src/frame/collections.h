#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/random.h"
#include "engine/scene/fields.h"
#include "frame/records.h"

// The frame's small helpers for maps, lists and parameter lists. Id counters are in global_ids.h.
namespace zembrel::frame {

namespace detail {
// Every object and component maps to itself.
const Remap& SameObjects();
}  // namespace detail

// A new T with each of the fields that `Describe` lists copied from `from`, as a copied template copies them: records
// and instances of registered classes (ZEMBREL_CLASS) are copied in turn, while references to scene objects keep
// pointing at the same objects.
template <class T>
T DeepCopyByReflection(const T& from) {
  T copy{};
  TypeOf<T>().CopyFields(&from, &copy, detail::SameObjects());
  return copy;
}

// A new, empty map, held through a pointer as the maps below are.
template <class Map>
std::shared_ptr<Map> CreateDict() {
  return std::make_shared<Map>();
}

// Maps are held through a pointer where "no map yet" is a state: these two accept none.
template <class Map>
void CreateDictIfNone(std::shared_ptr<Map>& dict) {
  if (!dict) dict = std::make_shared<Map>();
}
template <class Map>
void ClearDict(Map* dict) {
  if (dict) dict->clear();
}
template <class Map, class Key>
void RemoveFromDict(Map* dict, const Key& key) {
  if (dict) dict->erase(key);
}

// An existing entry is removed first, so the pair ends up where a new one would.
template <class Map, class Key, class Value>
void AddOrUpdateToDict(Map& dict, const Key& key, Value&& value) {
  dict.erase(key);
  dict.emplace(key, std::forward<Value>(value));
}
// The value type's default when the key is absent.
template <class Map, class Key>
typename Map::mapped_type GetValFromDict(const Map& dict, const Key& key) {
  const auto found = dict.find(key);
  return found == dict.end() ? typename Map::mapped_type{} : found->second;
}
template <class Map, class Key>
bool HasKeyInDict(const Map& dict, const Key& key) {
  return dict.find(key) != dict.end();
}
template <class Map, class Key>
bool HasKeyInDict(const Map& dict, const Key& key, typename Map::mapped_type& value) {
  const auto found = dict.find(key);
  value = found == dict.end() ? typename Map::mapped_type{} : found->second;
  return found != dict.end();
}

// A new array of the same elements: those held by pointer are shared with the original.
template <class T>
std::vector<T> CloneArray(const std::vector<T>& array) {
  return array;
}

// Scans from the last element to the first.
template <class T>
bool HasValueInArray(const std::vector<T>& array, const T& target) {
  return std::find(array.rbegin(), array.rend(), target) != array.rend();
}

// Every order equally likely, from a generator seeded afresh for each call (not the game's own, whose draws daily
// levels depend on).
template <class List>
void RandomOriginList(List& list) {
  Random(SeedFromEntropy()).Shuffle(list);
}
// Up to `count` distinct elements in random order; the list itself is left alone.
template <class T>
std::vector<T> PickRandom(const std::vector<T>& list, int count) {
  if (count < 0) throw InvalidArgument("PickRandom needs a count of 0 or more, not " + std::to_string(count));
  std::vector<T> copy = list;
  RandomOriginList(copy);
  copy.resize(std::min(copy.size(), static_cast<std::size_t>(count)));
  return copy;
}

// Parameter lists keep their order and may repeat a name; each operation acts on the first entry of a name.
using Params = std::vector<Param>;

inline Param CreateParam(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
void SetParameter(Params& list, std::string_view name, std::string value);
std::optional<std::string> GetParameter(const Params& list, std::string_view name,
                                        std::optional<std::string> fallback = std::nullopt);
void RemoveParameter(Params& list, std::string_view name);
inline void ClearParameters(Params& list) { list.clear(); }
inline Params CloneParameters(const Params& list) { return list; }
// "a:1,b:2" gives a = 1 and b = 2; empty pieces are dropped, and parts after the second are ignored. Throws
// `InvalidArgument` for a piece without a value.
Params ParseStringData(std::string_view text);

}  // namespace zembrel::frame
