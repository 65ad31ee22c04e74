#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// For lists of entries or cached records.
namespace zembrel::social {

// Highest first; equals keep their order.
template <class T>
void SortByRank(std::vector<T>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const T& a, const T& b) { return a.OrderBy() > b.OrderBy(); });
}

// -1 if no entry has that id, or the id is empty.
template <class T>
int IndexOfId(const std::vector<T>& entries, const std::string& id) {
  const auto found = std::ranges::find_if(entries, [&](const T& entry) { return entry.Id() == id; });
  return id.empty() || found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

template <class T>
void EraseId(std::vector<T>& entries, const std::string& id) {
  std::erase_if(entries, [&](const T& entry) { return entry.Id() == id; });
}

}  // namespace zembrel::social
