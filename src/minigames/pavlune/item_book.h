#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The counting that decides a city level, as plain values over any item handle (the play uses the map items' `Ref`s):
// which items of each id are still on the map, and which were picked.
namespace zembrel::pavlune {

// The ids of one kind of item on the map (board items or goal items), each with its items in the order they came,
// the ids in the order each was first registered.
template <class H>
class Registry {
 public:
  using Entries = std::vector<std::pair<std::string, std::vector<H>>>;

  bool Has(const std::string& id) const {
    return std::ranges::any_of(lists, [&](const auto& entry) { return entry.first == id; });
  }
  std::vector<H>* Find(const std::string& id) {
    for (auto& [key, items] : lists) {
      if (key == id) return &items;
    }
    return nullptr;
  }
  // Creates the id's list when it is missing.
  void Append(const std::string& id, H item) {
    if (auto* items = Find(id)) {
      items->push_back(std::move(item));
    } else {
      lists.emplace_back(id, std::vector{std::move(item)});
    }
  }
  // Takes the item off its id's list; with `dropEmptyKey`, also the id once its list is empty.
  bool Remove(const std::string& id, const H& item, bool dropEmptyKey) {
    for (auto entry = lists.begin(); entry != lists.end(); ++entry) {
      if (entry->first != id) continue;
      auto& items = entry->second;
      const auto found = std::ranges::find(items, item);
      if (found == items.end()) return false;
      items.erase(found);
      if (dropEmptyKey && items.empty()) lists.erase(entry);
      return true;
    }
    return false;
  }
  void DropIfEmpty(const std::string& id) {
    std::erase_if(lists, [&](const auto& entry) { return entry.first == id && entry.second.empty(); });
  }
  void Clear() { lists.clear(); }
  int KeyCount() const { return static_cast<int>(lists.size()); }
  bool IsEmpty() const { return lists.empty(); }
  const Entries& Lists() const { return lists; }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    ids.reserve(lists.size());
    for (const auto& entry : lists) ids.push_back(entry.first);
    return ids;
  }

 private:
  Entries lists;
};

// What taking an item off the map did to the goals.
struct Booked {
  // It was a goal item, and its card counts one fewer.
  bool goal = false;
  // It was the level's last goal item.
  bool won = false;
  bool operator==(const Booked&) const = default;
};

// The level's items by id, board and goal, and every item picked, newest last. A goal kind leaves the registry with
// its last item picked and the level is won when none is left; an item that comes back goes into its kind's list
// only while that kind is still registered, so a fully picked goal stays collected.
template <class H>
class ItemBook {
 public:
  Registry<H> board;
  Registry<H> goals;
  // Picked items, newest last; the play drops those that a match has destroyed.
  std::vector<H> picked;

  // An item that the player (or a magnet) picked.
  Booked Pick(const std::string& id, const H& item) {
    Booked booked;
    if (goals.Has(id)) {
      goals.Remove(id, item, false);
      goals.DropIfEmpty(id);
      booked = {.goal = true, .won = goals.IsEmpty()};
    } else if (board.Has(id)) {
      board.Remove(id, item, true);
    }
    picked.push_back(item);
    return booked;
  }
  // An item that a strike of the lightning took: it leaves its list but not its kind, unless it was a goal item;
  // a struck goal item counts as collected, as a picked one does.
  Booked Strike(const std::string& id, const H& item) {
    if (board.Remove(id, item, false) || !goals.Remove(id, item, false)) return {};
    goals.DropIfEmpty(id);
    return {.goal = true, .won = goals.IsEmpty()};
  }
  // An item back on the map from the bar; whether its goal card counts it again.
  bool Return(const std::string& id, H item) {
    if (auto* list = goals.Find(id)) {
      list->push_back(std::move(item));
      return true;
    }
    if (auto* list = board.Find(id)) list->push_back(std::move(item));
    return false;
  }
  void Clear() {
    picked.clear();
    goals.Clear();
    board.Clear();
  }
};

}  // namespace zembrel::pavlune
