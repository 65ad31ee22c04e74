#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace zembrel::realtime {

// Hands items from any thread to one consumer.
template <class Item>
class WorkQueue {
 public:
  void Push(Item item) {
    const std::lock_guard lock(mutex);
    items.push_back(std::move(item));
    changed.notify_one();
  }

  // Ends the consumer's current or next Await, as an item would, without one.
  void Wake() {
    const std::lock_guard lock(mutex);
    isWoken = true;
    changed.notify_one();
  }

  // Take no longer waits, and gives nothing once the queue is empty.
  void Close() {
    const std::lock_guard lock(mutex);
    isClosed = true;
    changed.notify_one();
  }

  // Up to `count` items; none if the first does not come in time.
  std::optional<std::vector<Item>> Take(size_t count, std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex);
    if (patience.count() > 0) changed.wait_for(lock, patience, [&] { return !items.empty() || isClosed; });
    if (items.empty() && isClosed) return std::nullopt;
    std::vector<Item> taken;
    for (; !items.empty() && taken.size() < count; items.pop_front()) taken.push_back(std::move(items.front()));
    return taken;
  }

  // Waits until an item waits, the queue is woken or closed, or `patience` has passed, taking none. Gives false once
  // the queue is closed and empty.
  bool Await(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, patience, [&] { return !items.empty() || isWoken || isClosed; });
    isWoken = false;
    return !items.empty() || !isClosed;
  }

  // Waits until `count` items wait, the queue is closed or `patience` has passed, taking none. Gives how many wait.
  size_t AwaitSize(size_t count, std::chrono::microseconds patience) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, patience, [&] { return items.size() >= count || isClosed; });
    return items.size();
  }

  size_t Size() const {
    const std::lock_guard lock(mutex);
    return items.size();
  }

 private:
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  bool isWoken = false;
  bool isClosed = false;
};

}  // namespace zembrel::realtime
